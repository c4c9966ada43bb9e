# The bridge object and the hosts that carry calls to it.
velmo_unit(velmo_api SOURCES app/api.cpp app/dispatcher.cpp DEPS velmorastine_core)

add_executable(velmorastine-bridge app/bridge_main.cpp)
target_compile_options(velmorastine-bridge PRIVATE ${VELMO_WARNINGS})
target_link_libraries(velmorastine-bridge PRIVATE velmo_api)

velmo_test(api_test SOURCES tests/unit/api_test.cpp DEPS velmo_api)

# velmorastine-web: the page and the bridge on a loopback HTTP server (cpp-httplib, Debian's
# libcpp-httplib-dev). Debian ships that library prebuilt for Linux only, so there is no
# Windows build of this host; the window is the Windows front end.
if(WIN32)
  return()
endif()

find_package(PkgConfig REQUIRED)
pkg_check_modules(CPP_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)

velmo_unit(velmo_web
  SOURCES app/web_policy.cpp app/web_token_posix.cpp app/web_server.cpp
  DEPS velmo_api
  SYSTEM_LIBS PkgConfig::CPP_HTTPLIB)

# The page comes from ui/ beside the executable (the resource base the window uses too); in the
# build tree that is a link to the sources, made here as well for builds without the window.
add_executable(velmorastine-web app/web_main.cpp)
target_compile_options(velmorastine-web PRIVATE ${VELMO_WARNINGS})
target_link_libraries(velmorastine-web PRIVATE velmo_web velmo_window_base)
if(NOT EXISTS ${CMAKE_CURRENT_BINARY_DIR}/ui)
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/ui ${CMAKE_CURRENT_BINARY_DIR}/ui SYMBOLIC)
endif()

velmo_test(web_test SOURCES tests/unit/web_policy_test.cpp tests/unit/web_server_test.cpp
  DEPS velmo_web)

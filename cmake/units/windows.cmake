# Windows only: the version record and icon of every program, and the checks that run the
# Windows build under Wine (label wine).
if(NOT WIN32)
  return()
endif()

enable_language(RC)

# Every program of ours (velmorastine*) carries the version record and the icon.
set(VELMO_RC ${PROJECT_SOURCE_DIR}/app/velmorastine.rc)
set_source_files_properties(${VELMO_RC} PROPERTIES
  OBJECT_DEPENDS ${PROJECT_SOURCE_DIR}/assets/Velmorastine.ico)
get_property(velmo_targets DIRECTORY PROPERTY BUILDSYSTEM_TARGETS)
foreach(t IN LISTS velmo_targets)
  get_target_property(velmo_type ${t} TYPE)
  if(velmo_type STREQUAL "EXECUTABLE" AND t MATCHES "^velmorastine")
    target_sources(${t} PRIVATE ${VELMO_RC})
    target_include_directories(${t} PRIVATE ${PROJECT_SOURCE_DIR})
  endif()
endforeach()

if(TARGET velmorastine-bridge)
  # Reads the record back from the bridge built beside it.
  velmo_test(version_test SOURCES tests/win/version_test.cpp DEPS version LABELS wine)
  add_dependencies(version_test velmorastine-bridge)

  # The bridge itself under Wine: inventory with Wine's stub PowerShell and with a fake one,
  # live figures.
  add_executable(fake_inventory_powershell tests/win/fake_inventory_powershell.cpp)
  target_compile_options(fake_inventory_powershell PRIVATE ${VELMO_WARNINGS})
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  add_test(NAME bridge_under_wine
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/scripts/check-bridge-wine.py
            --wine-run ${PROJECT_SOURCE_DIR}/scripts/wine-run.sh
            --bridge $<TARGET_FILE:velmorastine-bridge>
            --fake-powershell $<TARGET_FILE:fake_inventory_powershell>)
  set_tests_properties(bridge_under_wine PROPERTIES LABELS wine TIMEOUT 300)
endif()

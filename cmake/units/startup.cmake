# The startup manager: registry seam (Win32 or the stand-in), atomic files, Unicode
# lower-casing from tables generated at build time, and the service.
find_program(VELMO_PYTHON3 NAMES python3 REQUIRED)
set(VELMO_UNICODE_DIR /usr/share/unicode CACHE PATH "Unicode Character Database (Debian unicode-data)")
set(VELMO_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
set(VELMO_UNICODE_TABLE ${VELMO_GENERATED_DIR}/unicode_lower_table.inc)
add_custom_command(
  OUTPUT ${VELMO_UNICODE_TABLE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${VELMO_GENERATED_DIR}
  COMMAND ${VELMO_PYTHON3} ${PROJECT_SOURCE_DIR}/scripts/gen_unicode_lower.py
          ${VELMO_UNICODE_DIR} ${VELMO_UNICODE_TABLE}
  DEPENDS ${PROJECT_SOURCE_DIR}/scripts/gen_unicode_lower.py
          ${VELMO_UNICODE_DIR}/UnicodeData.txt ${VELMO_UNICODE_DIR}/SpecialCasing.txt
          ${VELMO_UNICODE_DIR}/DerivedCoreProperties.txt
  COMMENT "Generating Unicode lower-case tables"
  VERBATIM)

velmo_unit(velmo_startup
  SOURCES core/startup.cpp
          platform/unicode_lower.cpp ${VELMO_UNICODE_TABLE}
          platform/atomic_file_posix.cpp platform/atomic_file_win32.cpp
          platform/system_message_win32.cpp
          platform/registry_data.cpp platform/registry_memory.cpp
          platform/registry_standin.cpp platform/registry_win32.cpp
  DEPS velmo_common
  SYSTEM_LIBS $<$<PLATFORM_ID:Windows>:advapi32>)
target_include_directories(velmo_startup PRIVATE ${VELMO_GENERATED_DIR})

velmo_test(startup_test
  SOURCES tests/unit/startup_ids_test.cpp tests/unit/startup_backup_test.cpp
          tests/unit/startup_listing_test.cpp tests/unit/startup_switching_test.cpp
          tests/unit/registry_test.cpp tests/unit/unicode_lower_test.cpp
          tests/unit/atomic_file_test.cpp
  DEPS velmo_startup)
target_compile_definitions(startup_test PRIVATE
  VELMO_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures")

if(NOT WIN32)
  # A child process killed at random moments while it switches values: nothing may be lost.
  velmo_test(startup_crash_test SOURCES tests/unit/startup_crash_test_posix.cpp
    DEPS velmo_startup LABELS "unit;crash")
endif()
velmo_test(startup_concurrency_test SOURCES tests/unit/startup_concurrency_test.cpp
  DEPS velmo_startup LABELS "unit;concurrency")

# The bridge tool against a seeded registry (the stand-in here, the real one under Wine).
velmo_test(startup_bridge_test SOURCES tests/unit/startup_bridge_test.cpp
  DEPS velmo_startup LABELS "unit;bridge")
target_compile_definitions(startup_bridge_test PRIVATE
  VELMO_BRIDGE_EXE="$<TARGET_FILE:velmorastine-bridge>")
add_dependencies(startup_bridge_test velmorastine-bridge)

if(WIN32)
  # The service against the real registry and real folders (only meaningful under Wine).
  velmo_test(startup_win_test SOURCES tests/win/startup_win_test.cpp
    DEPS velmo_startup LABELS "wine")
endif()

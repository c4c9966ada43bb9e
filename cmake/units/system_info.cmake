# System information: the hardware inventory, the live figures, and the platform facilities
# they stand on (child processes, system statistics).
velmo_unit(velmo_system_info
  SOURCES core/system_info.cpp
          platform/command_line.cpp
          platform/process_posix.cpp platform/process_win32.cpp
          platform/stats_linux.cpp platform/stats_win32.cpp
          platform/win32_error_win32.cpp
  DEPS velmo_common
  SYSTEM_LIBS $<$<PLATFORM_ID:Windows>:powrprof advapi32>)

velmo_test(system_info_test
  SOURCES tests/unit/hardware_info_test.cpp tests/unit/live_stats_test.cpp
          tests/unit/command_line_test.cpp
  DEPS velmo_system_info)

# The real facilities of this system: processes started for real, statistics read for real.
if(NOT WIN32)
  velmo_test(system_info_platform_test
    SOURCES tests/unit/process_posix_test.cpp tests/unit/stats_linux_test.cpp
    DEPS velmo_system_info)
endif()

velmo_test(system_info_concurrency_test
  SOURCES tests/unit/system_info_concurrency_test.cpp
  DEPS velmo_system_info
  LABELS unit concurrency)

if(WIN32)
  # Stands in for Windows PowerShell beside the test program, where the program search finds
  # it first: echoes what it was given, or plays a failure chosen by the test.
  add_executable(fake_powershell tests/win/fake_powershell.cpp)
  set_target_properties(fake_powershell PROPERTIES OUTPUT_NAME powershell)
  target_include_directories(fake_powershell SYSTEM PRIVATE ${VELMO_JSON_INCLUDE})
  target_link_libraries(fake_powershell PRIVATE shell32)
  velmo_test(system_info_win_test
    SOURCES tests/win/process_win_test.cpp tests/win/hardware_info_win_test.cpp
    DEPS velmo_system_info
    LABELS wine)
  add_dependencies(system_info_win_test fake_powershell)
endif()

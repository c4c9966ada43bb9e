# System tools: the shell seam and the tool catalogue. The direct starts use the child-process
# runner, which lives with the system-information unit.
set(VELMO_TOOLS_DEPS velmo_common)
if(TARGET velmo_system_info)
  list(APPEND VELMO_TOOLS_DEPS velmo_system_info)
endif()

velmo_unit(velmo_tools
  SOURCES core/tools.cpp platform/shell_posix.cpp platform/shell_win32.cpp
  DEPS ${VELMO_TOOLS_DEPS}
  SYSTEM_LIBS $<$<PLATFORM_ID:Windows>:shell32>)

velmo_test(tools_test SOURCES tests/unit/tools_test.cpp DEPS velmo_tools)

if(WIN32)
  # Against the real shell and programs of the Windows system the tests run on (Wine here).
  velmo_test(tools_win_test SOURCES tests/win/tools_win_test.cpp DEPS velmo_tools LABELS wine)
  # The same through the bridge, as the page receives it.
  velmo_test(run_tool_win_test SOURCES tests/win/run_tool_win_test.cpp DEPS velmo_api LABELS wine)
endif()

# The cleaner: categories, scan with progress, cleaning, recycle bin; and the file-system walk
# it stands on.
velmo_unit(velmo_cleaner
  SOURCES core/wildcard.cpp core/candidate_list.cpp core/scan_state.cpp
          core/cleaner.cpp core/cleaner_scan.cpp core/cleaner_clean.cpp
          platform/fs_walk.cpp platform/fs_walk_posix.cpp platform/fs_walk_win32.cpp
          platform/recycle_bin_posix.cpp platform/recycle_bin_win32.cpp
          platform/thread_name_posix.cpp platform/thread_name_win32.cpp
  DEPS velmo_common
  SYSTEM_LIBS $<$<PLATFORM_ID:Windows>:shell32 ntdll>)

velmo_test(cleaner_test
  SOURCES tests/unit/wildcard_test.cpp tests/unit/cleaner_table_test.cpp
          tests/unit/cleaner_scan_test.cpp tests/unit/cleaner_clean_test.cpp
          tests/unit/cleaner_race_posix.cpp tests/unit/cleaner_links_posix.cpp
  DEPS velmo_cleaner)

# Several threads at once; the test command also runs these under ThreadSanitizer.
velmo_test(cleaner_concurrency_test
  SOURCES tests/unit/cleaner_concurrency_test.cpp
  DEPS velmo_cleaner
  LABELS "unit;concurrency")

# The five cleaner operations through the bridge (velmo_api comes from the hosts' unit).
velmo_test(api_cleaner_test SOURCES tests/unit/api_cleaner_test.cpp DEPS velmo_api)

if(WIN32)
  # Windows' own refusals and the shell's recycle bin, under Wine.
  velmo_test(cleaner_win_test SOURCES tests/win/cleaner_win_test.cpp DEPS velmo_cleaner
    LABELS wine)
endif()

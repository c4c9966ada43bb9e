# Shared pieces: failures, JSON writers, text and environment access.
velmo_unit(velmo_common
  SOURCES core/failure.cpp core/json.cpp platform/text.cpp
          platform/env_posix.cpp platform/env_win32.cpp
  SYSTEM_LIBS $<$<PLATFORM_ID:Windows>:shell32 ole32 uuid>)

velmo_test(common_test SOURCES tests/unit/common_test.cpp DEPS velmo_common)

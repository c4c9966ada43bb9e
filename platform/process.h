#pragma once
// Child processes: start a program found by the system's ordinary program search, with an
// argument list (never a shell string), optionally capture its two outputs, wait with or
// without a time-out, and read its exit code.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmo {

// Windows' flag for starting a console program without a console window. The same value on
// every build, so a test can check the request a Windows path builds; other platforms'
// runners ignore creation flags. <windows.h> defines it as a macro of the same value.
#ifndef CREATE_NO_WINDOW
inline constexpr std::uint32_t CREATE_NO_WINDOW = 0x08000000;
#endif

struct ProcessRequest {
  std::string program;            // e.g. "powershell.exe"; found by the usual search
  std::vector<std::string> args;  // passed one by one, quoted by the platform's rules
  std::uint32_t creation_flags = 0;
  bool capture = false;  // lead standard output and error into pipes
  bool wait = true;      // false: return once started (nothing captured)
  std::optional<std::chrono::milliseconds> timeout;  // none: wait as long as it takes
};

struct ProcessResult {
  bool timed_out = false;      // the process was terminated at the time-out
  std::int64_t exit_code = 0;  // as the platform reports it (Windows: unsigned 32-bit)
  std::string out;             // raw bytes of standard output (when captured)
  std::string err;             // raw bytes of standard error (when captured)
};

class ProcessRunner {
 public:
  virtual ~ProcessRunner() = default;
  // Fails with std::system_error (the platform's own message) when the program cannot be
  // started. A time-out is no failure: `timed_out` tells it.
  virtual ProcessResult run(const ProcessRequest& request) = 0;
};

ProcessRunner& real_process_runner();

}  // namespace velmo

// The Win32 process runner against the fake powershell.exe beside this test program.
#include <windows.h>

#include <gtest/gtest.h>

#include "core/json.h"
#include "platform/process.h"

namespace velmo {
namespace {

// The child inherits this variable, which selects what the fake powershell.exe does.
void set_mode(const char* mode) {
  SetEnvironmentVariableA("VELMO_FAKE_POWERSHELL", mode);
}

// Every request runs with no console window and captured output; the 20 s limit is only a guard,
// since each mode except sleep ends at once.
ProcessRequest powershell(std::vector<std::string> args) {
  ProcessRequest r;
  r.program = "powershell.exe";
  r.args = std::move(args);
  r.creation_flags = CREATE_NO_WINDOW;
  r.capture = true;
  r.timeout = std::chrono::seconds(20);
  return r;
}

// The arguments mix embedded quotes, backslashes before quotes, trailing backslashes, an empty
// string, CR/LF/tab and non-ASCII text; the fake sends back what CommandLineToArgvW splits out, so
// equality shows that the runner's quoting survives that split.
TEST(Win32ProcessRunner, ArgumentsArriveUnchanged) {
  set_mode("argv");
  const std::vector<std::string> args = {
      "-NoProfile",
      "-NonInteractive",
      "-Command",
      "[Console]::OutputEncoding=[System.Text.UTF8Encoding]::new();$x = \"a \\\"b\\\" c\";\r\n"
      "Write-Output 'C:\\Program Files\\' \"\\\\server\\share\\\\\"\n\tend\\",
      "",
      "trailing\\",
      "\\\"",
      "za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87 g\xC4\x99\xC5\x9Bl\xC4\x85"};
  const ProcessResult r = real_process_runner().run(powershell(args));
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(Json::parse(r.out), Json(args));
}

// The fake writes 1 MiB to standard error, more than a pipe holds, before it writes standard
// output; unless the runner drains both pipes while waiting, the child blocks and the run times
// out.
TEST(Win32ProcessRunner, ExitCodeAndBothOutputsUnderAFlood) {
  set_mode("flood");
  const ProcessResult r = real_process_runner().run(powershell({}));
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.err.size(), 1u << 20);
  EXPECT_EQ(r.out, R"({"computer":"AFTER-FLOOD"})");
  set_mode("exit42");
  EXPECT_EQ(real_process_runner().run(powershell({})).exit_code, 42);
}

// A 500 ms limit against the fake's 30 s sleep.
TEST(Win32ProcessRunner, TimeOutTerminatesTheChild) {
  set_mode("sleep");
  ProcessRequest req = powershell({});
  req.timeout = std::chrono::milliseconds(500);
  const ProcessResult r = real_process_runner().run(req);
  EXPECT_TRUE(r.timed_out);
}

// The fake reads standard input to its end, so it finishes only if the runner gives it an input
// that is already at end of file.
TEST(Win32ProcessRunner, ChildReadsAnEmptyStandardInput) {
  set_mode("stdin");
  const ProcessResult r = real_process_runner().run(powershell({}));
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.out, R"({"stdin_bytes":0})");
}

// The error carries the system's own code and message, not a generic "Windows error" text.
TEST(Win32ProcessRunner, MissingProgramFailsWithTheSystemsMessage) {
  ProcessRequest req;
  req.program = "velmo-no-such-program.exe";
  try {
    real_process_runner().run(req);
    FAIL() << "started a missing program";
  } catch (const std::system_error& e) {
    EXPECT_EQ(e.code().value(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(std::string(e.what()).empty());
    EXPECT_EQ(std::string(e.what()).find("Windows error"), std::string::npos) << e.what();
  }
}

// The fake sleeps for 2 s, and with neither capture nor waiting, run must return before the child
// ends.
TEST(Win32ProcessRunner, DetachedStartReturnsAtOnce) {
  set_mode("nap");
  ProcessRequest req = powershell({});
  req.capture = false;
  req.wait = false;
  const ProcessResult r = real_process_runner().run(req);
  EXPECT_FALSE(r.timed_out);
}

}  // namespace
}  // namespace velmo

/*
 * Starts real child processes through real_process_runner() and checks the ProcessResult: both
 * captured outputs, the exit code, the timed_out flag, and the system error thrown for a missing
 * program. Most requests come from sh(), which runs a shell script with capture on; tests then
 * adjust timeout, capture or wait. The scripts are built so that a runner that stalls on full
 * pipes, changes arguments, passes on its standard input or waits only for closed pipes would fail
 * or hang.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/process.h"

namespace velmo {
namespace {

// The trailing "sh" becomes the script's $0, so the extra arguments appended after it arrive as
// $1, $2 and so on and the script reaches them through "$@".
ProcessRequest sh(const std::string& script, std::vector<std::string> extra = {}) {
  ProcessRequest r;
  r.program = "sh";
  r.args = {"-c", script, "sh"};
  r.args.insert(r.args.end(), extra.begin(), extra.end());
  r.capture = true;
  return r;
}

TEST(PosixProcessRunner, CapturesBothOutputsAndTheExitCode) {
  const ProcessResult r = real_process_runner().run(sh("printf out; printf err >&2; exit 3"));
  EXPECT_EQ(r.out, "out");
  EXPECT_EQ(r.err, "err");
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_FALSE(r.timed_out);
}

TEST(PosixProcessRunner, LargeOutputOnBothPipesDoesNotDeadlock) {
  // Error output first: a runner that read standard output to its end first would wait
  // forever on a child blocked writing to a full error pipe.
  ProcessRequest r =
      sh("head -c 1000000 /dev/zero | tr '\\0' e >&2; head -c 3000000 /dev/zero | tr '\\0' o");
  r.timeout = std::chrono::seconds(60);
  const ProcessResult res = real_process_runner().run(r);
  EXPECT_FALSE(res.timed_out);
  EXPECT_EQ(res.err.size(), 1000000u);
  EXPECT_EQ(res.out.size(), 3000000u);
  EXPECT_EQ(res.out.find_first_not_of('o'), std::string::npos);
}

TEST(PosixProcessRunner, ArgumentsArriveUnchanged) {
  const std::vector<std::string> args = {"",      "a b", "say \"hi\"", "C:\\dir\\", "line1\nline2",
                                         "$HOME", "*"};
  // printf ends each argument with a NUL, so empty arguments and ones with spaces, quotes,
  // backslashes, newlines, $ or * can be compared byte for byte with the expected text.
  const ProcessResult r = real_process_runner().run(sh("printf '%s\\0' \"$@\"", args));
  std::string expected;
  for (const auto& a : args) expected += a + '\0';
  EXPECT_EQ(r.out, expected);
}

TEST(PosixProcessRunner, TimeOutTerminatesTheChild) {
  ProcessRequest r = sh("echo started; exec sleep 30");
  r.timeout = std::chrono::milliseconds(300);
  const ProcessResult res = real_process_runner().run(r);
  EXPECT_TRUE(res.timed_out);
  EXPECT_EQ(res.out, "started\n");
}

TEST(PosixProcessRunner, ChildThatClosesItsOutputsEarlyIsStillTimedOut) {
  ProcessRequest r = sh("exec >&- 2>&-; sleep 30");
  r.timeout = std::chrono::milliseconds(300);
  EXPECT_TRUE(real_process_runner().run(r).timed_out);
}

TEST(PosixProcessRunner, ChildGetsNoStandardInput) {
  // With no standard input, cat sees end of input at once and only "end" is printed; an inherited
  // input could leave cat waiting until the timeout.
  ProcessRequest r = sh("cat; echo end");
  r.timeout = std::chrono::seconds(20);
  const ProcessResult res = real_process_runner().run(r);
  EXPECT_FALSE(res.timed_out);
  EXPECT_EQ(res.out, "end\n");
}

TEST(PosixProcessRunner, MissingProgramFailsWithTheSystemsError) {
  ProcessRequest r;
  r.program = "velmo-no-such-program";
  try {
    real_process_runner().run(r);
    FAIL() << "started a missing program";
  } catch (const std::system_error& e) {
    EXPECT_EQ(e.code(), std::errc::no_such_file_or_directory);
  }
}

TEST(PosixProcessRunner, DetachedStartReturnsAtOnceAndWaitWithoutCaptureGivesTheCode) {
  ProcessRequest detached = sh("sleep 0.2");
  detached.capture = false;
  detached.wait = false;
  const ProcessResult d = real_process_runner().run(detached);
  EXPECT_FALSE(d.timed_out);
  EXPECT_EQ(d.exit_code, 0);

  ProcessRequest waited = sh("exit 7");
  waited.capture = false;
  EXPECT_EQ(real_process_runner().run(waited).exit_code, 7);
}

}  // namespace
}  // namespace velmo

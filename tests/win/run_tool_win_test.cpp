// run_tool through the bridge on the Windows system the tests run on (Wine here): the
// envelope carries what the real shell and the real ipconfig.exe did.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/api.h"
#include "app/dispatcher.h"
#include "tests/fakes/scratch_env.h"

namespace velmo {
namespace {

// Calls go through dispatch on a real Api, so the results are the envelopes the page receives.
class RunToolOnWindows : public ::testing::Test {
 protected:
  ApiResult run_tool(const char* id) { return dispatch(api_, "run_tool", Json::array({id})); }

  // A failure envelope has exactly ok, error and detail; detail names ToolsService::run and ends
  // with a "kind: error" line.
  static void expect_failure(const ApiResult& r, const std::string& kind) {
    ASSERT_EQ(r.size(), 3u) << r.dump();
    EXPECT_EQ(r["ok"], false);
    const std::string error = r["error"].get<std::string>();
    const std::string detail = r["detail"].get<std::string>();
    EXPECT_NE(detail.find("ToolsService::run"), std::string::npos) << detail;
    const std::string last_line = kind + ": " + error;
    // std::min keeps substr in range when detail is shorter than that line; then the whole detail
    // is compared and the check fails.
    EXPECT_EQ(detail.substr(detail.size() - std::min(detail.size(), last_line.size())), last_line);
  }

  ScratchEnv env_;
  Api api_;
};

// The ms-settings: URI has no association here, so the shell's code 31 reaches the page.
TEST_F(RunToolOnWindows, SettingsPageFailureReachesThePage) {
  const ApiResult r = run_tool("system_about");
  expect_failure(r, "RuntimeFailure");
  EXPECT_EQ(r["error"], "Windows nie uruchomił elementu „ms-settings:about” (kod 31).");
}

// Ids are matched exactly: "Flush_DNS" is refused even though "flush_dns" is a tool.
TEST_F(RunToolOnWindows, UnknownIdIsRefused) {
  const ApiResult r = run_tool("Flush_DNS");
  expect_failure(r, "InvalidValueFailure");
  EXPECT_EQ(r["error"], "Nieznane narzędzie.");
}

// ipconfig.exe is run directly first to learn its exit code on this system, which decides which
// answer is expected.
TEST_F(RunToolOnWindows, FlushDnsEnvelopeAgreesWithIpconfigsExitCode) {
  ProcessRequest probe;
  probe.program = "ipconfig.exe";
  probe.args = {"/flushdns"};
  probe.creation_flags = CREATE_NO_WINDOW;
  probe.capture = true;
  const ProcessResult ipconfig = real_process_runner().run(probe);

  const ApiResult r = run_tool("flush_dns");
  if (ipconfig.exit_code == 0) {
    EXPECT_EQ(
        r, Json::parse(
               R"({"ok":true,"data":{"message":"Pamięć podręczna DNS została wyczyszczona."}})"));
    return;
  }
  // Wine 8.0's ipconfig.exe has no /flushdns: exit code 1 and its usage text, which becomes
  // the message.
  expect_failure(r, "RuntimeFailure");
  const std::string error = r["error"].get<std::string>();
  EXPECT_FALSE(error.empty());
  // Carriage returns from the tool's output must not survive into the message.
  EXPECT_EQ(error.find('\r'), std::string::npos);
  // The message's first line must appear in what ipconfig printed, or the message must be the
  // fixed text used when it printed nothing.
  const std::string first_line = error.substr(0, error.find('\n'));
  EXPECT_TRUE(ipconfig.err.find(first_line) != std::string::npos ||
              ipconfig.out.find(first_line) != std::string::npos ||
              error == "Nie udało się wyczyścić DNS.")
      << error;
}

}  // namespace
}  // namespace velmo

// The tools against the real shell and programs of the Windows system the tests run on.
// Written against what Wine 8.0 does, as observed: IsUserAnAdmin answers 1, "runas" starts
// without a prompt, an ms-settings: URI has no association, and its ipconfig.exe knows no
// /flushdns. Every program started here is a console program that ends by itself.
#include <gtest/gtest.h>

#include <string>

#include "core/tools.h"
#include "tests/fakes/scratch_env.h"

namespace velmo {
namespace {

// The real shell, except that it answers "not an administrator", so the consent-prompt
// column runs for real too.
class NotAdminShell : public Shell {
 public:
  bool is_user_an_admin() override { return false; }
  std::int64_t shell_execute(const wchar_t* verb, const wchar_t* file, const wchar_t* parameters,
                             const wchar_t* directory, std::int32_t show) override {
    return real_shell().shell_execute(verb, file, parameters, directory, show);
  }
  ShellExecuteOutcome shell_execute_ex(const ShellExecuteInfo& info) override {
    return real_shell().shell_execute_ex(info);
  }
  std::uint32_t wait_for(ShellHandle p, std::uint32_t ms) override {
    return real_shell().wait_for(p, ms);
  }
  std::uint32_t get_exit_code(ShellHandle p) override { return real_shell().get_exit_code(p); }
  void close(ShellHandle p) override { real_shell().close(p); }
};

struct Outcome {
  bool ok;
  std::string kind;
  std::string message;
};

template <class F>
Outcome outcome_of(F&& call) {
  try {
    call();
    return {true, "", ""};
  } catch (const std::exception& e) {
    return {false, failure_kind_name(e), e.what()};
  }
}

class ToolsOnWindows : public ::testing::Test {
 protected:
  ScratchEnv env_;
  ToolsService tools_;  // everything real
};

TEST_F(ToolsOnWindows, AdministratorCheckReachesTheShell) {
  EXPECT_TRUE(tools_._is_admin());  // Wine always answers 1
}

TEST_F(ToolsOnWindows, SettingsPageWithoutAssociationNamesTheShellsCode) {
  Json message;
  const Outcome o = outcome_of([&] { message = tools_.run("system_about"); });
  EXPECT_FALSE(o.ok);
  EXPECT_EQ(o.kind, "RuntimeFailure");
  EXPECT_EQ(o.message, "Windows nie uruchomił elementu „ms-settings:about” (kod 31).");
}

TEST_F(ToolsOnWindows, MissingTempFolderNamesTheValue) {
  const std::string missing = env_.dir("temp") + "\\brak-folderu-zażółć";
  ScratchEnv::set("TEMP", missing);
  const Outcome o = outcome_of([&] { tools_.run("temp_folder"); });
  EXPECT_FALSE(o.ok);
  EXPECT_EQ(o.message, "Windows nie uruchomił elementu „" + missing + "” (kod 2).");
}

TEST_F(ToolsOnWindows, ElevatedCommandIsWaitedForAndItsExitCodeTested) {
  EXPECT_TRUE(tools_._run_elevated("cmd.exe", "/c exit 0", {.wait = true, .hidden = true}));
  const Outcome o = outcome_of(
      [&] { tools_._run_elevated("cmd.exe", "/c exit 3", {.wait = true, .hidden = true}); });
  EXPECT_FALSE(o.ok);
  EXPECT_EQ(o.kind, "RuntimeFailure");
  EXPECT_EQ(o.message, "Polecenie administratora zakończyło się kodem 3.");
}

// A program the shell cannot find is refused like any other elevated start. Wine, with no
// display, fails while showing its "not found" box, hence 1400 (invalid window handle) where
// Windows would give 2 once the box is closed.
TEST_F(ToolsOnWindows, ElevatedStartOfAMissingProgramIsAPermissionFailure) {
  const Outcome o = outcome_of([&] { tools_._run_elevated("velmo-no-such-program.exe"); });
  EXPECT_FALSE(o.ok);
  EXPECT_EQ(o.kind, "PermissionFailure");
  EXPECT_EQ(o.message, "Windows nie przyznał wymaganych uprawnień administratora (kod 1400).");
}

// The answer of flush_dns follows what ipconfig.exe really does on this system, in both
// columns: the direct start with its captured output, and the elevated command interpreter.
TEST_F(ToolsOnWindows, FlushDnsAgreesWithIpconfig) {
  ProcessRequest probe;
  probe.program = "ipconfig.exe";
  probe.args = {"/flushdns"};
  probe.creation_flags = CREATE_NO_WINDOW;
  probe.capture = true;
  const ProcessResult ipconfig = real_process_runner().run(probe);
  const auto exit_code = static_cast<std::uint32_t>(ipconfig.exit_code);

  Json answer;
  const Outcome direct = outcome_of([&] { answer = tools_.run("flush_dns"); });
  NotAdminShell not_admin;
  ToolsService elevated_tools(not_admin);
  const Outcome elevated = outcome_of([&] { answer = elevated_tools.run("flush_dns"); });

  if (exit_code == 0) {
    EXPECT_TRUE(direct.ok) << direct.message;
    EXPECT_TRUE(elevated.ok) << elevated.message;
    EXPECT_EQ(answer, Json::parse(R"({"message":"Pamięć podręczna DNS została wyczyszczona."})"));
    return;
  }
  // Wine 8.0: exit code 1, a usage text on standard output, nothing on standard error.
  EXPECT_FALSE(direct.ok);
  EXPECT_EQ(direct.kind, "RuntimeFailure");
  EXPECT_FALSE(direct.message.empty());
  EXPECT_EQ(direct.message.find('\r'), std::string::npos);
  EXPECT_NE(direct.message.front(), '\n');
  EXPECT_NE(direct.message.back(), '\n');
  const std::string& shown =
      ipconfig.err.find_first_not_of(" \t\r\n") != std::string::npos ? ipconfig.err : ipconfig.out;
  if (shown.find_first_not_of(" \t\r\n") != std::string::npos)
    EXPECT_NE(shown.find(direct.message.substr(0, direct.message.find('\n'))), std::string::npos);
  else
    EXPECT_EQ(direct.message, "Nie udało się wyczyścić DNS.");

  EXPECT_FALSE(elevated.ok);
  EXPECT_EQ(elevated.kind, "RuntimeFailure");
  EXPECT_EQ(elevated.message,
            "Polecenie administratora zakończyło się kodem " + std::to_string(exit_code) + ".");
}

}  // namespace
}  // namespace velmo

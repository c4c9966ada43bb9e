/*
 * Tests ToolsService, which maps a tool id to a Windows action, against a FakeShell and a
 * ScriptedProcessRunner that write to one shared trace, so each test can assert the exact order of
 * shell and process calls. With administrator rights, flush_dns runs ipconfig.exe directly with
 * captured output, and task_manager and device_manager start their programs directly. Without
 * rights, these three go through an elevated runas start, and flush_dns then waits for the
 * process, reads its exit code and closes it. The six settings and folder tools only open an item
 * through the shell. Failures surface as exceptions whose kind and message the tests compare.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <system_error>
#include <vector>

#include "core/tools.h"
#include "tests/fakes/fake_shell.h"
#include "tests/fakes/scratch_env.h"
#include "tests/fakes/scripted_process_runner.h"

namespace velmo {
namespace {

using Trace = std::vector<std::string>;

// Trace line of the direct ipconfig start: no console window, output captured, and waited for with
// no timeout.
const std::string FLUSH_DIRECT =
    "start ipconfig.exe [/flushdns] flags=" + std::to_string(CREATE_NO_WINDOW) +
    " capture wait no-timeout";
// Trace line of the elevated flush. As RunElevatedFillsEveryField shows, mask=64 appears only when
// the start is waited for, and show=0 only when it is hidden.
const std::string ELEVATED_FLUSH =
    "ShellExecuteExW \"runas\" \"cmd.exe\" params=\"/c ipconfig.exe /flushdns\" mask=64 show=0";
// 4294967295 is the all-ones 32-bit value, so the elevated process is waited for without a time
// limit.
const std::string WAIT = "WaitForSingleObject process 4294967295";
const std::string EXIT_CODE = "GetExitCodeProcess process";
const std::string CLOSE = "CloseHandle process";

// Trace line of a plain shell open: no parameters, no directory, and show=1 for a normal window.
std::string open_line(const std::string& file) {
  return "ShellExecuteW \"open\" \"" + file + "\" params=null dir=null show=1";
}

class ToolsTest : public ::testing::Test {
 protected:
  // Pointing the runner at the shell's trace gives one ordered record across both fakes. By
  // default, an elevated start succeeds and hands back a process.
  ToolsTest() {
    processes_.trace = &shell_.trace;
    shell_.execute_ex_outcome = {true, 0, FakeShell::fake_process()};
  }

  // Runs the tool and gives back the failure's kind and message, or the success message.
  struct Outcome {
    bool ok;
    std::string kind;
    std::string message;
  };
  // A success must be an object holding only a message field. Any std::exception becomes a failed
  // Outcome whose kind comes from failure_kind_name.
  Outcome run(const Json& tool_id) {
    try {
      const Json r = tools_.run(tool_id);
      EXPECT_EQ(r.size(), 1u);
      return {true, "", r.at("message").get<std::string>()};
    } catch (const std::exception& e) {
      return {false, failure_kind_name(e), e.what()};
    }
  }

  ScratchEnv env_;
  FakeShell shell_;
  ScriptedProcessRunner processes_;
  ToolsService tools_{shell_, processes_, /*is_windows=*/true};
};

// Every tool in both columns: what reached the shell or the process runner, in order, and the
// sentence given back.
TEST_F(ToolsTest, EveryToolInBothColumns) {
  // TEMP holds non-ASCII letters, so the temp_folder case checks that the path reaches the shell
  // byte for byte.
  ScratchEnv::set("TEMP", "C:\\Users\\Zażółć\\Temp");
  const struct {
    const char* id;
    bool admin;
    Trace calls;
    const char* message;
  } cases[] = {
      {"flush_dns",
       true,
       {"IsUserAnAdmin", FLUSH_DIRECT},
       "Pamięć podręczna DNS została wyczyszczona."},
      {"flush_dns",
       false,
       {"IsUserAnAdmin", ELEVATED_FLUSH, WAIT, EXIT_CODE, CLOSE},
       "Pamięć podręczna DNS została wyczyszczona."},
      {"task_manager",
       true,
       {"IsUserAnAdmin", "start taskmgr.exe [] flags=0 no-capture no-wait no-timeout"},
       "Otwarto Menedżer zadań z odpowiednimi uprawnieniami."},
      {"task_manager",
       false,
       {"IsUserAnAdmin", "ShellExecuteExW \"runas\" \"taskmgr.exe\" params=null mask=0 show=1"},
       "Otwarto Menedżer zadań z odpowiednimi uprawnieniami."},
      {"device_manager",
       true,
       {"IsUserAnAdmin", "start mmc.exe [devmgmt.msc] flags=0 no-capture no-wait no-timeout"},
       "Otwarto Menedżer urządzeń jako administrator."},
      {"device_manager",
       false,
       {"IsUserAnAdmin",
        "ShellExecuteExW \"runas\" \"mmc.exe\" params=\"devmgmt.msc\" mask=0 show=1"},
       "Otwarto Menedżer urządzeń jako administrator."},
  };
  // Each case clears the shared trace first, so the comparison covers only this run, starting with
  // its rights check.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.id) + (c.admin ? " as administrator" : " without rights"));
    shell_.trace.clear();
    shell_.admin = c.admin;
    const Outcome o = run(c.id);
    EXPECT_TRUE(o.ok) << o.message;
    EXPECT_EQ(o.message, c.message);
    EXPECT_EQ(shell_.trace, c.calls);
  }

  // The other six never ask about rights and do the same in both columns.
  const struct {
    const char* id;
    std::string opened;
    const char* message;
  } opens[] = {
      {"storage_settings", "ms-settings:storagesense", "Otwarto ustawienia pamięci."},
      {"startup_settings", "ms-settings:startupapps", "Otwarto ustawienia autostartu."},
      {"windows_update", "ms-settings:windowsupdate", "Otwarto Windows Update."},
      {"system_about", "ms-settings:about", "Otwarto informacje o systemie."},
      {"network_settings", "ms-settings:network-status", "Otwarto ustawienia sieci."},
      {"temp_folder", "C:\\Users\\Zażółć\\Temp", "Otwarto katalog TEMP."},
  };
  // Each of these must leave exactly one open line in the trace, so no IsUserAnAdmin entry may
  // appear with either setting.
  for (const auto& c : opens) {
    for (bool admin : {true, false}) {
      SCOPED_TRACE(std::string(c.id) + (admin ? " as administrator" : " without rights"));
      shell_.trace.clear();
      shell_.admin = admin;
      const Outcome o = run(c.id);
      EXPECT_TRUE(o.ok) << o.message;
      EXPECT_EQ(o.message, c.message);
      EXPECT_EQ(shell_.trace, Trace{open_line(c.opened)});
    }
  }
}

// Only an exact lower-case string id matches. Changed case, surrounding whitespace, the empty
// string and non-string JSON values all fail as InvalidValueFailure before anything reaches the
// shell.
TEST_F(ToolsTest, IdsOutsideTheCatalogueAreUnknown) {
  shell_.admin = true;
  for (const char* text : {R"("no_such_tool")", R"("FLUSH_DNS")", R"("Task_Manager")",
                           R"(" flush_dns")", R"("flush_dns ")", R"("\tsystem_about\n")", R"("")",
                           "null", "42", "true", R"(["flush_dns"])", R"({"id":"flush_dns"})"}) {
    SCOPED_TRACE(text);
    shell_.trace.clear();
    const Outcome o = run(Json::parse(text));
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.kind, "InvalidValueFailure");
    EXPECT_EQ(o.message, "Nieznane narzędzie.");
    EXPECT_TRUE(shell_.trace.empty());
  }
}

// A service built with is_windows false throws RuntimeFailure for every input, including
// non-strings and unknown ids.
TEST_F(ToolsTest, OutsideWindowsEveryCallRefusesBeforeLookingAtTheId) {
  shell_.admin = true;
  ToolsService elsewhere(shell_, processes_, /*is_windows=*/false);
  for (const char* text :
       {R"("flush_dns")", R"("task_manager")", R"("device_manager")", R"("storage_settings")",
        R"("startup_settings")", R"("windows_update")", R"("system_about")",
        R"("network_settings")", R"("temp_folder")", R"("no_such_tool")", "null", "7"}) {
    SCOPED_TRACE(text);
    try {
      elsewhere.run(Json::parse(text));
      ADD_FAILURE() << "no failure";
    } catch (const RuntimeFailure& e) {
      EXPECT_STREQ(e.what(), "Narzędzia systemowe są dostępne tylko w Windows.");
    }
  }
  // _is_admin also answers false here, and the check below shows it does so without calling the
  // shell.
  EXPECT_FALSE(elsewhere._is_admin());
  EXPECT_TRUE(shell_.trace.empty());  // not even the administrator check reached the shell
}

// Rights are not cached. The first run, as administrator, goes to the process runner; the second,
// without rights, goes to an elevated start; and the trace holds two rights checks.
TEST_F(ToolsTest, AdministratorRightsAreAskedAtEveryCall) {
  shell_.admin = true;
  EXPECT_TRUE(run("task_manager").ok);
  shell_.admin = false;
  EXPECT_TRUE(run("task_manager").ok);
  ASSERT_EQ(processes_.requests.size(), 1u);
  ASSERT_EQ(shell_.execute_ex_calls.size(), 1u);
  EXPECT_EQ(std::count(shell_.trace.begin(), shell_.trace.end(), "IsUserAnAdmin"), 2);
}

// When the rights check itself fails, _is_admin answers false even though admin is set.
// device_manager then takes the elevated path and never reaches the process runner.
TEST_F(ToolsTest, AFailedAdministratorCheckCountsAsNoRights) {
  shell_.admin = true;
  shell_.admin_check_fails = true;
  EXPECT_FALSE(tools_._is_admin());
  EXPECT_TRUE(run("device_manager").ok);
  EXPECT_EQ(shell_.execute_ex_calls.size(), 1u);
  EXPECT_TRUE(processes_.requests.empty());
}

// A failed elevated start becomes a PermissionFailure. ERROR_CANCELLED gets the UAC cancellation
// sentence, and any other last error is quoted by its number.
TEST_F(ToolsTest, ElevatedStartFailures) {
  const struct {
    const char* id;
    std::uint32_t last_error;
    const char* message;
  } cases[] = {
      {"flush_dns", ERROR_CANCELLED,
       "Operacja została anulowana w oknie kontroli konta użytkownika (UAC)."},
      {"task_manager", ERROR_CANCELLED,
       "Operacja została anulowana w oknie kontroli konta użytkownika (UAC)."},
      {"device_manager", 2, "Windows nie przyznał wymaganych uprawnień administratora (kod 2)."},
      {"flush_dns", 5, "Windows nie przyznał wymaganych uprawnień administratora (kod 5)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    shell_.trace.clear();
    shell_.execute_ex_outcome = {false, c.last_error, nullptr};
    const Outcome o = run(c.id);
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.kind, "PermissionFailure");
    EXPECT_EQ(o.message, c.message);
    // rfind from position 0 only tests whether the last trace entry starts with ShellExecuteExW,
    // so no wait or close may follow a failed start.
    EXPECT_EQ(shell_.trace.back().rfind("ShellExecuteExW", 0), 0u);  // nothing after it
  }
}

// The exit status is shown as an unsigned 32-bit number, so 0xC0000005 prints as 3221225477 rather
// than a negative value. The full trace shows the handle closed before the failure is thrown.
TEST_F(ToolsTest, ElevatedExitStatusIsUnsignedAndJudgedAfterTheHandleIsClosed) {
  shell_.exit_code = 0xC0000005;
  const Outcome o = run("flush_dns");
  EXPECT_FALSE(o.ok);
  EXPECT_EQ(o.kind, "RuntimeFailure");
  EXPECT_EQ(o.message, "Polecenie administratora zakończyło się kodem 3221225477.");
  EXPECT_EQ(shell_.trace, (Trace{"IsUserAnAdmin", ELEVATED_FLUSH, WAIT, EXIT_CODE, CLOSE}));
}

// Checks every field of the recorded execute info: mask 64 only when waiting, show 0 only when
// hidden, parameters passed only when non-empty, and every other field null or zero.
TEST_F(ToolsTest, RunElevatedFillsEveryField) {
  const struct {
    std::string parameters;
    ElevatedStart how;
    std::optional<std::string> parameters_seen;
    std::uint32_t mask;
    std::int32_t show;
  } cases[] = {
      {"", {}, std::nullopt, 0, 1},
      {"", {.wait = true}, std::nullopt, 64, 1},
      {"", {.hidden = true}, std::nullopt, 0, 0},
      {"/c exit 3", {.wait = true, .hidden = true}, "/c exit 3", 64, 0},
      {" ", {}, " ", 0, 1},  // only an empty text stands for "no parameters"
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("parameters \"" + c.parameters + "\"");
    shell_.execute_ex_calls.clear();
    // The file name contains a space and must arrive exactly as given.
    EXPECT_TRUE(tools_._run_elevated("prog ram.exe", c.parameters, c.how));
    ASSERT_EQ(shell_.execute_ex_calls.size(), 1u);
    const RecordedExecuteInfo& r = shell_.execute_ex_calls[0];
    EXPECT_EQ(r.mask, c.mask);
    EXPECT_EQ(r.hwnd, nullptr);
    EXPECT_EQ(r.verb, "runas");
    EXPECT_EQ(r.file, "prog ram.exe");
    EXPECT_EQ(r.parameters, c.parameters_seen);
    EXPECT_EQ(r.directory, std::nullopt);
    EXPECT_EQ(r.show, c.show);
    EXPECT_EQ(r.inst_app, nullptr);
    EXPECT_EQ(r.id_list, nullptr);
    EXPECT_EQ(r.class_name, std::nullopt);
    EXPECT_EQ(r.hkey_class, nullptr);
    EXPECT_EQ(r.hot_key, 0u);
    EXPECT_EQ(r.icon_or_monitor, nullptr);
    EXPECT_EQ(r.process, nullptr);
  }
}

// The wait, exit-code and close calls happen only for a waited start that returned a process.
// Otherwise the single ShellExecuteExW entry is the whole trace, and exit code 7 is never read.
TEST_F(ToolsTest, RunElevatedWaitsOnlyWhenAskedAndGivenAHandle) {
  shell_.exit_code = 7;  // would fail, were it looked at

  // Not waiting: the start is all; a later exit code goes unnoticed.
  EXPECT_TRUE(tools_._run_elevated("a.exe"));
  EXPECT_EQ(shell_.trace.size(), 1u);

  // Waiting, but the shell handed back no process (it reused a running one).
  shell_.trace.clear();
  shell_.execute_ex_outcome = {true, 0, nullptr};
  EXPECT_TRUE(tools_._run_elevated("a.exe", "", {.wait = true}));
  EXPECT_EQ(shell_.trace.size(), 1u);
}

// A ShellExecuteW result counts as success only above 32. For example, 33 succeeds, while 32 and
// below fail with the item and the code in the message.
TEST_F(ToolsTest, ShellOpenSucceedsAbove32) {
  const struct {
    std::int64_t result;
    bool ok;
  } cases[] = {{33, true}, {42, true}, {32, false}, {31, false}, {2, false}, {0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.result);
    shell_.shell_execute_result = c.result;
    const Outcome o = run("system_about");
    EXPECT_EQ(o.ok, c.ok);
    if (c.ok) continue;
    EXPECT_EQ(o.kind, "RuntimeFailure");
    EXPECT_EQ(o.message, "Windows nie uruchomił elementu „ms-settings:about” (kod " +
                             std::to_string(c.result) + ").");
  }
}

// Leaving parameters out gives params=null, while an explicit empty string is passed as empty
// text.
TEST_F(ToolsTest, ShellOpenPassesParametersOnlyWhenGiven) {
  tools_._shell_open("x.txt");
  tools_._shell_open("x.txt", "");
  tools_._shell_open("x.txt", "-a b");
  EXPECT_EQ(shell_.trace, (Trace{
                              "ShellExecuteW \"open\" \"x.txt\" params=null dir=null show=1",
                              "ShellExecuteW \"open\" \"x.txt\" params=\"\" dir=null show=1",
                              "ShellExecuteW \"open\" \"x.txt\" params=\"-a b\" dir=null show=1",
                          }));
}

// TEMP is read on each run. Unset or empty fails before any shell call, and a value holding
// %USERPROFILE% reaches the shell unexpanded.
TEST_F(ToolsTest, TempFolderIsReadAtEachCallAndHandedOverUnchanged) {
  const struct {
    std::optional<std::string> temp;
    std::int64_t shell_result;
    Outcome expected;
  } cases[] = {
      {std::nullopt,
       42,
       {false, "RuntimeFailure", "Windows nie zwrócił lokalizacji katalogu TEMP."}},
      {"", 42, {false, "RuntimeFailure", "Windows nie zwrócił lokalizacji katalogu TEMP."}},
      {"%USERPROFILE%\\Tmp", 42, {true, "", "Otwarto katalog TEMP."}},
      {"D:\\nie ma\\takiego",
       2,
       {false, "RuntimeFailure", "Windows nie uruchomił elementu „D:\\nie ma\\takiego” (kod 2)."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.temp.value_or("(absent)"));
    shell_.trace.clear();
    shell_.shell_execute_result = c.shell_result;
    if (c.temp)
      ScratchEnv::set("TEMP", *c.temp);
    else
      ScratchEnv::unset("TEMP");
    const Outcome o = run("temp_folder");
    EXPECT_EQ(o.ok, c.expected.ok);
    EXPECT_EQ(o.kind, c.expected.kind);
    EXPECT_EQ(o.message, c.expected.message);
    // Only a non-empty TEMP leads to a shell open, whether the open then succeeds or fails.
    if (c.temp && !c.temp->empty())
      EXPECT_EQ(shell_.trace, Trace{open_line(*c.temp)});
    else
      EXPECT_TRUE(shell_.trace.empty());
  }
}

// For a non-zero exit, the message comes from stderr if it has non-blank text, else from stdout,
// else a fixed sentence. The text is trimmed at both ends, each CR LF, lone CR and lone LF becomes
// LF, and bytes that are not valid UTF-8 become U+FFFD. For example, "a\r\nb\rc\n\rd" gives
// "a\nb\nc\n\nd". A zero exit succeeds whatever was written.
TEST_F(ToolsTest, DirectFlushDnsFailureMessage) {
  shell_.admin = true;
  const struct {
    std::int64_t exit_code;
    std::string out, err;
    Outcome expected;
  } cases[] = {
      {0,
       "Pomyślnie opróżniono.\r\n",
       "ostrzeżenie",
       {true, "", "Pamięć podręczna DNS została wyczyszczona."}},
      {1, "wyjście", " \r\n  Błąd usługi\r\n\r\n", {false, "RuntimeFailure", "Błąd usługi"}},
      {1, "\r\n  Jedna linia \r\n", "", {false, "RuntimeFailure", "Jedna linia"}},
      {1, "\r\n  Jedna linia \r\n", " \t\r\n", {false, "RuntimeFailure", "Jedna linia"}},
      {1, "", "", {false, "RuntimeFailure", "Nie udało się wyczyścić DNS."}},
      {1, " \r\n\t", "\n \r", {false, "RuntimeFailure", "Nie udało się wyczyścić DNS."}},
      {1, "a\r\nb\rc\n\rd", "", {false, "RuntimeFailure", "a\nb\nc\n\nd"}},
      {1,
       "",
       "B\xb3\xb9"
       "d \xff!",
       {false, "RuntimeFailure", "B\uFFFD\uFFFDd \uFFFD!"}},
      {0xC0000005, "", "", {false, "RuntimeFailure", "Nie udało się wyczyścić DNS."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err + "|" + c.out);
    processes_.result = {false, c.exit_code, c.out, c.err};
    const Outcome o = run("flush_dns");
    EXPECT_EQ(o.ok, c.expected.ok);
    EXPECT_EQ(o.kind, c.expected.kind);
    EXPECT_EQ(o.message, c.expected.message);
  }
  // Every case ran as administrator, so the elevated path must never have been taken.
  EXPECT_TRUE(shell_.execute_ex_calls.empty());
}

// A start error is not rewrapped. It arrives as a std::system_error carrying the code and the
// program name, for ipconfig as well as taskmgr.
TEST_F(ToolsTest, DirectStartFailuresPassThroughUnchanged) {
  shell_.admin = true;
  processes_.start_failure = std::make_error_code(std::errc::no_such_file_or_directory);
  const std::string expected = std::system_error(*processes_.start_failure, "ipconfig.exe").what();
  const Outcome o = run("flush_dns");
  EXPECT_FALSE(o.ok);
  EXPECT_EQ(o.kind, "SystemError");
  EXPECT_EQ(o.message, expected);
  EXPECT_EQ(run("task_manager").kind, "SystemError");
}

}  // namespace
}  // namespace velmo

#pragma once
// A shell that starts nothing: it writes one line per call into a trace, keeps a copy of every
// SHELLEXECUTEINFOW it is handed (texts copied, null pointers kept as "no text"), and answers
// as the test sets it up.
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/shell.h"
#include "platform/text.h"

namespace velmo {

// A copy of what reached ShellExecuteExW, safe to look at after the call.
struct RecordedExecuteInfo {
  std::uint32_t mask = 0;
  void* hwnd = nullptr;
  std::optional<std::string> verb, file, parameters, directory, class_name;
  std::int32_t show = -1;
  void* inst_app = nullptr;
  void* id_list = nullptr;
  void* hkey_class = nullptr;
  std::uint32_t hot_key = 0;
  void* icon_or_monitor = nullptr;
  ShellHandle process = nullptr;
};

inline std::optional<std::string> copy_text(const wchar_t* p) {
  if (!p) return std::nullopt;
  return wide_to_utf8(p);
}

inline std::string show_text(const wchar_t* p) {
  return p ? "\"" + wide_to_utf8(p) + "\"" : std::string("null");
}

class FakeShell : public Shell {
 public:
  // What the shell answers.
  bool admin = false;
  bool admin_check_fails = false;
  std::int64_t shell_execute_result = 42;
  ShellExecuteOutcome execute_ex_outcome{true, 0, nullptr};
  std::uint32_t exit_code = 0;

  // What it was asked.
  std::vector<std::string> trace;
  std::vector<RecordedExecuteInfo> execute_ex_calls;

  // A handle value that is never a real one.
  static ShellHandle fake_process() {
    static int token;
    return &token;
  }

  bool is_user_an_admin() override {
    trace.push_back("IsUserAnAdmin");
    if (admin_check_fails) throw std::runtime_error("shell32 unavailable");
    return admin;
  }

  std::int64_t shell_execute(const wchar_t* verb, const wchar_t* file, const wchar_t* parameters,
                             const wchar_t* directory, std::int32_t show) override {
    trace.push_back("ShellExecuteW " + show_text(verb) + " " + show_text(file) +
                    " params=" + show_text(parameters) + " dir=" + show_text(directory) +
                    " show=" + std::to_string(show));
    return shell_execute_result;
  }

  ShellExecuteOutcome shell_execute_ex(const ShellExecuteInfo& in) override {
    RecordedExecuteInfo r;
    r.mask = in.mask;
    r.hwnd = in.hwnd;
    r.verb = copy_text(in.verb);
    r.file = copy_text(in.file);
    r.parameters = copy_text(in.parameters);
    r.directory = copy_text(in.directory);
    r.show = in.show;
    r.inst_app = in.inst_app;
    r.id_list = in.id_list;
    r.class_name = copy_text(in.class_name);
    r.hkey_class = in.hkey_class;
    r.hot_key = in.hot_key;
    r.icon_or_monitor = in.icon_or_monitor;
    r.process = in.process;
    execute_ex_calls.push_back(r);
    trace.push_back("ShellExecuteExW " + show_text(in.verb) + " " + show_text(in.file) +
                    " params=" + show_text(in.parameters) + " mask=" + std::to_string(in.mask) +
                    " show=" + std::to_string(in.show));
    return execute_ex_outcome;
  }

  std::uint32_t wait_for(ShellHandle process, std::uint32_t milliseconds) override {
    trace.push_back(std::string("WaitForSingleObject ") + handle_name(process) + " " +
                    std::to_string(milliseconds));
    return 0;
  }

  std::uint32_t get_exit_code(ShellHandle process) override {
    trace.push_back(std::string("GetExitCodeProcess ") + handle_name(process));
    return exit_code;
  }

  void close(ShellHandle process) override {
    trace.push_back(std::string("CloseHandle ") + handle_name(process));
  }

 private:
  static const char* handle_name(ShellHandle h) {
    return h == fake_process() ? "process" : h ? "unknown" : "null";
  }
};

}  // namespace velmo

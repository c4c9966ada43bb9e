/*
 * Opens one of a fixed set of Windows tools named by a JSON string and answers {"message": ...}
 * with that tool's text. run looks the id up in the catalogue and then acts on the entry's Action.
 * The DNS flush, Task Manager and Device Manager are started directly when the process already has
 * administrator rights, and otherwise through the "runas" consent prompt. Settings pages and the
 * TEMP folder are opened through their shell association. The shell and the process runner are
 * taken by reference in the constructor, and every failure is thrown, so a returned message means
 * the action went through.
 */
#include "core/tools.h"

#include <string_view>

#include "platform/env.h"
#include "platform/text.h"

namespace velmo {
namespace {

// Each value picks one branch of the switch in run; the five `settings` entries share a branch and
// differ only in settings_uri.
enum class Action { flush_dns, task_manager, device_manager, settings, temp_folder };

struct Tool {
  std::string_view id;
  Action action;
  const char* settings_uri;  // for Action::settings only
  const char* message;
};

// Compared in this order; the first id equal to the whole text decides.
constexpr Tool CATALOGUE[] = {
    {"flush_dns", Action::flush_dns, nullptr, "Pamięć podręczna DNS została wyczyszczona."},
    {"task_manager", Action::task_manager, nullptr,
     "Otwarto Menedżer zadań z odpowiednimi uprawnieniami."},
    {"device_manager", Action::device_manager, nullptr,
     "Otwarto Menedżer urządzeń jako administrator."},
    {"storage_settings", Action::settings, "ms-settings:storagesense",
     "Otwarto ustawienia pamięci."},
    {"startup_settings", Action::settings, "ms-settings:startupapps",
     "Otwarto ustawienia autostartu."},
    {"windows_update", Action::settings, "ms-settings:windowsupdate", "Otwarto Windows Update."},
    {"system_about", Action::settings, "ms-settings:about", "Otwarto informacje o systemie."},
    {"network_settings", Action::settings, "ms-settings:network-status",
     "Otwarto ustawienia sieci."},
    {"temp_folder", Action::temp_folder, nullptr, "Otwarto katalog TEMP."},
};

// Anything that is not a JSON string (a number, null) gives nullptr, which run reports as an
// unknown tool. The match is exact and case-sensitive, so "Flush_DNS" is not found.
const Tool* find_tool(const Json& tool_id) {
  if (!tool_id.is_string()) return nullptr;
  const auto& id = tool_id.get_ref<const std::string&>();
  for (const auto& tool : CATALOGUE) {
    if (tool.id == id) return &tool;
  }
  return nullptr;
}

// CR LF and a lone CR both become LF.
std::string unify_line_breaks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      out += text[i];
    } else {
      out += '\n';
      // Swallows the LF after a CR, so "a\r\nb" becomes "a\nb" and not "a\n\nb"; the bounds check
      // keeps a CR at the very end from reading past the text.
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    }
  }
  return out;
}

// For example, "  ok\r\n" gives "ok"; empty or all-blank text gives an empty string, which
// _flush_dns treats as having no message.
std::string trim(std::string_view text) {
  constexpr std::string_view BLANKS = " \t\n\v\f\r";
  const auto first = text.find_first_not_of(BLANKS);
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(BLANKS);
  return std::string(text.substr(first, last - first + 1));
}

// Invalid UTF-8 is repaired first, and then line breaks are unified.
std::string decoded_output(const std::string& bytes) {
  return unify_line_breaks(sanitize_utf8(bytes));
}

}  // namespace

bool ToolsService::_is_admin() {
  if (!is_windows_) return false;
  try {
    return shell_.is_user_an_admin();
  } catch (...) {
    return false;  // not knowing counts as not having the rights
  }
}

void ToolsService::_shell_open(const std::string& target,
                               const std::optional<std::string>& parameters) {
  const std::wstring file = utf8_to_wide(target);
  // An absent `parameters` passes nullptr to the shell, while a present but empty one passes an
  // empty string.
  const std::wstring params = parameters ? utf8_to_wide(*parameters) : std::wstring();
  const std::int64_t result = shell_.shell_execute(
      L"open", file.c_str(), parameters ? params.c_str() : nullptr, nullptr, SW_SHOWNORMAL);
  // Shell results of 32 or less are error codes; for example, 2 gives a failure naming the target
  // with "(kod 2)".
  if (result > 32) return;
  throw RuntimeFailure("Windows nie uruchomił elementu „" + target + "” (kod " +
                       std::to_string(result) + ").");
}

bool ToolsService::_run_elevated(const std::string& executable, const std::string& parameters,
                                 ElevatedStart how) {
  const std::wstring file = utf8_to_wide(executable);
  const std::wstring params = utf8_to_wide(parameters);

  ShellExecuteInfo info;
  // A process handle is requested only when the caller will wait on it; otherwise there is no
  // handle to wait on or close.
  info.mask = how.wait ? SEE_MASK_NOCLOSEPROCESS : 0;
  info.hwnd = nullptr;
  info.verb = L"runas";
  info.file = file.c_str();
  info.parameters = params.empty() ? nullptr : params.c_str();
  info.directory = nullptr;
  info.show = how.hidden ? SW_HIDE : SW_SHOWNORMAL;
  info.inst_app = nullptr;
  info.id_list = nullptr;
  info.class_name = nullptr;
  info.hkey_class = nullptr;
  info.hot_key = 0;
  info.icon_or_monitor = nullptr;
  info.process = nullptr;

  const ShellExecuteOutcome started = shell_.shell_execute_ex(info);
  if (!started.ok) {
    // ERROR_CANCELLED (1223) means the user declined the consent prompt and gets its own message;
    // any other code is put into the text.
    if (started.last_error == ERROR_CANCELLED)
      throw PermissionFailure(
          "Operacja została anulowana w oknie kontroli konta użytkownika (UAC).");
    throw PermissionFailure("Windows nie przyznał wymaganych uprawnień administratora (kod " +
                            std::to_string(started.last_error) + ").");
  }
  // If the shell returns no process handle even though waiting was asked for, the exit code goes
  // unchecked and the start counts as a success.
  if (how.wait && started.process) {
    // INFINITE blocks this call until the elevated program ends, with no timeout.
    shell_.wait_for(started.process, INFINITE);
    const std::uint32_t exit_code = shell_.get_exit_code(started.process);
    shell_.close(started.process);  // before the code is judged, so no failure leaks it
    if (exit_code != 0)
      throw RuntimeFailure("Polecenie administratora zakończyło się kodem " +
                           std::to_string(exit_code) + ".");
  }
  // Every failure is thrown, so a return is always true.
  return true;
}

void ToolsService::_settings(const std::string& uri) {
  _shell_open(uri);
}

// Runs ipconfig without a console window, captures its output and waits with no time limit.
void ToolsService::_flush_dns() {
  ProcessRequest request;
  request.program = "ipconfig.exe";
  request.args = {"/flushdns"};
  request.creation_flags = CREATE_NO_WINDOW;
  request.capture = true;
  request.wait = true;
  request.timeout = std::nullopt;
  const ProcessResult result = processes_.run(request);
  if (result.exit_code == 0) return;
  // stderr is checked before stdout, and the first one with non-blank text after trimming becomes
  // the message; for example, an empty stderr and a stdout of " Error \r\n" give "Error".
  for (const std::string* output : {&result.err, &result.out}) {
    std::string message = trim(decoded_output(*output));
    if (!message.empty()) throw RuntimeFailure(message);
  }
  // Used only when both outputs are blank.
  throw RuntimeFailure("Nie udało się wyczyścić DNS.");
}

// Starts the program and neither captures its output nor waits, so the tool's exit code is never
// checked.
void ToolsService::_start_direct(const char* program, std::initializer_list<const char*> args) {
  ProcessRequest request;
  request.program = program;
  request.args.assign(args.begin(), args.end());
  request.creation_flags = 0;
  request.capture = false;
  request.wait = false;
  processes_.run(request);
}

Json ToolsService::run(const Json& tool_id) {
  // Checked before the lookup, so outside Windows even an unknown id gets this failure.
  if (!is_windows_) throw RuntimeFailure("Narzędzia systemowe są dostępne tylko w Windows.");
  const Tool* tool = find_tool(tool_id);
  if (!tool) throw InvalidValueFailure("Nieznane narzędzie.");

  switch (tool->action) {
    case Action::flush_dns:
      // _is_admin is asked afresh here. As admin, ipconfig's own output becomes the failure text;
      // the elevated path runs it hidden through cmd.exe /c and judges it only by its exit code.
      if (_is_admin())
        _flush_dns();
      else
        _run_elevated("cmd.exe", "/c ipconfig.exe /flushdns", {.wait = true, .hidden = true});
      break;
    case Action::task_manager:
      if (_is_admin())
        _start_direct("taskmgr.exe", {});
      else
        _run_elevated("taskmgr.exe");
      break;
    case Action::device_manager:
      if (_is_admin())
        _start_direct("mmc.exe", {"devmgmt.msc"});
      else
        _run_elevated("mmc.exe", "devmgmt.msc");
      break;
    case Action::settings:
      // Every catalogue entry with Action::settings has a non-null settings_uri.
      _settings(tool->settings_uri);
      break;
    case Action::temp_folder: {
      const auto temp = get_env("TEMP");
      // An unset TEMP and an empty value both fail here.
      if (!temp || temp->empty())
        throw RuntimeFailure("Windows nie zwrócił lokalizacji katalogu TEMP.");
      _shell_open(*temp);
      break;
    }
  }
  // Reached only after the action succeeded, since each failure above is thrown.
  Json result = Json::object();
  result["message"] = tool->message;
  return result;
}

}  // namespace velmo

#pragma once
// The Windows shell as the system tools use it: the administrator check, opening an item by
// its association, and a start through ShellExecuteExW (the consent prompt for "runas") with
// the process handle it may hand back. Texts are wide, as the shell takes them.
#include <cstdint>

namespace velmo {

using ShellHandle = void*;

// Every field of SHELLEXECUTEINFOW after cbSize, in the structure's order and with the same
// meaning. The caller fills it completely; the Windows side copies it field by field into the
// real structure (cbSize = its size), so what a fake records is exactly what the shell gets:
// a null pointer stays null and is never turned into an empty text, or the other way round.
struct ShellExecuteInfo {
  std::uint32_t mask = 0;
  void* hwnd = nullptr;
  const wchar_t* verb = nullptr;
  const wchar_t* file = nullptr;
  const wchar_t* parameters = nullptr;
  const wchar_t* directory = nullptr;
  std::int32_t show = 0;
  void* inst_app = nullptr;
  void* id_list = nullptr;
  const wchar_t* class_name = nullptr;
  void* hkey_class = nullptr;
  std::uint32_t hot_key = 0;
  void* icon_or_monitor = nullptr;
  ShellHandle process = nullptr;
};

struct ShellExecuteOutcome {
  bool ok = false;
  std::uint32_t last_error = 0;   // read right after a failed call, on the calling thread
  ShellHandle process = nullptr;  // hProcess as the shell left it
};

class Shell {
 public:
  virtual ~Shell() = default;
  // IsUserAnAdmin; false when it cannot be reached or fails in any way.
  virtual bool is_user_an_admin() = 0;
  // ShellExecuteW with no owner window; its result read as a signed number (> 32: started).
  virtual std::int64_t shell_execute(const wchar_t* verb, const wchar_t* file,
                                     const wchar_t* parameters, const wchar_t* directory,
                                     std::int32_t show) = 0;
  virtual ShellExecuteOutcome shell_execute_ex(const ShellExecuteInfo& info) = 0;
  // WaitForSingleObject; its result is the platform's and is passed back as it is.
  virtual std::uint32_t wait_for(ShellHandle process, std::uint32_t milliseconds) = 0;
  // GetExitCodeProcess into a code that starts at 0, so a failed call reads as 0.
  virtual std::uint32_t get_exit_code(ShellHandle process) = 0;
  virtual void close(ShellHandle process) = 0;
};

// The system's shell. Outside Windows there is none: the check answers false and every start
// fails with a std::system_error.
Shell& real_shell();

}  // namespace velmo

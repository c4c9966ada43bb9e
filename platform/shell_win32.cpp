#include <windows.h>
// shellapi.h needs windows.h first.
#include <shellapi.h>

#include "platform/shell.h"

namespace velmo {
namespace {

using IsUserAnAdminFn = BOOL(WINAPI*)();

// Looked up by name rather than linked, so a shell that lacks it reads as "not an
// administrator" instead of keeping the program from starting.
IsUserAnAdminFn find_is_user_an_admin() {
  HMODULE shell32 = GetModuleHandleW(L"shell32.dll");
  if (!shell32) shell32 = LoadLibraryExW(L"shell32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (!shell32) return nullptr;
  FARPROC proc = GetProcAddress(shell32, "IsUserAnAdmin");
  // Through void(*)() so the compiler accepts the change of signature.
  return reinterpret_cast<IsUserAnAdminFn>(reinterpret_cast<void (*)()>(proc));
}

class Win32Shell final : public Shell {
 public:
  bool is_user_an_admin() override {
    static const IsUserAnAdminFn fn = find_is_user_an_admin();
    return fn != nullptr && fn() != FALSE;
  }

  std::int64_t shell_execute(const wchar_t* verb, const wchar_t* file, const wchar_t* parameters,
                             const wchar_t* directory, std::int32_t show) override {
    HINSTANCE r = ShellExecuteW(nullptr, verb, file, parameters, directory, show);
    return static_cast<std::int64_t>(reinterpret_cast<INT_PTR>(r));
  }

  ShellExecuteOutcome shell_execute_ex(const ShellExecuteInfo& in) override {
    SHELLEXECUTEINFOW sei;
    sei.cbSize = sizeof(sei);
    sei.fMask = in.mask;
    sei.hwnd = static_cast<HWND>(in.hwnd);
    sei.lpVerb = in.verb;
    sei.lpFile = in.file;
    sei.lpParameters = in.parameters;
    sei.lpDirectory = in.directory;
    sei.nShow = in.show;
    sei.hInstApp = static_cast<HINSTANCE>(in.inst_app);
    sei.lpIDList = in.id_list;
    sei.lpClass = in.class_name;
    sei.hkeyClass = static_cast<HKEY>(in.hkey_class);
    sei.dwHotKey = in.hot_key;
    sei.hIcon = static_cast<HANDLE>(in.icon_or_monitor);  // the icon-or-monitor union
    sei.hProcess = static_cast<HANDLE>(in.process);
    const BOOL ok = ShellExecuteExW(&sei);
    // Read before anything else can overwrite it.
    const DWORD last_error = ok ? ERROR_SUCCESS : GetLastError();
    return {ok != FALSE, last_error, sei.hProcess};
  }

  std::uint32_t wait_for(ShellHandle process, std::uint32_t milliseconds) override {
    return WaitForSingleObject(static_cast<HANDLE>(process), milliseconds);
  }

  std::uint32_t get_exit_code(ShellHandle process) override {
    DWORD code = 0;
    GetExitCodeProcess(static_cast<HANDLE>(process), &code);
    return code;
  }

  void close(ShellHandle process) override { CloseHandle(static_cast<HANDLE>(process)); }
};

}  // namespace

Shell& real_shell() {
  static Win32Shell shell;
  return shell;
}

}  // namespace velmo

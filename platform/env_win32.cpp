/*
 * Reads environment variables through the wide Win32 calls and converts them to UTF-8. home_dir
 * tries USERPROFILE and then the known profile folder, returning an empty string if both fail.
 * temp_dir asks GetTempPathW and drops trailing separators.
 */
#include <windows.h>
#include <shlobj.h>

#include "platform/env.h"
#include "platform/text.h"

namespace velmo {

std::optional<std::string> get_env(const std::string& name) {
  const std::wstring wname = utf8_to_wide(name);
  // Clearing the error first lets a zero result be told apart: ERROR_ENVVAR_NOT_FOUND means unset,
  // and any other zero gives an empty value.
  SetLastError(ERROR_SUCCESS);
  DWORD n = GetEnvironmentVariableW(wname.c_str(), nullptr, 0);
  if (n == 0) {
    if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    return std::string();
  }
  // The first call counts the terminator, and the second returns the length without it; "abc"
  // gives 4, then 3, and the resize drops the final L'\0'.
  std::wstring buf(n, L'\0');
  n = GetEnvironmentVariableW(wname.c_str(), buf.data(), n);
  buf.resize(n);
  return wide_to_utf8(buf);
}

std::string home_dir() {
  if (auto p = get_env("USERPROFILE"); p && !p->empty()) return *p;
  PWSTR path = nullptr;
  std::string out;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Profile, 0, nullptr, &path))) out = wide_to_utf8(path);
  CoTaskMemFree(path);
  return out;
}

std::string temp_dir() {
  wchar_t buf[MAX_PATH + 2];
  DWORD n = GetTempPathW(MAX_PATH + 2, buf);
  // A result above MAX_PATH + 1 means the buffer was too small; that and a failure both give the
  // fixed system folder.
  if (n == 0 || n > MAX_PATH + 1) return "C:\\Windows\\Temp";
  std::wstring s(buf, n);
  // GetTempPathW ends with a separator; the folder is named without it.
  while (s.size() > 3 && (s.back() == L'\\' || s.back() == L'/')) s.pop_back();
  return wide_to_utf8(s);
}

}  // namespace velmo

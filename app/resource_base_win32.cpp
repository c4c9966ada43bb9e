#include <windows.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "platform/text.h"

namespace velmo {

std::string executable_folder() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) throw std::system_error(static_cast<int>(GetLastError()), std::system_category());
    if (n < buffer.size()) {
      buffer.resize(n);
      break;
    }
    buffer.resize(buffer.size() * 2);  // truncated: long path
  }
  // Started through a link, the resources still live beside the real file.
  const auto real = std::filesystem::canonical(std::filesystem::path(buffer));
  return wide_to_utf8(real.parent_path().wstring());
}

}  // namespace velmo

/*
 * Turns Windows error codes into std::system_error through a category whose messages come from
 * FormatMessageW. win32_error ties each code to the single static category that win32_category
 * returns, so error_code comparisons against that category match.
 */
#include <windows.h>

#include "platform/text.h"
#include "platform/win32_error.h"

namespace velmo {
namespace {

class Win32Category final : public std::error_category {
 public:
  const char* name() const noexcept override { return "win32"; }
  std::string message(int code) const override {
    wchar_t* buf = nullptr;
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
    std::wstring text = n ? std::wstring(buf, n) : std::wstring();
    if (buf) LocalFree(buf);
    // Strips the trailing CR, LF and spaces that system messages end with. A code the system does
    // not know leaves empty text and falls back to its number.
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) {
      text.pop_back();
    }
    if (text.empty()) return "Windows error " + std::to_string(static_cast<DWORD>(code));
    return wide_to_utf8(text);
  }
};

}  // namespace

const std::error_category& win32_category() {
  static const Win32Category category;
  return category;
}

std::system_error win32_error(unsigned long code, const std::string& prefix) {
  const std::error_code ec(static_cast<int>(code), win32_category());
  return prefix.empty() ? std::system_error(ec) : std::system_error(ec, prefix);
}

}  // namespace velmo

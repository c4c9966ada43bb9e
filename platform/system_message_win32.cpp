/*
 * Turns Windows error codes into the system's own message text and serves it through an error
 * category whose message() calls the same function.
 */
#include <windows.h>

#include "platform/system_message.h"
#include "platform/text.h"

namespace velmo {

std::string system_message(unsigned long code) {
  wchar_t* buffer = nullptr;
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text itself, hence the pointer's
  // address passed as the buffer and LocalFree below; language 0 lets the system choose.
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text = n ? std::wstring(buffer, n) : std::wstring();
  if (buffer) LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
    text.pop_back();
  // An unknown code yields "Windows error " followed by the code.
  if (text.empty()) return "Windows error " + std::to_string(code);
  return wide_to_utf8(text);
}

namespace {
class WindowsCategory : public std::error_category {
 public:
  const char* name() const noexcept override { return "windows"; }
  std::string message(int code) const override {
    // The cast back restores the 32-bit pattern, e.g. -1 becomes 4294967295.
    return system_message(static_cast<unsigned long>(code));
  }
};
}  // namespace

const std::error_category& windows_category() {
  static const WindowsCategory category;
  return category;
}

}  // namespace velmo

#include <windows.h>

#include "platform/text.h"
#include "platform/thread_name.h"

namespace velmo {

void set_current_thread_name(const char* name) {
  // Looked up at run time: older systems (and some Wine versions) lack it.
  using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
  HMODULE k = GetModuleHandleW(L"kernel32.dll");
  auto fn = k ? reinterpret_cast<SetDescription>(
                    reinterpret_cast<void*>(GetProcAddress(k, "SetThreadDescription")))
              : nullptr;
  if (fn) fn(GetCurrentThread(), utf8_to_wide(name).c_str());
}

}  // namespace velmo

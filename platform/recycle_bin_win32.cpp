#include <windows.h>
// shellapi.h needs the types of windows.h first.
#include <shellapi.h>

#include "platform/recycle_bin.h"

namespace velmo {
namespace {

class ShellRecycleBin final : public RecycleBin {
 public:
  std::int32_t empty_all() override {
    // No owner window, every drive, and SHERB_NOCONFIRMATION | SHERB_NOPROGRESSUI |
    // SHERB_NOSOUND (1 + 2 + 4).
    const HRESULT hr = SHEmptyRecycleBinW(nullptr, nullptr, 7);
    return static_cast<std::int32_t>(hr);
  }
};

}  // namespace

RecycleBin& real_recycle_bin() {
  static auto* bin = new ShellRecycleBin;
  return *bin;
}

}  // namespace velmo

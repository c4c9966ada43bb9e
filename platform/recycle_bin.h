#pragma once
// Emptying the recycle bins of all drives through the Windows shell.
#include <cstdint>

namespace velmo {

class RecycleBin {
 public:
  virtual ~RecycleBin() = default;
  // Empties every drive's bin without a dialog, progress window or sound; returns the
  // shell's result code (0 on success) as a signed 32-bit number.
  virtual std::int32_t empty_all() = 0;
};

// The machine's own recycle bin; lives until the process ends.
RecycleBin& real_recycle_bin();

}  // namespace velmo

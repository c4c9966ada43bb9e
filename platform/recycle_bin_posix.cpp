#include "core/failure.h"
#include "platform/recycle_bin.h"

namespace velmo {
namespace {

// There is no shell bin to empty here; the cleaner refuses before it gets this far.
class NoRecycleBin final : public RecycleBin {
 public:
  std::int32_t empty_all() override {
    throw RuntimeFailure("Ta funkcja jest dostępna tylko w Windows.");
  }
};

}  // namespace

RecycleBin& real_recycle_bin() {
  static auto* bin = new NoRecycleBin;
  return *bin;
}

}  // namespace velmo

/*
 * Appends one candidate. A new run starts when the folder differs from the last run's, or when
 * that run's 32-bit count is full. A new arena block starts when the current one cannot fit the
 * name and its NUL.
 */
#include "core/candidate_list.h"

#include <algorithm>
#include <cstring>

namespace velmo {

void CandidateList::add(std::string_view folder, std::string_view name) {
  if (runs_.empty() || folders_[runs_.back().folder] != folder ||
      runs_.back().count == UINT32_MAX) {
    // On a count overflow alone the same folder entry is reused, not stored again.
    if (folders_.empty() || folders_.back() != folder) folders_.emplace_back(folder);
    runs_.push_back({static_cast<std::uint32_t>(folders_.size() - 1), 0});
  }
  const size_t need = name.size() + 1;
  if (blocks_.empty() || blocks_.back().capacity - blocks_.back().used < need) {
    Block b;
    // A name longer than BLOCK_SIZE gets a block of exactly its own size.
    b.capacity = std::max(BLOCK_SIZE, need);
    b.data = std::make_unique_for_overwrite<char[]>(b.capacity);
    blocks_.push_back(std::move(b));
  }
  Block& b = blocks_.back();
  std::memcpy(b.data.get() + b.used, name.data(), name.size());
  b.data[b.used + name.size()] = '\0';
  b.used += need;
  ++runs_.back().count;
  ++count_;
}

}  // namespace velmo

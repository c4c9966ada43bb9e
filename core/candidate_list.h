#pragma once
// The files a scan selected in one category, kept compactly: a million candidates must not
// cost a heap string each. Names go into a block arena one after another (each ended by a
// NUL), and a run table says which folder the next names belong to; a folder's path is
// stored once, however many of its files are candidates. Read back only in the order added.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

class CandidateList {
 public:
  // Adds `name` as a file of the folder `folder` (the same text as the last call's folder
  // costs nothing more).
  void add(std::string_view folder, std::string_view name);
  std::uint64_t size() const { return count_; }

  // Calls fn(folder_index, folder, name) for every candidate in the order added;
  // folder_index changes exactly when the folder does.
  template <typename Fn>
  void for_each(Fn&& fn) const {
    size_t block = 0, offset = 0;
    for (size_t r = 0; r < runs_.size(); ++r) {
      const std::string& folder = folders_[runs_[r].folder];
      for (std::uint32_t k = 0; k < runs_[r].count; ++k) {
        if (offset >= blocks_[block].used) {
          ++block;
          offset = 0;
        }
        const char* p = blocks_[block].data.get() + offset;
        const std::string_view name(p);
        offset += name.size() + 1;
        fn(runs_[r].folder, folder, name);
      }
    }
  }

 private:
  struct Block {
    std::unique_ptr<char[]> data;
    size_t used = 0;
    size_t capacity = 0;
  };
  struct Run {
    std::uint32_t folder;
    std::uint32_t count;
  };
  static constexpr size_t BLOCK_SIZE = 256 * 1024;

  std::vector<Block> blocks_;
  std::vector<std::string> folders_;
  std::vector<Run> runs_;
  std::uint64_t count_ = 0;
};

}  // namespace velmo

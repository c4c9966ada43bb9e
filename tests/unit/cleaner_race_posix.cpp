// A clean while another thread keeps swapping sub-folders for links to a folder outside the
// category: the walk must never delete anything outside.
#include <unistd.h>

#include <atomic>

#include "tests/unit/cleaner_fixture.h"

namespace velmo {
namespace {

constexpr int ROUNDS = 200;
constexpr int SENTINELS = 40;

void build_tree(const fs::path& root) {
  fs::path level = root;
  for (int depth = 0; depth < 6; ++depth) {
    level /= "d" + std::to_string(depth);
    for (int f = 0; f < 8; ++f) write_file(level / ("f" + std::to_string(f)), 1);
    for (int f = 0; f < 8; ++f) write_file(level / "swap" / ("g" + std::to_string(f)), 1);
    write_file(level / "swap/inner/h", 1);
  }
}

int count_files(const fs::path& dir) {
  int n = 0;
  for (const auto& e : fs::recursive_directory_iterator(dir)) n += e.is_regular_file();
  return n;
}

TEST_F(CleanerTest, SwappingSubFoldersForLinksNeverLeadsOutside) {
  const fs::path sentinels = outside() / "sentinels";
  for (int i = 0; i < SENTINELS; ++i) {
    write_file(sentinels / ("s" + std::to_string(i)), 1);
    write_file(sentinels / "nested" / ("s" + std::to_string(i)), 1);
  }
  const int expected = count_files(sentinels);
  auto c = make();
  const fs::path root = temp();

  for (int round = 0; round < ROUNDS; ++round) {
    build_tree(root);
    // The swap points, one per level, deepest last.
    std::vector<fs::path> swaps;
    fs::path level = root;
    for (int depth = 0; depth < 6; ++depth) {
      level /= "d" + std::to_string(depth);
      swaps.push_back(level / "swap");
    }
    std::atomic<bool> stop{false};
    std::thread swapper([&] {
      // Plain system calls: errors (the cleaner removed a folder meanwhile) are expected.
      for (size_t k = 0; !stop.load(); ++k) {
        const fs::path& s = swaps[k % swaps.size()];
        const std::string real = s.string() + ".real";
        if (::rename(s.c_str(), real.c_str()) == 0) {
          (void)::symlink(sentinels.c_str(), s.c_str());
          std::this_thread::yield();
          (void)::unlink(s.c_str());
          (void)::rename(real.c_str(), s.c_str());
        }
      }
    });
    const Json report = c->clean(Json::parse(R"(["user_temp"])"));
    stop = true;
    swapper.join();
    ASSERT_EQ(count_files(sentinels), expected) << "round " << round;
    ASSERT_GT(report["deleted_files"].get<int>(), 0);
    for (const auto& e : fs::directory_iterator(root)) fs::remove_all(e.path());
  }
}

}  // namespace
}  // namespace velmo

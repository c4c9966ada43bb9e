/*
 * Checks the cleaner target table that the fixture's make() builds. The table should have six rows
 * in a fixed order, with paths derived from the local application-data folder and the Windows
 * folder. Other tests cover the fallbacks used when the environment leaves those folders unset or
 * empty, and how browser cache folders are gathered from profile folders under Edge and Chrome
 * user data. Each test sets variables, scratch folders or the fake file system's unreadable set
 * before calling make().
 */
#include <algorithm>

#include "platform/text.h"

#include "tests/unit/cleaner_fixture.h"

namespace velmo {
namespace {

TEST_F(CleanerTest, TableHasSixRowsInOrderBelowTheBaseFolders) {
  auto c = make();
  // ASSERT rather than EXPECT, so that the indexed reads below never run past a shorter table.
  ASSERT_EQ(c->targets.size(), 6u);
  const char* ids[] = {"user_temp",  "windows_temp", "crash_dumps",
                       "thumbnails", "edge_cache",   "chrome_cache"};
  // Every row, not only the first, is expected to carry the risk level "safe".
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(c->targets[i].first, ids[i]);
    EXPECT_EQ(c->targets[i].second.risk, "safe");
  }
  // The path expectations below are built from these same two bases, so a wrong base shows up here
  // first.
  EXPECT_EQ(c->local, local().string());
  EXPECT_EQ(c->win, env_.dir("windows"));
  using V = std::vector<std::string>;
  EXPECT_EQ(c->targets[0].second.paths, V{temp().string()});
  EXPECT_EQ(c->targets[1].second.paths, V{join_path(env_.dir("windows"), "Temp")});
  EXPECT_EQ(c->targets[2].second.paths, V{join_path(local().string(), "CrashDumps")});
  EXPECT_EQ(c->targets[3].second.paths,
            V{join_path(local().string(), "Microsoft/Windows/Explorer")});
  // Both browser rows stay empty here because this test creates no profile folders under either
  // user-data folder.
  EXPECT_TRUE(c->targets[4].second.paths.empty());
  EXPECT_TRUE(c->targets[5].second.paths.empty());
  // Patterns are compared as whole lists, so their order matters as well as their content.
  EXPECT_EQ(c->targets[2].second.patterns, (V{"*.dmp", "*.mdmp"}));
  EXPECT_EQ(c->targets[3].second.patterns, (V{"thumbcache_*.db", "iconcache_*.db"}));
  EXPECT_EQ(c->targets[1].second.description,
            "Pliki z Windows\\Temp. Część może wymagać uprawnień administratora.");
  EXPECT_EQ(c->targets[3].second.name, "Pamięć miniatur");
}

TEST_F(CleanerTest, BaseFoldersFallBackWhenUnsetOrEmpty) {
  // Runs the same expectations twice: once with both variables removed and once with both set to
  // empty text. Both cases must give the same fallback.
  for (const bool empty : {false, true}) {
    if (empty) {
      ScratchEnv::set("LOCALAPPDATA", "");
      ScratchEnv::set("WINDIR", "");
    } else {
      ScratchEnv::unset("LOCALAPPDATA");
      ScratchEnv::unset("WINDIR");
    }
    auto c = make();
    // With no usable variable, the local folder becomes the home folder joined with AppData/Local.
    const std::string home_local = join_path(env_.dir("home"), "AppData/Local");
    // Streaming the flag labels a failure with 0 or 1, telling which pass broke.
    EXPECT_EQ(c->local, home_local) << empty;
    // The Windows fallback is the fixed C: drive path and does not come from the scratch
    // environment.
    EXPECT_EQ(c->win, join_path("C:", "Windows"));
    EXPECT_EQ(c->targets[1].second.paths,
              std::vector<std::string>{join_path("C:", "Windows/Temp")});
    // The crash-dump row follows the fallback local folder, so rows are derived from the resolved
    // base.
    EXPECT_EQ(c->targets[2].second.paths[0], join_path(home_local, "CrashDumps"));
  }
}

TEST_F(CleanerTest, BrowserProfilesAreFoundByExactName) {
  const fs::path edge = local() / "Microsoft/Edge/User Data";
  // Default: Cache and GPUCache, no Code Cache.
  fs::create_directories(edge / "Default/Cache");
  fs::create_directories(edge / "Default/GPUCache");
  // Profile 1 and Profile 12 count; a file named Cache is taken as it stands.
  fs::create_directories(edge / "Profile 1/Code Cache");
  write_file(edge / "Profile 12/Cache");
  // None of these is a profile folder.
  // (Names that differ from a real profile only in case cannot stand beside it on Windows.)
  for (const char* name : {"Profile", "profile 3", "Guest Profile", "System Profile", "default 1"})
    fs::create_directories(edge / name / "Cache");
  const fs::path chrome = local() / "Google/Chrome/User Data";
  write_file(chrome / "Default");  // a file, not a folder
  // Chrome's Default is a file, so Profile 2 is the only Chrome profile, and the Chrome row later
  // expects that single path.
  fs::create_directories(chrome / "Profile 2/GPUCache");

  auto c = make();
  const auto& found = c->targets[4].second.paths;
  // A sorted copy is compared because the test fixes order only within one profile, not across
  // profiles.
  std::vector<std::string> sorted = found;
  std::sort(sorted.begin(), sorted.end());
  // The Edge root is built from c->local and the native separator, so the expected strings match
  // the paths the cleaner reports.
  const std::string e = c->local + NATIVE_SEP + join_path("Microsoft", "Edge/User Data");
  auto in_edge = [&](const char* rel) { return join_path(e, rel); };
  std::vector<std::string> expected{in_edge("Default/Cache"), in_edge("Default/GPUCache"),
                                    in_edge("Profile 1/Code Cache"), in_edge("Profile 12/Cache")};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(sorted, expected);
  // One profile's folders stand together, in the order Cache, Code Cache, GPUCache.
  const auto cache = std::find(found.begin(), found.end(), in_edge("Default/Cache"));
  ASSERT_NE(cache, found.end());
  // Guards the dereference of cache + 1 below, which would be invalid if Cache were the last
  // entry.
  ASSERT_NE(cache + 1, found.end());
  EXPECT_EQ(*(cache + 1), in_edge("Default/GPUCache"));
  EXPECT_EQ(
      c->targets[5].second.paths,
      std::vector<std::string>{join_path(c->local, "Google/Chrome/User Data/Profile 2/GPUCache")});
}

TEST_F(CleanerTest, UnreadableBrowserDataGivesNoPaths) {
  const fs::path edge = local() / "Microsoft/Edge/User Data";
  fs::create_directories(edge / "Default/Cache");
  // Marks the User Data root itself unreadable, so listing fails before any profile is seen. The
  // row must then be empty while the table still has all six rows.
  fs_.unreadable_folders.insert(join_path(local().string(), "Microsoft/Edge/User Data"));
  auto c = make();
  EXPECT_TRUE(c->targets[4].second.paths.empty());
  EXPECT_EQ(c->targets.size(), 6u);
}

}  // namespace
}  // namespace velmo

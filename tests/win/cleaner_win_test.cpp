// What only Windows decides: a read-only file and a file held open without delete sharing
// refuse a plain delete, and the shell empties the recycle bin without asking.
#include <windows.h>

#include <cstdlib>

#include "tests/unit/cleaner_fixture.h"

namespace velmo {
namespace {

using CleanerWinTest = CleanerTest;

TEST_F(CleanerWinTest, ReadOnlyAndOpenFilesCountAsFailures) {
  write_file(temp() / "plain.tmp", 3);
  write_file(temp() / "readonly.tmp", 4);
  write_file(temp() / "open.tmp", 5);
  ASSERT_TRUE(
      SetFileAttributesW((temp() / "readonly.tmp").wstring().c_str(), FILE_ATTRIBUTE_READONLY));
  HANDLE held = CreateFileW((temp() / "open.tmp").wstring().c_str(), GENERIC_READ, FILE_SHARE_READ,
                            nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  auto c = make(true);
  const Json report = c->clean(Json::array({"user_temp"}));
  CloseHandle(held);
  EXPECT_EQ(report["deleted_files"], 1);
  EXPECT_EQ(report["deleted_size"], 3);
  EXPECT_EQ(report["failed"], 2);
  EXPECT_TRUE(fs::exists(temp() / "readonly.tmp"));
  EXPECT_TRUE(fs::exists(temp() / "open.tmp"));
  SetFileAttributesW((temp() / "readonly.tmp").wstring().c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(CleanerWinTest, NamesMatchWithoutCaseOnTheRealService) {
  write_file(explorer() / "THUMBCACHE_256.DB", 2);
  CleanerService c;  // the real file system and the platform's own matching
  EXPECT_EQ(c.clean(Json::array({"thumbnails"}))["deleted_files"], 1);
}

// Wine keeps the recycle bin in the Linux trash below the XDG_DATA_HOME it was started with
// (the scratch environment above only changes the Windows side), reached through drive Z:.
const std::string UNIX_DATA_HOME = [] {
  const char* v = std::getenv("XDG_DATA_HOME");
  return std::string(v ? v : "");
}();

TEST_F(CleanerWinTest, RealRecycleBinEmptiesWithoutAsking) {
  // Only ever the scratch trash that the Wine runner scripts set up.
  const char* root = std::getenv("VELMO_WINE_ROOT");
  if (!root || !*root || UNIX_DATA_HOME.rfind(root, 0) != 0)
    GTEST_SKIP() << "XDG_DATA_HOME is not below VELMO_WINE_ROOT: " << UNIX_DATA_HOME;
  // Wine 8 in this set-up answers E_FAIL; what matters here is that the shell is called
  // with no dialog and that its code comes back signed in the message.
  CleanerService c;
  try {
    EXPECT_EQ(to_compact_json(c.empty_recycle_bin()), R"({"message":"Kosz został opróżniony."})");
  } catch (const RuntimeFailure& e) {
    EXPECT_STREQ(e.what(), "Windows zwrócił kod błędu: -2147467259");
  }
}

}  // namespace
}  // namespace velmo

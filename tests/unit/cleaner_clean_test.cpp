/*
 * Tests CleanerService::clean and empty_recycle_bin against the fixture's scratch folders and its
 * faulty file system. Each test writes files into category folders and may mark paths in fs_ as
 * undeletable, unreadable or unremovable. It then calls clean with a JSON array of category ids
 * and checks the report's totals and per-category details against what is left on disk. The
 * recycle bin test switches between the Linux and Windows forms of the service. It sets the fake
 * bin's result code before each call and checks the failure message.
 */
#include "platform/text.h"
#include "tests/unit/cleaner_fixture.h"

namespace velmo {
namespace {

using CleanTest = CleanerTest;

// Builds the JSON array of category ids that clean takes as its argument.
Json ids(std::initializer_list<const char*> list) {
  Json a = Json::array();
  for (const char* id : list) a.push_back(id);
  return a;
}

TEST_F(CleanTest, EmptyListGivesZeroReport) {
  auto c = make();
  // No ids means no categories, so every total is zero and details is empty.
  EXPECT_EQ(to_compact_json(c->clean(Json::array())),
            R"({"deleted_size":0,"deleted_files":0,"failed":0,"details":[]})");
}

TEST_F(CleanTest, NonArrayArgumentIsRefused) {
  auto c = make();
  // Only a JSON array is accepted; a string, an object, a number or a boolean throws
  // InvalidValueFailure.
  for (const char* bad : {R"("user_temp")", R"({"user_temp":1})", "5", "true"})
    EXPECT_THROW(c->clean(Json::parse(bad)), InvalidValueFailure) << bad;
}

TEST_F(CleanTest, UnknownIdsAreDroppedAndRepeatedIdsCleanedTwice) {
  write_file(crash_dumps() / "a.dmp", 10);
  write_file(crash_dumps() / "sub/b.mdmp", 20);
  write_file(crash_dumps() / "sub/notes.txt", 5);
  write_file(temp() / "untouched", 1);
  auto c = make();
  // The unknown name, the number and the null are dropped. Each of the two crash_dumps entries
  // produces its own detail, and the second finds nothing left. Totals are 10 + 20 = 30 bytes in 2
  // files.
  const Json report = c->clean(Json::parse(R"(["crash_dumps", "nope", 7, null, "crash_dumps"])"));
  EXPECT_EQ(
      to_compact_json(report),
      R"({"deleted_size":30,"deleted_files":2,"failed":0,"details":[)"
      R"({"id":"crash_dumps","name":"Zrzuty awarii","deleted_size":30,"deleted_files":2,"failed":0},)"
      R"({"id":"crash_dumps","name":"Zrzuty awarii","deleted_size":0,"deleted_files":0,"failed":0}]})");
  EXPECT_TRUE(
      fs::exists(crash_dumps() / "sub/notes.txt"));  // not selected, so the sub-folder stays
  EXPECT_TRUE(fs::exists(temp() / "untouched"));
}

TEST_F(CleanTest, EmptiedSubFoldersGoWhileTheCategoryFolderStays) {
  write_file(temp() / "a", 1);
  write_file(temp() / "x/y/z/deep", 2);
  fs::create_directories(temp() / "empty/nest");
  fs::create_directories(explorer() / "empty-sub");
  write_file(explorer() / "THUMBCACHE_1.DB", 3);
  write_file(explorer() / "thumbcache_2.db", 4);
  write_file(explorer() / "keep.txt", 5);
  auto c = make();
  const Json report = c->clean(ids({"user_temp", "thumbnails"}));
  // Expected counts: a (1) and deep (2) from temp plus thumbcache_2.db (4) from Explorer, giving 3
  // files and 7 bytes.
  EXPECT_EQ(report["deleted_files"], 3);
  EXPECT_EQ(report["deleted_size"], 7);
  // The category folder itself stays; only its contents and emptied sub-folders go.
  EXPECT_TRUE(fs::is_directory(temp()));
  EXPECT_TRUE(fs::is_empty(temp()));
  // Narrow patterns still let empty sub-folders go; on Linux case counts.
  EXPECT_FALSE(fs::exists(explorer() / "empty-sub"));
  EXPECT_TRUE(fs::exists(explorer() / "THUMBCACHE_1.DB"));
  EXPECT_TRUE(fs::exists(explorer() / "keep.txt"));
}

TEST_F(CleanTest, OnWindowsNamesMatchWithoutCase) {
  write_file(crash_dumps() / "crash.DMP", 3);
  auto c = make(/*is_windows=*/true);
  // With is_windows set, crash.DMP matches the dump pattern despite its upper-case extension.
  EXPECT_EQ(c->clean(ids({"crash_dumps"}))["deleted_files"], 1);
}

TEST_F(CleanTest, FailuresAreCountedAndUnreadableFoldersCountNowhere) {
  write_file(temp() / "stuck", 100);
  write_file(temp() / "gone", 7);
  write_file(temp() / "locked/inside", 9);
  write_file(temp() / "pinned/kept", 9);
  fs_.undeletable_files.insert(child_path(temp().string(), "stuck"));
  fs_.unreadable_folders.insert(child_path(temp().string(), "locked"));
  fs::create_directories(temp() / "cannot-remove");
  fs_.unremovable_folders.insert(child_path(temp().string(), "cannot-remove"));
  fs_.undeletable_files.insert(child_path(child_path(temp().string(), "pinned"), "kept"));
  auto c = make();
  const Json report = c->clean(ids({"user_temp"}));
  // Only gone (7 bytes) is deleted. The failed count of 2 matches the two undeletable files, stuck
  // and pinned/kept. The locked folder and the unremovable empty folder add to no count.
  EXPECT_EQ(report["deleted_files"], 1);
  EXPECT_EQ(report["deleted_size"], 7);
  EXPECT_EQ(report["failed"], 2);
  EXPECT_EQ(report["details"][0]["failed"], 2);
  EXPECT_TRUE(fs::exists(temp() / "stuck"));
  EXPECT_TRUE(fs::exists(temp() / "locked/inside"));
  EXPECT_TRUE(fs::exists(temp() / "pinned/kept"));
  EXPECT_TRUE(fs::exists(temp() / "cannot-remove"));
}

TEST_F(CleanTest, CategoryPathThatIsAFileContributesZeros) {
  write_file(local() / "CrashDumps", 8);
  auto c = make();
  EXPECT_EQ(c->clean(ids({"crash_dumps"}))["deleted_files"], 0);
  EXPECT_TRUE(fs::exists(local() / "CrashDumps"));
}

TEST_F(CleanTest, TemporaryFolderEqualToWindowsTempIsEmptiedByTheFirstPass) {
  for (const char* v : {"TMPDIR", "TEMP", "TMP"}) ScratchEnv::set(v, windows_temp().string());
  write_file(windows_temp() / "a", 3);
  write_file(windows_temp() / "stuck", 4);
  fs_.undeletable_files.insert(child_path(windows_temp().string(), "stuck"));
  auto c = make();
  const Json report = c->clean(ids({"user_temp", "windows_temp"}));
  // The user temp pass deletes a and fails on stuck; the windows_temp pass then finds only stuck
  // and fails on it again.
  EXPECT_EQ(report["details"][0]["deleted_files"], 1);
  EXPECT_EQ(report["details"][0]["failed"], 1);
  EXPECT_EQ(report["details"][1]["deleted_files"], 0);
  EXPECT_EQ(report["details"][1]["failed"], 1);
}

TEST_F(CleanTest, RecycleBinOnlyOnWindowsAndCodesAreSigned) {
  auto linux_cleaner = make(false);
  try {
    linux_cleaner->empty_recycle_bin();
    ADD_FAILURE() << "expected a failure";
  } catch (const RuntimeFailure& e) {
    EXPECT_STREQ(e.what(), "Ta funkcja jest dostępna tylko w Windows.");
  }
  // The Linux form throws before it ever calls the recycle bin.
  EXPECT_EQ(bin_.calls, 0);

  auto windows_cleaner = make(true);
  EXPECT_EQ(to_compact_json(windows_cleaner->empty_recycle_bin()),
            R"({"message":"Kosz został opróżniony."})");
  // A code with the top bit set is read as a negative int32, so the message shows -2147467259,
  // while a positive code shows as it is.
  const struct {
    std::int32_t code;
    const char* message;
  } failures[] = {
      {static_cast<std::int32_t>(0x80004005u), "Windows zwrócił kod błędu: -2147467259"},
      {1, "Windows zwrócił kod błędu: 1"}};
  for (const auto& f : failures) {
    bin_.result = f.code;
    try {
      windows_cleaner->empty_recycle_bin();
      ADD_FAILURE() << f.code;
    } catch (const RuntimeFailure& e) {
      EXPECT_STREQ(e.what(), f.message);
    }
  }
  // One successful call plus the two failing ones.
  EXPECT_EQ(bin_.calls, 3);
}

}  // namespace
}  // namespace velmo

// Links, pipes and the like, which only a POSIX system lets a test make: a link to a file is
// never a candidate nor deleted, a link to a folder is neither entered nor removed, and a
// category folder that is itself a link is worked through.
#include <sys/stat.h>

#include "platform/text.h"
#include "tests/unit/cleaner_fixture.h"

namespace velmo {
namespace {

class LinkTest : public CleanerTest {
 protected:
  // Looks up one category's entry in the results array by id; when no id matches it returns a
  // reference to a static null Json.
  static const Json& result(const Json& results, const char* id) {
    for (const auto& r : results)
      if (r["id"] == id) return r;
    static const Json none;
    return none;
  }
  // Attaches the step recorder, starts a background scan and waits for its final snapshot.
  Json run_background(CleanerService& c) {
    c.set_scan_observer(rec_.observer());
    c.start_scan();
    return wait_done(c);
  }
  static Json ids(const char* id) { return Json::array({id}); }
  StepRecorder rec_;
};

TEST_F(LinkTest, LinksAreNeverCandidatesNorEnteredButACategoryLinkIsScannedThrough) {
  write_file(outside() / "target.txt", 100);
  write_file(outside() / "dir/inner.txt", 100);
  write_file(outside() / "dumps/through.dmp", 9);
  write_file(temp() / "real.txt", 1);
  fs::create_symlink(outside() / "target.txt", temp() / "file-link.txt");
  fs::create_directory_symlink(outside() / "dir", temp() / "dir-link");
  fs::create_symlink(outside() / "missing", temp() / "dangling");
  // A named pipe in the temp folder must not be counted.
  ASSERT_EQ(::mkfifo((temp() / "pipe").c_str(), 0600), 0);  // belongs to some program
  fs::create_directories(local());
  fs::create_directory_symlink(outside() / "dumps", local() / "CrashDumps");
  auto c = make();
  const Json last = run_background(*c);
  // Of the temp entries only real.txt counts: the file link, the folder link, the dangling link
  // and the pipe are all skipped.
  EXPECT_EQ(result(last["results"], "user_temp")["files"], 1);
  EXPECT_EQ(result(last["results"], "user_temp")["size"], 1);
  // The CrashDumps category folder is itself a link, and the dump behind it is counted.
  EXPECT_EQ(result(last["results"], "crash_dumps")["files"], 1);
  EXPECT_EQ(result(last["results"], "crash_dumps")["size"], 9);
  // No reported path ever lies inside the linked folder, so the scan never entered it.
  for (const auto& s : rec_.steps())
    EXPECT_EQ(s.current_path.find("dir-link" + std::string(1, NATIVE_SEP)), std::string::npos);
}

TEST_F(LinkTest, LinksAreNeverDeletedEnteredOrRemoved) {
  write_file(outside() / "target.dmp", 5);
  write_file(outside() / "dir/inner.dmp", 5);
  fs::create_directories(outside() / "empty");
  write_file(crash_dumps() / "real.dmp", 1);
  fs::create_symlink(outside() / "target.dmp", crash_dumps() / "file-link.dmp");
  fs::create_directory_symlink(outside() / "dir", crash_dumps() / "dir-link");
  fs::create_directory_symlink(outside() / "empty", crash_dumps() / "empty-link");
  ASSERT_EQ(::mkfifo((crash_dumps() / "pipe.dmp").c_str(), 0600), 0);
  auto c = make();
  const Json report = c->clean(ids("crash_dumps"));
  // Only real.dmp is deleted, and the skipped links and pipe are not counted as failures.
  EXPECT_EQ(report["deleted_files"], 1);
  EXPECT_EQ(report["failed"], 0);
  EXPECT_TRUE(fs::is_symlink(crash_dumps() / "file-link.dmp"));
  EXPECT_TRUE(fs::is_symlink(crash_dumps() / "dir-link"));
  EXPECT_TRUE(fs::is_symlink(crash_dumps() / "empty-link"));
  EXPECT_TRUE(fs::exists(crash_dumps() / "pipe.dmp"));
  // Link targets outside the category are untouched, including the empty folder behind empty-link.
  EXPECT_TRUE(fs::exists(outside() / "target.dmp"));
  EXPECT_TRUE(fs::exists(outside() / "dir/inner.dmp"));
  EXPECT_TRUE(fs::exists(outside() / "empty"));
}

TEST_F(LinkTest, CategoryFolderThatIsALinkIsCleanedThroughButStays) {
  write_file(outside() / "dumps/a.dmp", 4);
  write_file(outside() / "dumps/sub/b.dmp", 4);
  fs::create_directory_symlink(outside() / "dumps", local() / "CrashDumps");
  auto c = make();
  // Both dumps behind the linked category folder are deleted, the emptied sub-folder goes, and the
  // link itself stays.
  EXPECT_EQ(c->clean(ids("crash_dumps"))["deleted_files"], 2);
  EXPECT_TRUE(fs::is_symlink(local() / "CrashDumps"));
  EXPECT_TRUE(fs::is_empty(outside() / "dumps"));
}

}  // namespace
}  // namespace velmo

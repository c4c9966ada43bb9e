/*
 * Tests the cleaner's scan, both the background scan started by start_scan and polled through
 * get_scan_status and the synchronous scan. A StepRecorder attached as the scan observer captures
 * the record after each update. Tests use it to check the progress values of the discovery phase,
 * the end-of-job updates and the measuring phase, along with the final snapshot's counts and
 * per-category results. Faults come from the fixture's file system: unreadable folders,
 * unmeasurable files, and an on_status hook that throws or holds the scan until a Gate opens.
 */
#include "platform/text.h"
#include "tests/unit/cleaner_fixture.h"

namespace velmo {
namespace {

using Strings = std::vector<std::string>;
// Phase names as the scan writes them; progress_of filters the recorded steps by these.
constexpr const char* DISCOVERY = "Wyszukiwanie plików";
constexpr const char* MEASURING = "Analiza znalezionych plików";

class ScanTest : public CleanerTest {
 protected:
  // Runs one background scan with the recorder attached and returns its last snapshot.
  Json run_background(CleanerService& c) {
    c.set_scan_observer(rec_.observer());
    c.start_scan();
    return wait_done(c);
  }
  // Finds one category's result by id, or returns a static null Json when none matches.
  static const Json& result(const Json& results, const char* id) {
    for (const auto& r : results)
      if (r["id"] == id) return r;
    static const Json none;
    return none;
  }
  StepRecorder rec_;
};

TEST_F(ScanTest, StatusBeforeAnyScanIsTheInitialRecord) {
  auto c = make();
  // A fresh service reports the initial record: nothing running or done, zero progress and empty
  // results.
  EXPECT_EQ(to_compact_json(c->get_scan_status()),
            R"({"running":false,"done":false,"error":"","phase":"Oczekiwanie","progress":0,)"
            R"("current_path":"","current_category":"","files_found":0,"files_scanned":0,)"
            R"("results":[]})");
}

TEST_F(ScanTest, FourJobsGiveTheWorkedProgressValues) {
  write_file(temp() / "a.txt", 3);
  write_file(windows_temp() / "b.txt", 5);
  write_file(crash_dumps() / "c.dmp", 7);
  write_file(crash_dumps() / "notes.txt", 11);
  write_file(explorer() / "thumbcache_32.db", 13);
  auto c = make();
  const Json last = run_background(*c);

  const auto steps = rec_.steps();
  ASSERT_FALSE(steps.empty());
  EXPECT_EQ(steps.front().phase, "Przygotowanie skanowania");
  EXPECT_EQ(steps.front().progress.dump(), "0");
  // Four jobs share the first 40 percent, 10 each. Discovery updates start at 0, 10, 20 and 30,
  // and each job's end-of-job update moves on by 10.
  EXPECT_EQ(rec_.progress_of(DISCOVERY), (Strings{"0.0", "10.0", "20.0", "30.0"}));
  EXPECT_EQ(rec_.job_ends(), (Strings{"10.0", "20.0", "30.0", "40.0"}));
  // Four candidates share the remaining 60 percent, 15 each, giving 55, 70 and 85. The last step
  // is held at 99.8 instead of 100 until the scan completes.
  EXPECT_EQ(rec_.progress_of(MEASURING), (Strings{"55.0", "70.0", "85.0", "99.8"}));

  EXPECT_EQ(last["phase"], "Skanowanie zakończone");
  EXPECT_EQ(last["progress"].dump(), "100");
  EXPECT_EQ(last["current_category"], "Gotowe");
  EXPECT_EQ(last["current_path"], "");
  EXPECT_EQ(last["error"], "");
  // notes.txt does not match the dump pattern, so four of the five files are found.
  EXPECT_EQ(last["files_found"], 4);
  EXPECT_EQ(last["files_scanned"], 4);
  ASSERT_EQ(last["results"].size(), 6u);
  EXPECT_EQ(to_compact_json(last["results"][2]),
            R"({"id":"crash_dumps","name":"Zrzuty awarii","description":"Lokalne pliki )"
            R"(CrashDumps utworzone po awariach aplikacji.","size":7,"files":1,"risk":"safe"})");
  // Sizes in results order: user temp, Windows temp, crash dumps and thumbnails, then two
  // categories with nothing found.
  const int sizes[] = {3, 5, 7, 13, 0, 0};
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(last["results"][i]["size"], sizes[i]) << i;
}

TEST_F(ScanTest, FolderUpdatesAreThrottledButTheFirstFolderAlwaysReports) {
  // 300 empty sub-folders produce many folder updates for the throttle to thin out.
  for (int d = 0; d < 300; ++d) fs::create_directories(temp() / ("d" + std::to_string(d)));
  auto c = make();
  c->set_scan_observer(rec_.observer());
  const auto start = std::chrono::steady_clock::now();
  c->scan();
  const auto elapsed = std::chrono::steady_clock::now() - start;
  size_t at_root = 0, below_root = 0;
  for (const auto& s : rec_.steps()) {
    if (!s.named_phase || s.phase != DISCOVERY) continue;  // U1 and U2 only
    if (s.current_path == temp().string())
      ++at_root;  // the first job's start, then its folder
    else if (s.current_path.rfind(temp().string(), 0) == 0)
      ++below_root;
  }
  // Exactly two updates name the root itself: the job's start and its first folder update, which
  // is never throttled.
  EXPECT_EQ(at_root, 2u);
  // At most one folder update per 0.04 s over the whole scan (the first one was at the root).
  EXPECT_LE(below_root, static_cast<size_t>(elapsed / std::chrono::milliseconds(40)));
}

TEST_F(ScanTest, SevenJobsAndThreeCandidates) {
  const fs::path profile = local() / "Microsoft/Edge/User Data/Default";
  for (const char* cache : {"Cache", "Code Cache", "GPUCache"})
    fs::create_directories(profile / cache);
  write_file(temp() / "a", 1);
  write_file(profile / "Cache/f_000001", 2);
  write_file(profile / "GPUCache/data_0", 4);
  auto c = make();
  // With all three browser cache folders present, this category has three paths, and the scan runs
  // seven jobs.
  ASSERT_EQ(c->targets[4].second.paths.size(), 3u);
  const Json last = run_background(*c);
  // 40 / 7 = 5.714 per job, shown to one decimal: 0, 5.7, 11.4 and so on.
  EXPECT_EQ(rec_.progress_of(DISCOVERY),
            (Strings{"0.0", "5.7", "11.4", "17.1", "22.9", "28.6", "34.3"}));
  ASSERT_EQ(rec_.job_ends().size(), 4u);  // no Windows Temp, crash dumps or Explorer folder
  EXPECT_EQ(rec_.job_ends().back(), "40.0");
  // Three candidates share 60 percent, 20 each: 60, 80, and 100 held at 99.8.
  EXPECT_EQ(rec_.progress_of(MEASURING), (Strings{"60.0", "80.0", "99.8"}));
  // Cache (2) and GPUCache (4) give 6 bytes in 2 files; Code Cache is empty.
  EXPECT_EQ(result(last["results"], "edge_cache")["size"], 6);
  EXPECT_EQ(result(last["results"], "edge_cache")["files"], 2);
}

TEST_F(ScanTest, OneCandidateJumpsTo99Point8) {
  write_file(temp() / "only", 1);
  auto c = make();
  const Json last = run_background(*c);
  // With one candidate the only measuring step is already the last, so it shows 99.8 at once.
  EXPECT_EQ(rec_.progress_of(MEASURING), Strings{"99.8"});
  const auto steps = rec_.steps();
  EXPECT_EQ(steps.back().progress.dump(), "100");
  EXPECT_EQ(last["files_scanned"], 1);
}

TEST_F(ScanTest, NothingFoundGoesTo96ThenTo100) {
  write_file(crash_dumps() / "readme.txt");  // not selected
  auto c = make();
  const Json last = run_background(*c);
  const auto steps = rec_.steps();
  ASSERT_GE(steps.size(), 2u);
  // The step just before the final one is the nothing-found update.
  const Step& u4 = steps[steps.size() - 2];
  EXPECT_EQ(u4.phase, MEASURING);
  // With no candidates the measuring phase goes straight to 96.
  EXPECT_EQ(u4.progress.dump(), "96");
  EXPECT_EQ(u4.current_path, "Brak plików spełniających kryteria");
  EXPECT_EQ(u4.current_category, "Pamięć miniatur");  // left from the last job
  EXPECT_EQ(u4.files_found, 0u);
  EXPECT_EQ(u4.files_scanned, 0u);
  EXPECT_EQ(last["progress"].dump(), "100");
  ASSERT_EQ(last["results"].size(), 6u);
  for (const auto& r : last["results"]) {
    EXPECT_EQ(r["size"], 0);
    EXPECT_EQ(r["files"], 0);
  }
}

TEST_F(ScanTest, MissingLastFolderHoldsProgressAt30) {
  write_file(temp() / "a", 1);
  write_file(windows_temp() / "b", 1);
  write_file(crash_dumps() / "c.dmp", 1);
  // No Explorer folder.
  auto c = make();
  run_background(*c);
  // The missing Explorer folder gives no end-of-job update, so progress stops at 30 instead of
  // reaching 40.
  EXPECT_EQ(rec_.job_ends(), (Strings{"10.0", "20.0", "30.0"}));
  const auto steps = rec_.steps();
  size_t first_measure = 0;
  while (first_measure < steps.size() && steps[first_measure].phase != MEASURING) ++first_measure;
  ASSERT_LT(first_measure, steps.size());
  // The last update before measuring names the missing folder's path and keeps the 30.
  const Step& before = steps[first_measure - 1];
  EXPECT_EQ(before.progress.dump(), "30.0");
  EXPECT_EQ(before.current_path, c->targets[3].second.paths[0]);
}

TEST_F(ScanTest, CandidateDeletedBetweenThePhasesCountsFoundButNotInTotals) {
  write_file(crash_dumps() / "a.dmp", 5);
  write_file(crash_dumps() / "b.dmp", 6);
  fs::create_directories(explorer());
  auto c = make();
  StepRecorder rec;
  auto record = rec.observer();
  c->set_scan_observer([&](const ScanUpdate& u, const ScanState& s) {
    record(u, s);
    // Deletes b.dmp at the end-of-job update at 40, after discovery found it and before it is
    // measured.
    if (!u.phase && s.progress == Progress::computed(40)) fs::remove(crash_dumps() / "b.dmp");
  });
  const Json results = c->scan();
  const Json status = c->get_scan_status();
  // Both files count as found and scanned, but only a.dmp (5 bytes) reaches the totals.
  EXPECT_EQ(status["files_found"], 2);
  EXPECT_EQ(status["files_scanned"], 2);
  EXPECT_EQ(result(results, "crash_dumps")["files"], 1);
  EXPECT_EQ(result(results, "crash_dumps")["size"], 5);
}

TEST_F(ScanTest, TemporaryFolderEqualToWindowsTempCountsTwice) {
  // Points every temp variable at the Windows temp folder, so both categories walk the same
  // folder.
  for (const char* v : {"TMPDIR", "TEMP", "TMP"}) ScratchEnv::set(v, windows_temp().string());
  write_file(windows_temp() / "x", 10);
  write_file(windows_temp() / "sub/y", 20);
  auto c = make();
  const Json last = run_background(*c);
  // Each of the two files is found once per category, 2 + 2 = 4, and each category reports 10 + 20
  // = 30 bytes.
  EXPECT_EQ(last["files_found"], 4);
  for (const char* id : {"user_temp", "windows_temp"}) {
    EXPECT_EQ(result(last["results"], id)["files"], 2) << id;
    EXPECT_EQ(result(last["results"], id)["size"], 30) << id;
  }
}

TEST_F(ScanTest, UnreadableFolderIsSkippedAndUnmeasurableFileCountsAsScannedOnly) {
  write_file(temp() / "locked/secret", 50);
  write_file(temp() / "open/visible", 3);
  write_file(temp() / "open/unmeasurable", 4);
  fs_.unreadable_folders.insert(child_path(temp().string(), "locked"));
  fs_.unmeasurable_files.insert(child_path(child_path(temp().string(), "open"), "unmeasurable"));
  auto c = make();
  const Json last = run_background(*c);
  // The locked folder is never entered. The unmeasurable file counts as found and scanned but adds
  // nothing to the totals.
  EXPECT_EQ(last["files_found"], 2);
  EXPECT_EQ(last["files_scanned"], 2);
  EXPECT_EQ(result(last["results"], "user_temp")["files"], 1);
  EXPECT_EQ(result(last["results"], "user_temp")["size"], 3);
}

TEST_F(ScanTest, CategoryPathThatIsAFileIsMeasuredWhenItsNameMatches) {
  fs::create_directories(local() / "Microsoft/Windows");
  write_file(local() / "Microsoft/Windows/Explorer", 8);  // a file where a folder should be
  write_file(local() / "CrashDumps", 8);                  // name does not match *.dmp
  write_file(temp() / "tmpfile", 5);
  // The user temp category now points at a single file instead of a folder.
  for (const char* v : {"TMPDIR", "TEMP", "TMP"}) ScratchEnv::set(v, (temp() / "tmpfile").string());
  auto c = make();
  const Json last = run_background(*c);
  // A file standing where a category folder should be is measured only if its name matches the
  // category's pattern, and Explorer and CrashDumps do not.
  EXPECT_EQ(result(last["results"], "thumbnails")["files"], 0);
  EXPECT_EQ(result(last["results"], "crash_dumps")["files"], 0);
  EXPECT_EQ(result(last["results"], "user_temp")["files"], 1);  // "*" takes any name
  EXPECT_EQ(result(last["results"], "user_temp")["size"], 5);
  EXPECT_EQ(rec_.job_ends(), Strings{});  // a file job ends without the end-of-job update
}

TEST_F(ScanTest, FailureEscapingTheScanEndsItWithTheError) {
  auto c = make();
  // The first status check throws, so the scan fails during its first job.
  fs_.on_status = [](const std::string&) { throw std::runtime_error("dysk odłączony"); };
  const Json last = run_background(*c);
  EXPECT_EQ(last["phase"], "Błąd skanowania");
  EXPECT_EQ(last["error"], "dysk odłączony");
  EXPECT_EQ(last["progress"].dump(), "0.0");  // the first job's value stays
  EXPECT_EQ(last["current_category"], "Pliki tymczasowe użytkownika");
  EXPECT_EQ(last["current_path"], "");
  EXPECT_EQ(last["results"], Json::array());
  // A synchronous scan passes the same failure on to its caller.
  EXPECT_THROW(c->scan(), std::runtime_error);
}

TEST_F(ScanTest, SynchronousScanLeavesRunningDoneAndResults) {
  write_file(temp() / "a", 4);
  auto c = make();
  const Json background = run_background(*c);
  write_file(temp() / "b", 6);
  // Sees the newly written b as well, so two files.
  const Json sync = c->scan();
  EXPECT_EQ(result(sync, "user_temp")["files"], 2);
  const Json after = c->get_scan_status();
  EXPECT_EQ(after["running"], false);
  EXPECT_EQ(after["done"], true);
  // A synchronous scan leaves running, done and results as the background scan left them. Its own
  // last measuring update, phase and 99.8, stays in the record.
  EXPECT_EQ(after["results"], background["results"]);
  EXPECT_EQ(after["phase"], MEASURING);
  EXPECT_EQ(after["progress"].dump(), "99.8");

  // Without any background scan before it, `done` stays false.
  auto fresh = make();
  fresh->scan();
  // With no background scan before it, done stays false and results stay empty.
  EXPECT_EQ(fresh->get_scan_status()["done"], false);
  EXPECT_EQ(fresh->get_scan_status()["results"], Json::array());
}

// Holds a background scan at its first status check until released.
class Gate {
 public:
  // Used as the on_status hook: marks the scan as entered, then blocks it until open is called or
  // 30 seconds pass.
  void hold(const std::string&) {
    std::unique_lock l(m_);
    entered_ = true;
    cv_.notify_all();
    cv_.wait_for(l, std::chrono::seconds(30), [&] { return open_; });
  }
  // Blocks the test until the scan has reached the hook, bounded by 30 seconds.
  void wait_entered() {
    std::unique_lock l(m_);
    cv_.wait_for(l, std::chrono::seconds(30), [&] { return entered_; });
  }
  void open() {
    std::lock_guard g(m_);
    open_ = true;
    cv_.notify_all();
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool entered_ = false, open_ = false;
};

TEST_F(ScanTest, SecondStartWhileRunningStartsNothing) {
  write_file(temp() / "a", 1);
  auto c = make();
  const Json finished = run_background(*c);
  ASSERT_EQ(finished["results"].size(), 6u);

  Gate gate;
  fs_.on_status = [&](const std::string& p) { gate.hold(p); };
  // Starting again clears the previous results at once.
  const Json first = c->start_scan();
  EXPECT_EQ(first["running"], true);
  EXPECT_EQ(first["results"], Json::array());  // the old results are gone at once
  gate.wait_entered();
  // The second call only reports the running scan, which is held in its discovery phase.
  const Json second = c->start_scan();
  EXPECT_EQ(second["running"], true);
  EXPECT_EQ(second["phase"], DISCOVERY);
  gate.open();
  wait_done(*c);
  size_t starts = 0;
  for (const auto& s : rec_.steps()) starts += s.phase == "Przygotowanie skanowania";
  EXPECT_EQ(starts, 2u);  // the first scan and the gated one; the second call added none
}

}  // namespace
}  // namespace velmo

// Several threads at once: polling a running scan, a synchronous scan and a clean beside a
// background scan, overlapping starts. Also run under ThreadSanitizer.
#include <atomic>

#include "tests/unit/cleaner_fixture.h"

namespace velmo {
namespace {

// Fills temp with 20 folders of 50 one-byte files and crash_dumps with 50 dump files, 1050
// candidates in all. That makes a scan last long enough for other threads to overlap it.
class ConcurrencyTest : public CleanerTest {
 protected:
  void SetUp() override {
    for (int d = 0; d < 20; ++d)
      for (int f = 0; f < 50; ++f)
        write_file(temp() / ("d" + std::to_string(d)) / ("f" + std::to_string(f)), 1);
    for (int f = 0; f < 50; ++f) write_file(crash_dumps() / ("c" + std::to_string(f) + ".dmp"), 2);
  }
};

TEST_F(ConcurrencyTest, PollingARunningScanSeesWholeUpdates) {
  auto c = make();
  c->start_scan();
  // Every snapshot must hold exactly these keys in this order, so a poll never sees a partly
  // written record.
  const std::string keys =
      "running,done,error,phase,progress,current_path,current_category,files_found,"
      "files_scanned,results,";
  double last_progress = 0;
  Json s;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  do {
    s = c->get_scan_status();
    std::string k;
    for (const auto& [key, v] : s.items()) k += key + ",";
    ASSERT_EQ(k, keys);
    const double p = s["progress"].get<double>();
    EXPECT_GE(p, last_progress);  // one background scan only moves forward
    last_progress = p;
    // While measuring, files_scanned never passes files_found.
    if (s["phase"] == "Analiza znalezionych plików") {
      EXPECT_LE(s["files_scanned"].get<int>(), s["files_found"].get<int>());
    }
    // Results stay empty until the scan has stopped running.
    if (s["running"] == true) {
      EXPECT_EQ(s["results"], Json::array());
    }
  } while (s["done"] != true && std::chrono::steady_clock::now() < until);
  ASSERT_EQ(s["done"], true);
  // 1000 temp files plus 50 dumps.
  EXPECT_EQ(s["files_found"], 1050);
  EXPECT_EQ(s["results"].size(), 6u);
}

TEST_F(ConcurrencyTest, SynchronousScanAndCleanBesideABackgroundScan) {
  auto c = make();
  c->start_scan();
  Json sync_results, report;
  // A synchronous scan and a clean run on their own threads while this thread keeps polling the
  // background scan.
  std::thread scanner([&] { sync_results = c->scan(); });
  std::thread cleaner([&] { report = c->clean(Json::parse(R"(["crash_dumps"])")); });
  for (int i = 0; i < 100; ++i) c->get_scan_status();
  scanner.join();
  cleaner.join();
  const Json last = wait_done(*c);
  EXPECT_EQ(last["results"].size(), 6u);
  EXPECT_EQ(sync_results.size(), 6u);
  // The clean removes all 50 dumps while the scans run, and both scans still report all six
  // categories.
  EXPECT_EQ(report["deleted_files"], 50);
  EXPECT_TRUE(fs::is_empty(crash_dumps()));
}

TEST_F(ConcurrencyTest, OverlappingStartsStartOneScan) {
  auto c = make();
  std::atomic<int> starts{0};
  // Counts the scans that really began, by their preparation-phase update.
  c->set_scan_observer([&](const ScanUpdate& u, const ScanState&) {
    if (u.phase && *u.phase == "Przygotowanie skanowania") ++starts;
  });
  // Hold the scan at its first status check until every caller has had its answer.
  std::mutex m;
  std::condition_variable cv;
  bool open = false;
  fs_.on_status = [&](const std::string&) {
    std::unique_lock l(m);
    cv.wait_for(l, std::chrono::seconds(30), [&] { return open; });
  };
  std::vector<std::thread> callers;
  std::atomic<int> running_answers{0};
  // Four callers start at once while the first scan is held, so every answer arrives while a scan
  // is running.
  for (int i = 0; i < 4; ++i)
    callers.emplace_back([&] { running_answers += c->start_scan()["running"] == true; });
  for (auto& t : callers) t.join();
  {
    std::lock_guard g(m);
    open = true;
  }
  cv.notify_all();
  wait_done(*c);
  // Only one scan began, and every caller saw it running.
  EXPECT_EQ(starts.load(), 1);
  EXPECT_EQ(running_answers.load(), 4);
}

TEST_F(ConcurrencyTest, ServiceDestroyedWhileScanningWaitsForTheScan) {
  write_file(temp() / "a", 1);
  std::mutex m;
  std::condition_variable cv;
  bool entered = false, open = false;
  std::thread opener;
  {
    auto c = make();
    // Blocks the scan thread at its first status check and tells the test that it got there.
    fs_.on_status = [&](const std::string&) {
      std::unique_lock l(m);
      entered = true;
      cv.notify_all();
      cv.wait_for(l, std::chrono::seconds(30), [&] { return open; });
    };
    c->start_scan();
    {
      std::unique_lock l(m);
      cv.wait_for(l, std::chrono::seconds(30), [&] { return entered; });
    }
    // Releases the scan only after a short delay, so the service is already being destroyed when
    // the scan resumes.
    opener = std::thread([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      std::lock_guard g(m);
      open = true;
      cv.notify_all();
    });
  }  // the destructor returns only after the scan thread has let go of the service
  opener.join();
}

}  // namespace
}  // namespace velmo

/*
 * Checks two concurrent paths. First, many threads calling get_live_stats at once must each get a
 * cpu_percent between 0 and 100 without throwing. Second, two overlapping get_hardware_info calls
 * on one SystemInfo must each return their own result, and the stored record must be the one that
 * finished first. BlockingRunner parks its first run call on a condition variable until the test
 * releases it, so a second call can start, finish and store its record in the meantime.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/system_info.h"
#include "tests/fakes/fake_system_readings.h"

namespace velmo {
namespace {

// Four threads make 50 calls each. Any throw, or any value outside 0 to 100, adds to the shared
// atomic count, which must still be zero after all threads are joined.
TEST(LiveStatsConcurrency, ManyThreadsShareOneBaselineSafely) {
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 50; ++i) {
        try {
          const double cpu = get_live_stats()["cpu_percent"].get<double>();
          if (cpu < 0.0 || cpu > 100.0) ++failures;
        } catch (...) {
          ++failures;
        }
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
}

// The first query blocks until the second call has completed and stored its record.
class BlockingRunner : public ProcessRunner {
 public:
  // The call number is taken under the mutex, and only call 1 waits. Every later call answers
  // SECOND at once, even while the first is still parked.
  ProcessResult run(const ProcessRequest&) override {
    std::unique_lock lock(mutex_);
    const int n = ++calls_;
    ProcessResult r;
    if (n == 1) {
      // This wakes wait_first_started, so the test sends its second query only once the first is
      // inside the runner.
      first_started_ = true;
      changed_.notify_all();
      // Bounded, so a runner that never gets released fails the test instead of hanging it.
      released_ok_ = changed_.wait_for(lock, std::chrono::seconds(20), [&] { return released_; });
      r.out = R"({"computer":"FIRST"})";
    } else {
      r.out = R"({"computer":"SECOND"})";
    }
    return r;
  }
  void wait_first_started() {
    std::unique_lock lock(mutex_);
    // This is bounded like the wait in run. If the first call never arrives, it returns after 20
    // seconds and the expectations below fail.
    changed_.wait_for(lock, std::chrono::seconds(20), [&] { return first_started_; });
  }
  void release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }
  bool released_ok() {
    std::lock_guard lock(mutex_);
    return released_ok_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int calls_ = 0;
  // released_ok_ holds whether the first call's wait ended through release rather than by timing
  // out.
  bool first_started_ = false, released_ = false, released_ok_ = false;
};

TEST(HardwareInfoConcurrency, FirstCompletedRecordIsStoredAndNoLockIsHeldWhileComputing) {
  FakeSystemReadings readings;
  BlockingRunner runner;
  CpuLoadMeter meter;
  SystemInfo info(readings, runner, true, meter);
  Json slow;
  std::thread first([&] { slow = info.get_hardware_info(); });
  runner.wait_first_started();
  const Json fast = info.get_hardware_info();  // completes while the first still computes
  runner.release();
  first.join();
  // False here would mean the first call timed out, so its FIRST answer would not show that the
  // two calls overlapped.
  EXPECT_TRUE(runner.released_ok());
  EXPECT_EQ(fast["computer"], "SECOND");
  EXPECT_EQ(slow["computer"], "FIRST");
  // The record kept is SECOND, from the call that completed first, not FIRST from the call that
  // finished later.
  EXPECT_EQ(info.get_hardware_info()["computer"], "SECOND");
}

}  // namespace
}  // namespace velmo

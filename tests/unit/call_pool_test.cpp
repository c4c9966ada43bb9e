// The window's call pool: long calls never hold up quick ones, queues are bounded, and every
// accepted call runs exactly once. Also run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "app/call_pool.h"

namespace velmo {
namespace {

TEST(CallLanes, LongCallsHaveTheirOwnLane) {
  for (auto op :
       {"get_hardware_info", "scan_cleaner", "clean_categories", "empty_recycle_bin", "run_tool"})
    EXPECT_EQ(lane_for_operation(op), CallLane::slow) << op;
  for (auto op : {"get_live_stats", "get_cleaner_scan_status", "start_cleaner_scan",
                  "get_startup_items", "set_startup_enabled", "", "no_such_op"})
    EXPECT_EQ(lane_for_operation(op), CallLane::quick) << op;
}

constexpr auto GUARD = std::chrono::seconds(20);  // only stops a broken pool from hanging

// Holds jobs until released, so a test can fill a lane with calls that "block for long".
class Gate {
 public:
  void wait() const { _open.wait_for(GUARD); }  // bounded: a failed test must not hang
  void open() { _promise.set_value(); }

 private:
  std::promise<void> _promise;
  std::shared_future<void> _open = _promise.get_future().share();
};

// Everything the jobs touch is declared before the pool, so the pool (which joins its threads)
// goes first.
TEST(CallPool, QuickCallsRunWhileEveryLongCallIsBlocked) {
  Gate gate;
  std::atomic<int> long_started{0};
  std::vector<std::promise<void>> started(3);
  std::promise<void> quick_done;
  CallPool pool({2, 8}, {3, 2});
  for (auto& s : started) {
    ASSERT_TRUE(pool.submit(CallLane::slow, [&gate, &long_started, &s] {
      ++long_started;
      s.set_value();
      gate.wait();
    }));
  }
  for (auto& s : started) ASSERT_EQ(s.get_future().wait_for(GUARD), std::future_status::ready);
  EXPECT_EQ(long_started, 3) << "the slow lane grows to its cap";

  ASSERT_TRUE(pool.submit(CallLane::quick, [&] { quick_done.set_value(); }));
  EXPECT_EQ(quick_done.get_future().wait_for(GUARD), std::future_status::ready);
  gate.open();
}

TEST(CallPool, RefusesBeyondTheQueueBoundAndRunsWhatItAccepted) {
  Gate gate;
  std::atomic<int> ran{0};
  auto job = [&] {
    gate.wait();
    ++ran;
  };
  std::promise<void> first_started;
  std::promise<void> last;
  CallPool pool({1, 1}, {1, 2});
  ASSERT_TRUE(pool.submit(CallLane::slow, [&] {
    first_started.set_value();
    job();
  }));
  ASSERT_EQ(first_started.get_future().wait_for(GUARD), std::future_status::ready);
  EXPECT_TRUE(pool.submit(CallLane::slow, job));
  EXPECT_TRUE(pool.submit(CallLane::slow, job));
  EXPECT_FALSE(pool.submit(CallLane::slow, job)) << "one thread busy, two waiting: full";

  ASSERT_TRUE(pool.submit(CallLane::quick, [&] { last.set_value(); }))
      << "a full slow lane does not refuse quick calls";
  gate.open();
  ASSERT_EQ(last.get_future().wait_for(GUARD), std::future_status::ready);
  // The three accepted slow jobs all run once released.
  for (int i = 0; i < 2000 && ran < 3; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(ran, 3);
}

TEST(CallPool, ManyCallsFromManyThreadsAllRunOnce) {
  std::atomic<int> ran{0};
  {
    CallPool pool({2, 1000}, {4, 1000});
    std::vector<std::thread> callers;
    for (int t = 0; t < 4; ++t) {
      callers.emplace_back([&, t] {
        for (int i = 0; i < 100; ++i)
          EXPECT_TRUE(pool.submit(t % 2 ? CallLane::slow : CallLane::quick, [&] { ++ran; }));
      });
    }
    for (auto& c : callers) c.join();
    for (int i = 0; i < 2000 && ran < 400; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(ran, 400);
}

}  // namespace
}  // namespace velmo

#include "app/call_pool.h"

#include <array>

namespace velmo {

CallLane lane_for_operation(std::string_view op) {
  // Operations whose thread may wait on the user, on a child process or on a whole folder tree.
  static constexpr std::array<std::string_view, 5> LONG_CALLS = {
      "get_hardware_info", "scan_cleaner", "clean_categories", "empty_recycle_bin", "run_tool"};
  for (auto name : LONG_CALLS) {
    if (name == op) return CallLane::slow;
  }
  return CallLane::quick;
}

CallPool::CallPool(Limits quick, Limits slow) {
  _quick.limits = quick;
  _slow.limits = slow;
}

CallPool::~CallPool() {
  for (Lane* lane : {&_quick, &_slow}) {
    {
      std::lock_guard lock(lane->mutex);
      lane->stopping = true;
      lane->queue.clear();
    }
    lane->ready.notify_all();
    for (auto& t : lane->threads) t.join();
  }
}

bool CallPool::submit(CallLane which, std::function<void()> job) {
  Lane& lane = which == CallLane::quick ? _quick : _slow;
  {
    std::lock_guard lock(lane.mutex);
    if (lane.stopping) return false;
    // Jobs already queued will take the idle threads first; only the rest count as waiting.
    const size_t free_threads = lane.idle > lane.queue.size() ? lane.idle - lane.queue.size() : 0;
    if (free_threads == 0) {
      if (lane.threads.size() < lane.limits.workers) {
        lane.threads.emplace_back([&lane] { _work(lane); });
      } else if (lane.queue.size() >= lane.limits.max_queued) {
        return false;
      }
    }
    lane.queue.push_back(std::move(job));
  }
  lane.ready.notify_one();
  return true;
}

void CallPool::_work(Lane& lane) {
  std::unique_lock lock(lane.mutex);
  for (;;) {
    ++lane.idle;
    lane.ready.wait(lock, [&] { return lane.stopping || !lane.queue.empty(); });
    --lane.idle;
    if (lane.stopping) return;
    auto job = std::move(lane.queue.front());
    lane.queue.pop_front();
    lock.unlock();
    job();
    lock.lock();
  }
}

}  // namespace velmo

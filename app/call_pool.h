#pragma once
// Worker threads for the window's bridge calls. Two lanes: quick calls (status polling, live
// load, listings) and calls that may block their thread for long (a consent prompt, a command
// that runs until it ends, the first inventory, a synchronous scan, deleting files). Each lane
// has its own threads and its own bounded queue, so however many long calls are waiting, a
// quick call never queues behind one.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

namespace velmo {

enum class CallLane { quick, slow };

// The lane for a public operation by name; unknown names are answered at once, so quick.
CallLane lane_for_operation(std::string_view op);

class CallPool {
 public:
  struct Limits {
    size_t workers;     // the lane grows to this many threads, one more whenever all are busy
    size_t max_queued;  // jobs waiting for a thread beyond this are refused
  };

  CallPool(Limits quick, Limits slow);
  // Lets running jobs end and joins the threads; queued jobs are dropped. The window never
  // destroys its pool (the process ends with the loop); tests do.
  ~CallPool();
  CallPool(const CallPool&) = delete;
  CallPool& operator=(const CallPool&) = delete;

  // Queues `job` on `lane`; false when that lane's queue is full (the caller answers with an
  // error instead). Jobs must not throw.
  bool submit(CallLane lane, std::function<void()> job);

 private:
  struct Lane {
    Limits limits;
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<std::function<void()>> queue;
    std::vector<std::thread> threads;
    size_t idle = 0;
    bool stopping = false;
  };

  static void _work(Lane& lane);

  Lane _quick;
  Lane _slow;
};

}  // namespace velmo

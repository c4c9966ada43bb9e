#pragma once
// The cleaner: six fixed categories of junk files, a background scan that reports its
// progress through one shared record, cleaning per category and emptying the recycle bin.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/failure.h"
#include "core/json.h"
#include "core/scan_state.h"
#include "core/wildcard.h"
#include "platform/fs_walk.h"
#include "platform/os.h"
#include "platform/recycle_bin.h"

namespace velmo {

struct CleanerCategory {
  std::string name;
  std::string description;
  std::vector<std::string> paths;
  std::vector<std::string> patterns;
  std::string risk;
  std::vector<WildcardPattern> matchers;  // `patterns`, compiled once
};

// What deleting below one folder achieved.
struct DeleteCounts {
  std::uint64_t deleted_size = 0;
  std::uint64_t deleted_files = 0;
  std::uint64_t failed = 0;
};

class CleanerService {
 public:
  // `is_windows` decides how names match (letters without regard to case) and whether the
  // recycle bin can be emptied; tests play either system with it.
  explicit CleanerService(FileSystem& fs = real_file_system(), RecycleBin& bin = real_recycle_bin(),
                          bool is_windows = IS_WINDOWS);
  // Waits for a background scan still running (the program's own service is never
  // destroyed; this keeps a short-lived one in a test from pulling the state from under it).
  ~CleanerService();
  CleanerService(const CleanerService&) = delete;
  CleanerService& operator=(const CleanerService&) = delete;

  static constexpr OpSite GET_SCAN_STATUS_SITE = op_site("CleanerService::get_scan_status");
  Json get_scan_status();
  static constexpr OpSite START_SCAN_SITE = op_site("CleanerService::start_scan");
  Json start_scan();
  static constexpr OpSite SCAN_SITE = op_site("CleanerService::scan");
  Json scan();
  static constexpr OpSite CLEAN_SITE = op_site("CleanerService::clean");
  Json clean(const Json& category_ids);
  static constexpr OpSite EMPTY_RECYCLE_BIN_SITE = op_site("CleanerService::empty_recycle_bin");
  Json empty_recycle_bin();

  DeleteCounts _delete_contents(const std::string& path, const std::vector<std::string>& patterns);
  std::vector<std::string> _browser_cache_paths(const std::string& rel);

  // Sees every update right after it is merged, under the state lock (tests record the
  // progress sequence with it). Set it before starting a scan.
  using ScanObserver = std::function<void(const ScanUpdate& update, const ScanState& after)>;
  void set_scan_observer(ScanObserver observer) { _observer = std::move(observer); }

  const CleanerCategory* find_target(const std::string& id) const;

  std::string local;
  std::string win;
  std::vector<std::pair<std::string, CleanerCategory>> targets;  // in table order

  // Blocks until the last background scan thread has ended, not merely sent its final update
  // (start_scan refuses to start while it is alive). The destructor waits this way too.
  void wait_scan_thread();

 private:
  struct ScanThread {
    bool alive = true;  // guarded by _lifetime_lock
  };

  static ScanState _new_scan_state() { return ScanState{}; }
  void _set_scan_state(const ScanUpdate& update);
  void _scan_worker(std::shared_ptr<ScanThread> self);
  Json _scan_with_progress();
  bool _scan_thread_alive();

  FileSystem& _fs;
  RecycleBin& _bin;
  bool _is_windows;
  ScanObserver _observer;

  std::mutex _scan_lock;        // makes the test-and-start of start_scan one step
  std::mutex _scan_state_lock;  // every read and write of _scan_state; taken after _scan_lock
  std::shared_ptr<ScanThread> _scan_thread;  // guarded by _scan_lock and _lifetime_lock
  ScanState _scan_state;                     // guarded by _scan_state_lock
  // Lets the worker say it has ended and the destructor wait for that; innermost lock.
  std::mutex _lifetime_lock;
  std::condition_variable _lifetime_cv;
};

}  // namespace velmo

// The scan: discovery (progress 0 to 40), measuring (40 to 99.8), the shared record and the
// one background thread.
#include <chrono>
#include <optional>
#include <system_error>
#include <thread>

#include "core/candidate_list.h"
#include "core/cleaner.h"
#include "platform/thread_name.h"

namespace velmo {
namespace {

constexpr const char* PHASE_PREPARING = "Przygotowanie skanowania";
constexpr const char* PHASE_DISCOVERY = "Wyszukiwanie plików";
constexpr const char* PHASE_MEASURING = "Analiza znalezionych plików";
constexpr const char* PHASE_FINISHED = "Skanowanie zakończone";
constexpr const char* PHASE_FAILED = "Błąd skanowania";
constexpr const char* NOTHING_FOUND = "Brak plików spełniających kryteria";
constexpr const char* READY = "Gotowe";
constexpr auto UI_UPDATE_INTERVAL = std::chrono::milliseconds(40);

// A path's last component and the folder before it, split at the last separator.
std::pair<std::string_view, std::string_view> split_name(std::string_view path) {
  const size_t cut = path.find_last_of(IS_WINDOWS ? "/\\" : "/");
  if (cut == std::string_view::npos) return {"", path};
  // Keep the separator of a root folder ("/" or "C:\") so joining gives the path back.
  const bool root = cut == 0 || (cut == 2 && path[1] == ':');
  return {path.substr(0, root ? cut + 1 : cut), path.substr(cut + 1)};
}

// U7: the scan ended with a failure; progress, category, counters and results stay.
ScanUpdate failure_update(std::string message) {
  ScanUpdate u7;
  u7.running = false;
  u7.done = true;
  u7.error = std::move(message);
  u7.phase = PHASE_FAILED;
  u7.current_path = "";
  return u7;
}

}  // namespace

void CleanerService::_set_scan_state(const ScanUpdate& update) {
  std::lock_guard g(_scan_state_lock);
  update.apply_to(_scan_state);
  if (_observer) _observer(update, _scan_state);
}

Json CleanerService::get_scan_status() {
  ScanState copy;
  {
    std::lock_guard g(_scan_state_lock);
    copy = _scan_state;  // `results` is shared and never changed once published
  }
  return copy.to_json();
}

bool CleanerService::_scan_thread_alive() {
  std::lock_guard g(_lifetime_lock);
  return _scan_thread && _scan_thread->alive;
}

Json CleanerService::start_scan() {
  std::unique_lock scan_guard(_scan_lock);
  if (_scan_thread_alive()) return get_scan_status();  // still under _scan_lock

  {
    std::lock_guard g(_scan_state_lock);
    _scan_state = _new_scan_state();
    ScanUpdate u0;
    u0.running = true;
    u0.phase = PHASE_PREPARING;
    u0.progress = Progress::fixed(0);
    u0.apply_to(_scan_state);
    if (_observer) _observer(u0, _scan_state);
  }
  auto thread_state = std::make_shared<ScanThread>();
  try {
    std::thread t([this, thread_state] { _scan_worker(thread_state); });
    {
      std::lock_guard g(_lifetime_lock);
      _scan_thread = thread_state;
    }
    t.detach();  // a daemon: the process ends without waiting for it
  } catch (const std::system_error& e) {
    // No thread: say so in the record instead of leaving it "running" for ever.
    _set_scan_state(failure_update(e.what()));
    throw;
  }
  scan_guard.unlock();
  return get_scan_status();
}

void CleanerService::_scan_worker(std::shared_ptr<ScanThread> self) {
  set_current_thread_name("VelmorastineScan");
  try {
    auto results = std::make_shared<const Json>(_scan_with_progress());
    ScanUpdate u6;
    u6.running = false;
    u6.done = true;
    u6.error = "";
    u6.phase = PHASE_FINISHED;
    u6.progress = Progress::fixed(100);
    u6.current_path = "";
    u6.current_category = READY;
    u6.results = std::move(results);
    _set_scan_state(u6);
  } catch (const std::exception& e) {
    _set_scan_state(failure_update(e.what()));
  } catch (...) {
    _set_scan_state(failure_update(""));
  }
  // Notified under the lock: once it is released this thread touches the service no more.
  std::lock_guard g(_lifetime_lock);
  self->alive = false;
  _lifetime_cv.notify_all();
}

Json CleanerService::scan() {
  return _scan_with_progress();
}

Json CleanerService::_scan_with_progress() {
  struct Job {
    size_t category;
    const std::string* path;
  };
  std::vector<Job> jobs;
  for (size_t c = 0; c < targets.size(); ++c)
    for (const auto& p : targets[c].second.paths) jobs.push_back({c, &p});
  const size_t total_jobs = std::max<size_t>(jobs.size(), 1);
  std::vector<CandidateList> candidates(targets.size());
  std::uint64_t found = 0;
  std::optional<std::chrono::steady_clock::time_point> last_ui_update;

  // Phase 1: discovery.
  for (size_t i = 0; i < jobs.size(); ++i) {
    const CleanerCategory& category = targets[jobs[i].category].second;
    CandidateList& list = candidates[jobs[i].category];
    const std::string& job_path = *jobs[i].path;
    const Progress base = Progress::computed(static_cast<double>(i) / total_jobs * 40);
    {
      ScanUpdate u1;
      u1.phase = PHASE_DISCOVERY;
      u1.progress = base;
      u1.current_category = category.name;
      u1.current_path = job_path;
      u1.files_found = found;
      _set_scan_state(u1);
    }
    const PathKind kind = _fs.status(job_path);
    if (kind == PathKind::missing) continue;
    if (kind == PathKind::file) {
      const auto [folder, name] = split_name(job_path);
      if (matches_any(category.matchers, name)) {
        list.add(folder, name);
        ++found;
      }
      continue;
    }
    try {
      walk_top_down(_fs, job_path, [&](Folder&, const std::string& path, const Listing& listing) {
        const auto now = std::chrono::steady_clock::now();
        if (!last_ui_update || now - *last_ui_update >= UI_UPDATE_INTERVAL) {
          ScanUpdate u2;
          u2.phase = PHASE_DISCOVERY;
          u2.progress = base;
          u2.current_category = category.name;
          u2.current_path = path;
          u2.files_found = found;
          _set_scan_state(u2);
          last_ui_update = now;
        }
        for (const auto& e : listing.entries()) {
          // Folders are walked, links are never candidates, and neither are sockets, pipes
          // or devices, which belong to running programs.
          if (e.kind != EntryKind::file) continue;
          const std::string_view name = listing.name(e);
          if (!matches_any(category.matchers, name)) continue;
          list.add(path, name);
          ++found;
        }
      });
    } catch (const std::system_error&) {
      // Ends this job only; what it found stays.
    }
    ScanUpdate u3;
    u3.progress = Progress::computed(static_cast<double>(i + 1) / total_jobs * 40);
    u3.files_found = found;
    _set_scan_state(u3);
  }

  // Phase 2: measuring.
  struct Totals {
    std::uint64_t size = 0;
    std::uint64_t files = 0;
  };
  std::vector<Totals> totals(targets.size());
  const std::uint64_t total_candidates = found;
  std::uint64_t processed = 0;
  if (total_candidates == 0) {
    ScanUpdate u4;
    u4.phase = PHASE_MEASURING;
    u4.progress = Progress::fixed(96);
    u4.current_path = NOTHING_FOUND;
    u4.files_scanned = 0;
    u4.files_found = 0;
    _set_scan_state(u4);
  } else {
    std::string file_path;
    for (size_t c = 0; c < targets.size(); ++c) {
      const std::string& category_name = targets[c].second.name;
      // Sizes are read relative to the candidate's folder, opened once per folder.
      std::unique_ptr<Folder> folder;
      size_t open_index = SIZE_MAX;
      candidates[c].for_each(
          [&](size_t folder_index, const std::string& folder_path, std::string_view name) {
            if (folder_index != open_index) {
              open_index = folder_index;
              try {
                folder = _fs.open_folder(folder_path);
              } catch (const std::system_error&) {
                folder.reset();
              }
            }
            if (folder) {
              try {
                totals[c].size += folder->file_size(name, true);
                ++totals[c].files;
              } catch (const std::system_error&) {
                // Gone or unreadable: counted as scanned, not in the totals.
              }
            }
            ++processed;
            file_path = child_path(folder_path, name);
            ScanUpdate u5;
            u5.phase = PHASE_MEASURING;
            u5.progress = Progress::computed(
                std::min(40 + static_cast<double>(processed) / total_candidates * 60, 99.8));
            u5.current_category = category_name;
            u5.current_path = file_path;
            u5.files_found = found;
            u5.files_scanned = processed;
            _set_scan_state(u5);
          });
    }
  }

  Json results = Json::array();
  for (size_t c = 0; c < targets.size(); ++c) {
    const CleanerCategory& category = targets[c].second;
    Json r;
    r["id"] = targets[c].first;
    r["name"] = category.name;
    r["description"] = category.description;
    r["size"] = totals[c].size;
    r["files"] = totals[c].files;
    r["risk"] = category.risk;
    results.push_back(std::move(r));
  }
  return results;
}

}  // namespace velmo

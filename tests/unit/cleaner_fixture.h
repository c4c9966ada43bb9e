#pragma once
// Shared set-up for the cleaner's tests: a scratch environment (every base folder the
// cleaner reads points into it), file helpers, and a recorder of scan updates.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/cleaner.h"
#include "tests/fakes/faulty_file_system.h"
#include "tests/fakes/scratch_env.h"

namespace velmo {

namespace fs = std::filesystem;

inline void write_file(const fs::path& p, size_t size = 0) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << std::string(size, 'x');
}

// One update as the record looked right after it.
struct Step {
  bool named_phase;  // the update wrote `phase`
  std::string phase;
  Json progress;
  std::string current_category;
  std::string current_path;
  std::uint64_t files_found;
  std::uint64_t files_scanned;
};

class StepRecorder {
 public:
  CleanerService::ScanObserver observer() {
    return [this](const ScanUpdate& u, const ScanState& s) {
      std::lock_guard g(mutex_);
      steps_.push_back({u.phase.has_value(), s.phase, s.progress.to_json(), s.current_category,
                        s.current_path, s.files_found, s.files_scanned});
    };
  }
  std::vector<Step> steps() {
    std::lock_guard g(mutex_);
    return steps_;
  }
  // Progress of the updates of one phase, consecutive repeats dropped, as JSON text.
  std::vector<std::string> progress_of(const std::string& phase) {
    std::vector<std::string> out;
    for (const auto& s : steps())
      if (s.named_phase && s.phase == phase) {
        const std::string v = s.progress.dump();
        if (out.empty() || out.back() != v) out.push_back(v);
      }
    return out;
  }
  // Progress of the end-of-job updates (those that name only progress and files_found).
  std::vector<std::string> job_ends() {
    std::vector<std::string> out;
    for (const auto& s : steps())
      if (!s.named_phase) out.push_back(s.progress.dump());
    return out;
  }

 private:
  std::mutex mutex_;
  std::vector<Step> steps_;
};

class CleanerTest : public ::testing::Test {
 protected:
  // Scratch folders (created on first use), written with the platform's separators as the
  // cleaner writes the paths it builds.
  fs::path dir(const char* rel) const { return fs::path(env_.dir(rel)).make_preferred(); }
  fs::path temp() const { return dir("temp"); }
  fs::path windows_temp() const { return dir("windows/Temp"); }
  fs::path local() const { return dir("local"); }
  fs::path crash_dumps() const { return dir("local/CrashDumps"); }
  fs::path explorer() const { return dir("local/Microsoft/Windows/Explorer"); }
  fs::path outside() const { return dir("outside"); }

  std::unique_ptr<CleanerService> make(bool is_windows = false) {
    return std::make_unique<CleanerService>(fs_, bin_, is_windows);
  }

  // Polls until the background scan is done; fails the test after a generous bound.
  static Json wait_done(CleanerService& c) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
      Json s = c.get_scan_status();
      if (s["done"] == true && s["running"] == false) {
        c.wait_scan_thread();  // so a following start_scan really starts a new scan
        return s;
      }
      if (std::chrono::steady_clock::now() > until) {
        ADD_FAILURE() << "scan did not finish";
        return s;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  ScratchEnv env_;
  FaultyFileSystem fs_;
  FakeRecycleBin bin_;
};

}  // namespace velmo

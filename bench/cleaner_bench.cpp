// Drives the cleaner over a prepared folder for bench/cleaner_bench.sh:
//   cleaner_bench make DIR FOLDERS FILES   build DIR/dNNNNN/fNNNNNNN (empty files)
//   cleaner_bench scan DIR                 one synchronous scan; time and memory per candidate
//   cleaner_bench clean DIR                clean the category whose folder is DIR
//   cleaner_bench poll DIR                 status polling latency (every 0.5 ms) while a
//                                          background scan runs
// DIR becomes the user's temporary folder; every other base folder points at an empty
// scratch folder, so nothing else is read or deleted.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/cleaner.h"

using namespace velmo;
using Clock = std::chrono::steady_clock;

namespace {

long status_kb(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::string(key).size());
  return -1;
}

void point_environment_at(const std::string& dir) {
  char scratch[] = "/tmp/cleaner-bench-XXXXXX";
  const std::string empty = mkdtemp(scratch);
  for (const char* v : {"TMPDIR", "TEMP", "TMP"}) setenv(v, dir.c_str(), 1);
  for (const char* v : {"LOCALAPPDATA", "WINDIR", "APPDATA", "PROGRAMDATA", "HOME"})
    setenv(v, empty.c_str(), 1);
}

int make(const std::string& dir, int folders, int files) {
  mkdir(dir.c_str(), 0755);
  char name[64];
  for (int d = 0; d < folders; ++d) {
    std::snprintf(name, sizeof name, "/d%05d", d);
    const std::string folder = dir + name;
    mkdir(folder.c_str(), 0755);
    for (int f = 0; f < files; ++f) {
      std::snprintf(name, sizeof name, "/f%07d.tmp", d * files + f);
      const int fd = ::open((folder + name).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
      if (fd < 0) return 1;
      ::close(fd);
    }
  }
  return 0;
}

double seconds_since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: cleaner_bench make|scan|clean|poll DIR [FOLDERS FILES]\n");
    return 2;
  }
  const std::string mode = argv[1], dir = argv[2];
  if (mode == "make")
    return make(dir, argc > 3 ? std::atoi(argv[3]) : 100, argc > 4 ? std::atoi(argv[4]) : 100);
  point_environment_at(dir);
  CleanerService cleaner;

  if (mode == "scan") {
    const long before_kb = status_kb("VmRSS:");
    std::ofstream("/proc/self/clear_refs") << "5";  // peak resident size starts again from now
    const auto t = Clock::now();
    const Json results = cleaner.scan();
    const double secs = seconds_since(t);
    const long peak_kb = status_kb("VmHWM:");
    const auto candidates = results[0]["files"].get<std::uint64_t>();
    std::printf(
        "{\"seconds\":%.3f,\"candidates\":%llu,\"rss_before_kb\":%ld,\"peak_kb\":%ld,"
        "\"bytes_per_candidate\":%.1f}\n",
        secs, static_cast<unsigned long long>(candidates), before_kb, peak_kb,
        candidates ? (peak_kb - before_kb) * 1024.0 / candidates : 0.0);
    return 0;
  }
  if (mode == "clean") {
    const auto t = Clock::now();
    const Json report = cleaner.clean(Json::array({"user_temp"}));
    std::printf("{\"seconds\":%.3f,\"deleted_files\":%llu,\"failed\":%llu}\n", seconds_since(t),
                static_cast<unsigned long long>(report["deleted_files"].get<std::uint64_t>()),
                static_cast<unsigned long long>(report["failed"].get<std::uint64_t>()));
    return 0;
  }
  if (mode == "poll") {
    // Beside each poll, the same loop times a lock-free deep copy of the last snapshot: its
    // outliers show what the machine's scheduling alone costs.
    std::vector<double> us, ref;
    cleaner.start_scan();
    Json last;
    for (;;) {
      auto t = Clock::now();
      Json s = cleaner.get_scan_status();
      us.push_back(seconds_since(t) * 1e6);
      t = Clock::now();
      Json copy = s;
      ref.push_back(seconds_since(t) * 1e6);
      if (s["done"] == true) break;
      // The page polls on a timer; a busy loop would only compete with the scan for a core.
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    auto summary = [](std::vector<double>& v) {
      std::sort(v.begin(), v.end());
      const auto at = [&](double q) { return v[static_cast<size_t>(q * (v.size() - 1))]; };
      char buf[200];
      std::snprintf(buf, sizeof buf,
                    "{\"count\":%zu,\"median_us\":%.2f,\"p99_us\":%.2f,\"max_us\":%.2f,"
                    "\"over_5ms\":%zu}",
                    v.size(), at(0.5), at(0.99), v.back(),
                    static_cast<size_t>(v.end() - std::upper_bound(v.begin(), v.end(), 5000.0)));
      return std::string(buf);
    };
    std::printf("{\"poll\":%s,\"reference_copy\":%s}\n", summary(us).c_str(), summary(ref).c_str());
    return 0;
  }
  std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
  return 2;
}

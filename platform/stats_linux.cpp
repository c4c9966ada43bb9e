#include <fcntl.h>
#include <poll.h>
#include <sys/statvfs.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <time.h>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "core/json.h"
#include "platform/stats.h"

namespace velmo {
namespace {

[[noreturn]] void fail(int err, const std::string& path) {
  throw std::system_error(err, std::generic_category(), path);
}

// Reads a file of the kernel's virtual file systems. `limit` stops early: their texts are
// generated as they are read, and the first lines are often all that is needed.
std::string read_text(const std::string& path, size_t limit = SIZE_MAX) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) fail(errno, path);
  std::string text;
  char buf[8192];
  while (text.size() < limit) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      fail(err, path);
    }
    if (n == 0) break;
    text.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return text;
}

// Calls `fn` with each line of `text` until it returns true.
template <class Fn>
void for_each_line(std::string_view text, Fn fn) {
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    if (fn(line)) return;
    if (end == std::string_view::npos) return;
    text.remove_prefix(end + 1);
  }
}

std::string_view trim(std::string_view s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string_view::npos) return {};
  const auto e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

// The value of a "key : value" line of /proc/cpuinfo when the key matches.
std::optional<std::string_view> cpuinfo_value(std::string_view line, std::string_view key) {
  const size_t colon = line.find(':');
  if (colon == std::string_view::npos || trim(line.substr(0, colon)) != key) return std::nullopt;
  return trim(line.substr(colon + 1));
}

double parse_double(std::string_view text, const char* what) {
  double v = 0;
  const auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || p == text.data()) {
    throw std::invalid_argument(std::string("unreadable ") + what + ": " + std::string(text));
  }
  return v;
}

std::uint64_t parse_u64(std::string_view text) {
  std::uint64_t v = 0;
  std::from_chars(text.data(), text.data() + text.size(), v);
  return v;
}

// Mount tables write blanks, tabs, line breaks and backslashes as three octal digits.
std::string unescape_mount_field(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '3' && s[i + 2] >= '0' &&
        s[i + 2] <= '7' && s[i + 3] >= '0' && s[i + 3] <= '7') {
      out += static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
      i += 3;
    } else {
      out += s[i];
    }
  }
  return out;
}

std::vector<std::string_view> split_blanks(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    const size_t b = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > b) fields.push_back(line.substr(b, i - b));
  }
  return fields;
}

// Which file-system types need a block device: the lines of /proc/filesystems without
// "nodev". Kept between calls and read again only when a mount shows a type not seen before
// (a module loaded for a new medium adds its type).
class FsTypes {
 public:
  // True for a device file system; re-reads the kernel's list once for an unknown type.
  bool is_device_type(std::string_view type) {
    if (device_.contains(type)) return true;
    if (nodev_.contains(type)) return false;
    reload();
    if (device_.contains(type)) return true;
    // Mounted yet not listed (FUSE subtypes such as "fuse.sshfs"): not asked about again.
    nodev_.emplace(type);
    return false;
  }

 private:
  void reload() {
    device_.clear();
    nodev_.clear();
    for_each_line(read_text("/proc/filesystems"), [&](std::string_view line) {
      if (line.substr(0, 5) == "nodev")
        nodev_.emplace(trim(line.substr(5)));
      else if (!trim(line).empty())
        device_.emplace(trim(line));
      return false;
    });
    device_.emplace("zfs");  // a pool is no block device, yet it is a disk's file system
  }

  std::set<std::string, std::less<>> device_, nodev_;
};

// The physical-device partitions of /proc/self/mounts, parsed again only when the kernel
// signals (POLLPRI on the open table) that something was mounted or unmounted: generating
// the table is the dearest part of a reading.
class MountTable {
 public:
  std::vector<PartitionEntry> partitions() {
    std::lock_guard lock(mutex_);
    if (fd_ < 0) {
      fd_ = ::open("/proc/self/mounts", O_RDONLY | O_CLOEXEC);
      if (fd_ < 0) fail(errno, "/proc/self/mounts");
    } else {
      // The kernel reports a change once per open table, as POLLERR | POLLPRI.
      pollfd p{fd_, POLLPRI, 0};
      if (::poll(&p, 1, 0) >= 0 && !(p.revents & (POLLERR | POLLPRI))) return cached_;
    }
    cached_ = parse(read_all());
    return cached_;
  }

 private:
  std::string read_all() {
    std::string text;
    char buf[16384];
    for (off_t at = 0;;) {
      const ssize_t n = ::pread(fd_, buf, sizeof buf, at);
      if (n < 0) {
        if (errno == EINTR) continue;
        fail(errno, "/proc/self/mounts");
      }
      if (n == 0) return text;
      text.append(buf, static_cast<size_t>(n));
      at += n;
    }
  }

  std::vector<PartitionEntry> parse(const std::string& table) {
    std::vector<PartitionEntry> out;
    for_each_line(table, [&](std::string_view line) {
      const auto f = split_blanks(line);
      if (f.size() < 3 || f[0] == "none") return false;
      const std::string type = unescape_mount_field(f[2]);
      if (!types_.is_device_type(type)) return false;
      out.push_back({unescape_mount_field(f[0]), unescape_mount_field(f[1]), type});
      return false;
    });
    return out;
  }

  std::mutex mutex_;
  int fd_ = -1;  // kept open for the life of the process: its POLLPRI tells of changes
  std::vector<PartitionEntry> cached_;
  FsTypes types_;
};

utsname uname_or_fail() {
  utsname u{};
  if (::uname(&u) != 0) fail(errno, "uname");
  return u;
}

class LinuxReadings final : public SystemReadings {
 public:
  CpuTimes cpu_times() override {
    const std::string text = read_text("/proc/stat", 1);
    const std::string_view line = std::string_view(text).substr(0, text.find('\n'));
    const auto f = split_blanks(line);
    if (f.size() < 5 || f[0] != "cpu") throw std::runtime_error("/proc/stat: no cpu line");
    // user nice system idle iowait irq softirq steal guest guest_nice; guest time is
    // already counted in user and nice.
    double v[10] = {};
    for (size_t i = 1; i < f.size() && i <= 10; ++i)
      v[i - 1] = static_cast<double>(parse_u64(f[i]));
    CpuTimes t;
    for (int i = 0; i < 8; ++i) t.total += v[i];
    t.idle = v[3] + v[4];
    return t;
  }

  MemoryReading memory() override {
    const std::string text = read_text("/proc/meminfo");
    std::optional<std::uint64_t> total, available, free_, buffers, cached;
    for_each_line(text, [&](std::string_view line) {
      const size_t colon = line.find(':');
      if (colon == std::string_view::npos) return false;
      const std::string_view key = line.substr(0, colon);
      const std::uint64_t kib = parse_u64(trim(line.substr(colon + 1)));
      if (key == "MemTotal")
        total = kib * 1024;
      else if (key == "MemAvailable")
        available = kib * 1024;
      else if (key == "MemFree")
        free_ = kib * 1024;
      else if (key == "Buffers")
        buffers = kib * 1024;
      else if (key == "Cached")
        cached = kib * 1024;
      return false;
    });
    if (!total) throw std::runtime_error("/proc/meminfo: no MemTotal");
    MemoryReading m;
    m.total = *total;
    // Kernels before 3.14 have no MemAvailable; free plus caches comes closest.
    m.available =
        available ? *available : free_.value_or(0) + buffers.value_or(0) + cached.value_or(0);
    if (m.available > m.total) m.available = m.total;
    m.used = m.total - m.available;
    m.percent = m.total ? round_one_decimal(static_cast<double>(m.used) / m.total * 100.0) : 0.0;
    return m;
  }

  std::optional<double> cpu_clock_mhz() override {
    // A frequency driver, when there is one, gives the live clock cheaply; without one it
    // will not appear later, so its absence is remembered.
    if (has_cpufreq_.load(std::memory_order_relaxed)) {
      try {
        return parse_double(trim(read_text(CPUFREQ)), "clock") / 1000.0;  // kHz
      } catch (const std::system_error& e) {
        if (e.code() != std::errc::no_such_file_or_directory) throw;
        has_cpufreq_.store(false, std::memory_order_relaxed);
      }
    }
    std::optional<double> mhz;
    scan_cpuinfo([&](std::string_view line) {
      if (auto v = cpuinfo_value(line, "cpu MHz")) {
        mhz = parse_double(*v, "clock");
        return true;
      }
      return false;
    });
    return mhz;
  }

  std::vector<PartitionEntry> partitions() override { return mounts_.partitions(); }

  DiskUsageReading disk_usage(const std::string& mount) override {
    struct statvfs s {};
    if (::statvfs(mount.c_str(), &s) != 0) fail(errno, mount);
    const std::uint64_t frsize = s.f_frsize ? s.f_frsize : s.f_bsize;
    DiskUsageReading u;
    u.total = s.f_blocks * frsize;
    const std::uint64_t free_root = s.f_bfree * frsize;
    u.free = s.f_bavail * frsize;
    u.used = u.total >= free_root ? u.total - free_root : 0;
    // The share of what an ordinary user can fill: blocks kept for root are left out.
    const std::uint64_t user_total = u.used + u.free;
    u.percent =
        user_total ? round_one_decimal(static_cast<double>(u.used) / user_total * 100.0) : 0.0;
    return u;
  }

  double boot_time() override {
    // Wall-clock time now minus the time since boot (suspended time included): the same
    // figure as the kernel's "btime", without generating /proc/stat.
    timespec real{}, since_boot{};
    if (::clock_gettime(CLOCK_REALTIME, &real) != 0) fail(errno, "clock_gettime");
    if (::clock_gettime(CLOCK_BOOTTIME, &since_boot) != 0) fail(errno, "clock_gettime");
    return static_cast<double>(real.tv_sec - since_boot.tv_sec) +
           static_cast<double>(real.tv_nsec - since_boot.tv_nsec) / 1e9;
  }

  std::string host_name() override { return uname_or_fail().nodename; }
  std::string os_name() override { return uname_or_fail().sysname; }
  std::string os_release() override { return uname_or_fail().release; }
  std::string os_version() override { return uname_or_fail().version; }
  std::string machine_type() override { return uname_or_fail().machine; }

  std::string processor_text() override {
    std::string name;
    scan_cpuinfo([&](std::string_view line) {
      if (auto v = cpuinfo_value(line, "model name")) {
        name = std::string(*v);
        return true;
      }
      return false;
    });
    return name;
  }

  int physical_cores() override {
    // One core per distinct sibling list; hyper-threads of a core share theirs.
    std::set<std::string> cores;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/sys/devices/system/cpu", ec)) {
      const std::string name = entry.path().filename().string();
      if (name.size() < 4 || name.compare(0, 3, "cpu") != 0 ||
          name.find_first_not_of("0123456789", 3) != std::string::npos) {
        continue;
      }
      for (const char* file : {"/topology/core_cpus_list", "/topology/thread_siblings_list"}) {
        try {
          cores.insert(std::string(trim(read_text(entry.path().string() + file))));
          break;
        } catch (const std::system_error&) {
        }
      }
    }
    if (!cores.empty()) return static_cast<int>(cores.size());
    std::set<std::pair<std::string, std::string>> pairs;
    std::string package;
    scan_cpuinfo([&](std::string_view line) {
      if (auto v = cpuinfo_value(line, "physical id"))
        package = std::string(*v);
      else if (auto c = cpuinfo_value(line, "core id"))
        pairs.emplace(package, std::string(*c));
      return false;
    });
    return static_cast<int>(pairs.size());
  }

  int logical_cores() override {
    const long n = ::sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? static_cast<int>(n) : 0;
  }

 private:
  static constexpr const char* CPUFREQ = "/sys/devices/system/cpu/cpu0/cpufreq/scaling_cur_freq";

  MountTable mounts_;
  std::atomic<bool> has_cpufreq_{true};

  // Reads /proc/cpuinfo only as far as `fn` needs: the kernel builds it processor by
  // processor, and a large machine's whole text is slow to make.
  template <class Fn>
  void scan_cpuinfo(Fn fn) {
    const int fd = ::open("/proc/cpuinfo", O_RDONLY | O_CLOEXEC);
    if (fd < 0) fail(errno, "/proc/cpuinfo");
    std::string pending;
    // Small reads: the kernel makes only as many processors' entries as a read asks for.
    char buf[1024];
    bool done = false;
    while (!done) {
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        const int err = errno;
        ::close(fd);
        fail(err, "/proc/cpuinfo");
      }
      if (n == 0) {
        if (!pending.empty()) fn(std::string_view(pending));
        break;
      }
      pending.append(buf, static_cast<size_t>(n));
      size_t start = 0;
      for (size_t nl; (nl = pending.find('\n', start)) != std::string::npos; start = nl + 1) {
        if (fn(std::string_view(pending).substr(start, nl - start))) {
          done = true;
          break;
        }
      }
      pending.erase(0, start);
    }
    ::close(fd);
  }
};

}  // namespace

SystemReadings& real_system_readings() {
  static LinuxReadings readings;
  return readings;
}

}  // namespace velmo

#pragma once
// The system's own statistics and identification texts, as the system-information unit reads
// them. One interface so the unit's rules can be tested on fake readings.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmo {

// Cumulative CPU time of the whole machine since boot, in any one unit: the load between two
// readings is the busy share of the time that passed between them.
struct CpuTimes {
  double total = 0;
  double idle = 0;  // idle, waiting for I/O included
};

struct MemoryReading {
  std::uint64_t total = 0;
  std::uint64_t used = 0;
  std::uint64_t available = 0;  // what a program can get at once without swapping
  double percent = 0;           // share in use, one decimal
};

struct PartitionEntry {
  std::string device;  // each may be empty
  std::string mount;
  std::string fstype;
};

struct DiskUsageReading {
  std::uint64_t total = 0;
  std::uint64_t used = 0;
  std::uint64_t free = 0;
  double percent = 0;  // used share, one decimal
};

// Every reading may fail with std::system_error (the platform's message) unless said otherwise.
class SystemReadings {
 public:
  virtual ~SystemReadings() = default;

  virtual CpuTimes cpu_times() = 0;
  virtual MemoryReading memory() = 0;
  // The current clock in MHz, or nothing when the platform gives none.
  virtual std::optional<double> cpu_clock_mhz() = 0;
  // Mounted partitions of physical devices (disks, optical and removable drives), in the
  // platform's order; pseudo and memory file systems are left out.
  virtual std::vector<PartitionEntry> partitions() = 0;
  virtual DiskUsageReading disk_usage(const std::string& mount) = 0;
  // Seconds since the Unix epoch.
  virtual double boot_time() = 0;

  virtual std::string host_name() = 0;
  virtual std::string os_name() = 0;         // "Windows", "Linux"
  virtual std::string os_release() = 0;      // "11", "6.1.0-18-amd64"
  virtual std::string os_version() = 0;      // "10.0.22631", the kernel's build text
  virtual std::string machine_type() = 0;    // "AMD64", "x86_64"
  virtual std::string processor_text() = 0;  // may be empty
  // 0 when the platform cannot tell.
  virtual int physical_cores() = 0;
  virtual int logical_cores() = 0;
};

SystemReadings& real_system_readings();

}  // namespace velmo

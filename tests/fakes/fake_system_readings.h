/*
 * Implements SystemReadings with public fields that a test sets directly. Every reading passes
 * through take, which appends the reading's name to calls and throws when that name equals
 * fail_on. disk_usage also looks its mount up in usage and throws a permission error for a mount
 * that is absent. A test can therefore check both the values a caller builds and the order in
 * which it asked for them.
 */
#pragma once
// Readings chosen by the test; records which readings were taken, in order.
#include <functional>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "platform/stats.h"

namespace velmo {

class FakeSystemReadings : public SystemReadings {
 public:
  CpuTimes times{100, 50};
  // The figures agree with one another: 3000 of 8000 is 37.5 percent, and 3000 plus 5000 is 8000.
  MemoryReading mem{8000, 3000, 5000, 37.5};
  std::function<std::optional<double>()> clock = [] { return std::optional<double>(2400.0); };
  std::vector<PartitionEntry> parts;
  // Usage by mount point; a mount point missing here fails with an operating-system error.
  std::map<std::string, DiskUsageReading> usage;
  double boot = 1700000000.5;
  std::string host = "HOST", os = "Linux", release = "6.1", version = "#1 SMP", machine = "x86_64",
              processor = "Test CPU";
  int physical = 4, logical = 8;
  // Names of the readings taken, in order; a reading named in `fail_on` throws instead.
  std::vector<std::string> calls;
  std::string fail_on;

  CpuTimes cpu_times() override { return take("cpu_times", times); }
  MemoryReading memory() override { return take("memory", mem); }
  std::optional<double> cpu_clock_mhz() override {
    // Logged and checked against fail_on before clock runs. The 0 is discarded; only the name
    // matters.
    take("cpu_clock_mhz", 0);
    return clock();
  }
  std::vector<PartitionEntry> partitions() override { return take("partitions", parts); }
  DiskUsageReading disk_usage(const std::string& mount) override {
    // The name includes the mount, so fail_on can target one mount, for example "disk_usage /".
    take("disk_usage " + mount, 0);
    const auto it = usage.find(mount);
    if (it == usage.end()) {
      // Thrown after the attempt is logged, so calls still shows the missing mount.
      throw std::system_error(std::make_error_code(std::errc::permission_denied), mount);
    }
    return it->second;
  }
  double boot_time() override { return take("boot_time", boot); }
  std::string host_name() override { return take("host_name", host); }
  std::string os_name() override { return take("os_name", os); }
  std::string os_release() override { return take("os_release", release); }
  std::string os_version() override { return take("os_version", version); }
  std::string machine_type() override { return take("machine_type", machine); }
  std::string processor_text() override { return take("processor_text", processor); }
  int physical_cores() override { return take("physical_cores", physical); }
  int logical_cores() override { return take("logical_cores", logical); }

 private:
  template <class T>
  T take(const std::string& name, T value) {
    calls.push_back(name);
    if (name == fail_on) throw std::runtime_error("reading failed: " + name);
    return value;
  }
};

}  // namespace velmo

/*
 * Checks Linux system readings against this machine: memory that adds up, boot time matching the
 * kernel's btime in /proc/stat, core counts, host and OS names, CPU times, and partitions whose
 * usage can be read. The live-stats record is checked for field order and types, and for a first
 * CPU figure above zero after the process has been busy. The hardware-info fallback must name this
 * host and be the same on each call.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <fstream>

#include "core/system_info.h"
#include "platform/stats.h"

namespace velmo {
namespace {

using ::testing::ElementsAre;

// Keys in object order, so ElementsAre can check the order of the fields.
std::vector<std::string> keys_of(const Json& object) {
  std::vector<std::string> keys;
  for (const auto& [k, v] : object.items()) keys.push_back(k);
  return keys;
}

TEST(LinuxReadings, GiveSaneFiguresForThisMachine) {
  SystemReadings& r = real_system_readings();
  const MemoryReading m = r.memory();
  EXPECT_GT(m.total, 0u);
  // The sum must equal total exactly, not approximately.
  EXPECT_EQ(m.used + m.available, m.total);
  EXPECT_GE(m.percent, 0.0);
  EXPECT_LE(m.percent, 100.0);
  const double boot = r.boot_time();
  // A lower bound of 1e9 seconds since the epoch rules out a zero or unset boot time.
  EXPECT_GT(boot, 1e9);
  EXPECT_LT(boot, static_cast<double>(std::time(nullptr)));
  std::ifstream stat("/proc/stat");
  std::string word;
  double btime = 0;
  // Scans word by word for the "btime" label and reads the number after it. If the label is
  // absent, btime stays 0 and the comparison fails.
  while (stat >> word) {
    if (word == "btime" && stat >> btime) break;
  }
  EXPECT_NEAR(boot, btime, 2.0) << "the kernel's own boot time";
  EXPECT_GE(r.logical_cores(), 1);
  EXPECT_LE(r.physical_cores(), r.logical_cores());  // 0 where the system cannot tell
  // The zeroed buffer and the size passed one short keep a NUL at the end even if the name is
  // truncated.
  char host[256] = {};
  gethostname(host, sizeof host - 1);
  EXPECT_EQ(r.host_name(), host);
  EXPECT_EQ(r.os_name(), "Linux");
  EXPECT_FALSE(r.machine_type().empty());
  const CpuTimes t = r.cpu_times();
  EXPECT_GT(t.total, t.idle);
}

TEST(LinuxReadings, PartitionsAreThoseOfDevicesAndTheirUsageReadsBack) {
  SystemReadings& r = real_system_readings();
  for (const PartitionEntry& p : r.partitions()) {
    SCOPED_TRACE(p.mount);
    // None of these pseudo filesystems may appear among the partitions.
    for (const char* pseudo : {"proc", "sysfs", "tmpfs", "devtmpfs", "cgroup", "cgroup2", "overlay",
                               "devpts", "mqueue"}) {
      EXPECT_NE(p.fstype, pseudo);
    }
    EXPECT_FALSE(p.device.empty());
    try {
      const DiskUsageReading u = r.disk_usage(p.mount);
      EXPECT_LE(u.used, u.total);
      EXPECT_LE(u.free, u.total);
    } catch (const std::system_error&) {
      // a mount point that has gone or is hidden from us
    }
  }
  // A path that does not exist must throw rather than report zero usage.
  EXPECT_THROW(r.disk_usage("/velmo/no/such/mount"), std::system_error);
}

TEST(LiveStatsOnLinux, RecordHasEveryFieldInOrder) {
  const Json r = get_live_stats();
  EXPECT_THAT(keys_of(r), ElementsAre("cpu_percent", "cpu_current_mhz", "ram_total", "ram_used",
                                      "ram_free", "ram_percent", "boot_time", "disks"));
  EXPECT_TRUE(r["cpu_percent"].is_number_float());
  EXPECT_TRUE(r["cpu_current_mhz"].is_number_integer());
  EXPECT_TRUE(r["boot_time"].is_number_float());
  EXPECT_GT(r["ram_total"].get<std::uint64_t>(), 0u);
  for (const auto& d : r["disks"]) {
    EXPECT_THAT(keys_of(d),
                ElementsAre("device", "mount", "fstype", "total", "used", "free", "percent"));
    EXPECT_GT(d["total"].get<std::uint64_t>(), 0u);
  }
}

TEST(LiveStatsOnLinux, FirstCallReportsTheLoadSinceStartUpNotZero) {
  // This process was primed when it started; keep one core busy, then ask.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  // volatile keeps the loop from being optimised away, so the core really stays busy.
  volatile unsigned long spin = 0;
  while (std::chrono::steady_clock::now() < until) spin = spin + 1;
  EXPECT_GT(get_live_stats()["cpu_percent"].get<double>(), 0.0);
}

TEST(HardwareInfoOnLinux, FallbackRecordFromThisMachine) {
  const Json r = get_hardware_info();
  EXPECT_EQ(r["computer"], real_system_readings().host_name());
  // rfind starting at position 0 tests that the caption begins with "Linux ".
  EXPECT_EQ(r["os_caption"].get<std::string>().rfind("Linux ", 0), 0u);
  EXPECT_EQ(r["memory"], Json::array());
  // A second call must give an identical record.
  EXPECT_EQ(get_hardware_info(), r);
}

}  // namespace
}  // namespace velmo

// The inventory through the real Win32 runner and the fake powershell.exe beside this test
// program, and the Windows readings of this system.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/system_info.h"
#include "platform/stats.h"
#include "tests/fakes/fake_system_readings.h"
#include "tests/fakes/scratch_env.h"

namespace velmo {
namespace {

// Each test starts the real process runner, which finds the fake powershell.exe placed beside this
// test program; the fake appends one line to the log file on every start, so starts() tells how
// many queries actually reached it.
class InventoryThroughFakePowerShell : public ::testing::Test {
 protected:
  ScratchEnv env_;
  FakeSystemReadings readings_;
  CpuLoadMeter meter_;
  // env_ is declared above this member, and members are initialised in declaration order, so
  // env_.dir("log") already exists when this path is built.
  std::string log_ = env_.dir("log") + "\\starts.txt";

  // The child inherits this process's environment, which is how the fake learns where to log.
  void SetUp() override { SetEnvironmentVariableA("VELMO_FAKE_POWERSHELL_LOG", log_.c_str()); }
  // Both variables are cleared so a mode set by one test cannot leak into a later test's child.
  void TearDown() override {
    SetEnvironmentVariableA("VELMO_FAKE_POWERSHELL_LOG", nullptr);
    SetEnvironmentVariableA("VELMO_FAKE_POWERSHELL", nullptr);
  }
  // When no start has happened, the file does not exist, the stream fails at once and the count
  // stays 0.
  int starts() const {
    std::ifstream in(log_);
    int n = 0;
    for (std::string line; std::getline(in, line);) ++n;
    return n;
  }
  // The reference result: the same SystemInfo with false instead of true as its third argument and
  // fresh fake readings; failed queries must give exactly this.
  Json fallback() {
    FakeSystemReadings r;
    return SystemInfo(r, real_process_runner(), false, meter_).get_hardware_info();
  }
};

// The fake's document leaves cpu_name empty, so that field has to come from FakeSystemReadings,
// while its single memory object must come back as a one-element list.
TEST_F(InventoryThroughFakePowerShell, QueryDocumentIsMergedAndShaped) {
  SetEnvironmentVariableA("VELMO_FAKE_POWERSHELL", "inventory");
  SystemInfo info(readings_, real_process_runner(), true, meter_);
  const Json r = info.get_hardware_info();
  EXPECT_EQ(r["computer"],
            "PC-\xC5\x81\xC3\xB3"
            "d\xC5\xBA");
  EXPECT_EQ(r["model"], "");
  EXPECT_EQ(r["cpu_name"], "Test CPU") << "empty in the query: the fallback";
  EXPECT_EQ(r["cpu_cores"], 0);
  ASSERT_EQ(r["memory"].size(), 1u);
  EXPECT_EQ(r["memory"][0]["type"], "DDR4");
  // The capacity and the disk size do not fit in 32 bits, so they are read as 64-bit integers.
  EXPECT_EQ(r["memory"][0]["capacity"].get<std::int64_t>(), 17179869184);
  EXPECT_EQ(r["physical_disks"][0]["size"].get<std::int64_t>(), 1000204886016);
  // A second call gives the same answer while the log still shows one start, so the first result
  // is reused rather than queried again.
  EXPECT_EQ(info.get_hardware_info(), r);
  EXPECT_EQ(starts(), 1);
}

// The fake's text holds two bytes that are not valid UTF-8, and each one must become one
// replacement character.
TEST_F(InventoryThroughFakePowerShell, NonUtf8BytesInATextBecomeReplacementCharacters) {
  SetEnvironmentVariableA("VELMO_FAKE_POWERSHELL", "bytes-in-text");
  const Json r = SystemInfo(readings_, real_process_runner(), true, meter_).get_hardware_info();
  EXPECT_EQ(r["computer"], "PC-\xEF\xBF\xBD\xEF\xBF\xBD");
}

// These modes cover a nonzero exit with valid output, a top-level array, cut-off JSON, a stray
// byte after the document, and an exit with no output; each must give the fallback, and the second
// call must not start the query again.
TEST_F(InventoryThroughFakePowerShell, FailuresGiveTheFallbackWithoutASecondAttempt) {
  for (const char* mode : {"exit1", "array", "invalid", "bytes-outside", "exit42"}) {
    SCOPED_TRACE(mode);
    // Removing the log resets the start count for each mode.
    std::filesystem::remove(log_);
    SetEnvironmentVariableA("VELMO_FAKE_POWERSHELL", mode);
    SystemInfo info(readings_, real_process_runner(), true, meter_);
    EXPECT_EQ(info.get_hardware_info(), fallback());
    EXPECT_EQ(info.get_hardware_info(), fallback());
    EXPECT_EQ(starts(), 1);
  }
}

// The fake writes a complete document and then sleeps for 30 s, so the cut-off must discard output
// that has already arrived.
TEST_F(InventoryThroughFakePowerShell, AQueryPastEightSecondsIsCutOffAndGivesTheFallback) {
  SetEnvironmentVariableA("VELMO_FAKE_POWERSHELL", "sleep");
  SystemInfo info(readings_, real_process_runner(), true, meter_);
  EXPECT_EQ(info.get_hardware_info(), fallback());
  EXPECT_EQ(info.get_hardware_info(), fallback());
  EXPECT_EQ(starts(), 1);
}

TEST(Win32Readings, GiveSaneFiguresForThisSystem) {
  SystemReadings& r = real_system_readings();
  const MemoryReading m = r.memory();
  EXPECT_GT(m.total, 0u);
  // The test requires the sum to be exact, not approximate.
  EXPECT_EQ(m.used + m.available, m.total);
  EXPECT_GT(r.boot_time(), 1e9);
  EXPECT_EQ(r.os_name(), "Windows");
  EXPECT_FALSE(r.os_release().empty());
  EXPECT_EQ(r.machine_type(), "AMD64");
  EXPECT_FALSE(r.host_name().empty());
  EXPECT_GE(r.logical_cores(), r.physical_cores());
  const CpuTimes t = r.cpu_times();
  EXPECT_GE(t.total, t.idle);
  bool any = false;
  for (const PartitionEntry& p : r.partitions()) {
    SCOPED_TRACE(p.mount);
    // On Windows each partition is reported by its drive root, three characters long, as both
    // device and mount.
    EXPECT_EQ(p.device, p.mount);
    EXPECT_EQ(p.mount.size(), 3u);  // "C:\"
    // A drive whose usage cannot be read throws system_error and is skipped; only one readable
    // drive is required.
    try {
      const DiskUsageReading u = r.disk_usage(p.mount);
      EXPECT_LE(u.used, u.total);
      any = true;
    } catch (const std::system_error&) {
    }
  }
  EXPECT_TRUE(any) << "at least the system drive";
  // A drive that does not exist must throw rather than report zeros.
  EXPECT_THROW(r.disk_usage("Q:\\velmo\\none\\"), std::system_error);
}

// The key order is compared as items() yields it, so the record must keep its keys in the order
// they were written.
TEST(Win32Readings, LiveStatsRecordInOrder) {
  const Json s = get_live_stats();
  std::vector<std::string> keys;
  for (const auto& [k, v] : s.items()) keys.push_back(k);
  EXPECT_EQ(keys,
            (std::vector<std::string>{"cpu_percent", "cpu_current_mhz", "ram_total", "ram_used",
                                      "ram_free", "ram_percent", "boot_time", "disks"}));
  EXPECT_FALSE(s["disks"].empty());
}

}  // namespace
}  // namespace velmo

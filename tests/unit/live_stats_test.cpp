/*
 * Tests SystemInfo::get_live_stats and CpuLoadMeter. get_live_stats gathers CPU load, clock speed,
 * memory, boot time and per-partition disk usage into one record with a fixed key order.
 * CpuLoadMeter turns cumulative total and idle times into a busy percentage since its previous
 * reading. The meter is shared by reference, so a call from any SystemInfo using it moves the
 * baseline for all of them. Clock failures and failed usage reads for individual partitions are
 * absorbed; the other readings' failures make the call throw.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/system_info.h"
#include "tests/fakes/fake_process_runner.h"
#include "tests/fakes/fake_system_readings.h"

namespace velmo {
namespace {

using ::testing::ElementsAre;

std::vector<std::string> keys_of(const Json& object) {
  std::vector<std::string> keys;
  for (const auto& [k, v] : object.items()) keys.push_back(k);
  return keys;
}

class LiveStatsTest : public ::testing::Test {
 protected:
  FakeSystemReadings readings_;
  FakeProcessRunner runner_;
  CpuLoadMeter meter_;
  // Built with the flag true, yet live stats are expected to start no process.
  SystemInfo info_{readings_, runner_, true, meter_};
};

TEST_F(LiveStatsTest, RecordHoldsEveryReadingInOrder) {
  readings_.parts = {{"/dev/sda1", "/", "ext4"}};
  // Usage values are total, used, free and percent, as the expected record below shows.
  readings_.usage["/"] = {1000, 600, 300, 66.7};
  const Json r = info_.get_live_stats();
  // cpu_percent is 0.0 because this is the meter's first reading; the RAM figures come from the
  // default fake readings.
  EXPECT_EQ(to_compact_json(r),
            R"({"cpu_percent":0.0,"cpu_current_mhz":2400,"ram_total":8000,"ram_used":3000,)"
            R"("ram_free":5000,"ram_percent":37.5,"boot_time":1700000000.5,"disks":[)"
            R"({"device":"/dev/sda1","mount":"/","fstype":"ext4","total":1000,"used":600,)"
            R"("free":300,"percent":66.7}]})");
  // CPU times are read first, so the load baseline moves before any later reading can fail.
  EXPECT_THAT(readings_.calls, ElementsAre("cpu_times", "memory", "cpu_clock_mhz", "partitions",
                                           "disk_usage /", "boot_time"));
  EXPECT_TRUE(runner_.requests.empty());
}

TEST_F(LiveStatsTest, DisksSkipRepeatedUnreadableAndEmptyPartitions) {
  readings_.parts = {
      {"/dev/a", "/", "ext4"},
      {"/dev/b", "/", "xfs"},           // same mount point: passed over, usage not read
      {"", "/mnt/usb", ""},             // no device name, no type
      {"/dev/c", "/cdrom", "iso9660"},  // no medium: usage fails
      {"/dev/d", "/cdrom", "udf"},      // seen already although its usage failed
      {"/dev/e", "/zero", "ext4"},      // total 0
      {"/dev/f", "/data", "btrfs"},
  };
  readings_.usage["/"] = {100, 50, 50, 50.0};
  readings_.usage["/mnt/usb"] = {10, 1, 9, 10.0};
  readings_.usage["/zero"] = {0, 0, 0, 0.0};
  readings_.usage["/data"] = {7, 7, 0, 100.0};
  const Json disks = info_.get_live_stats()["disks"];
  // Three disks remain: / and /mnt/usb and /data. The /cdrom usage failed, the second /cdrom and
  // the second / were skipped as repeated mount points, and /zero was dropped for its total of 0.
  ASSERT_EQ(disks.size(), 3u);
  EXPECT_EQ(disks[0]["device"], "/dev/a");
  EXPECT_EQ(disks[0]["fstype"], "ext4");
  // With no device name, the mount point stands in for the device; the missing type becomes a
  // fixed placeholder character.
  EXPECT_EQ(disks[1]["device"], "/mnt/usb");
  EXPECT_EQ(disks[1]["fstype"], "\u2014");
  EXPECT_EQ(disks[2]["mount"], "/data");
  EXPECT_THAT(keys_of(disks[1]),
              ElementsAre("device", "mount", "fstype", "total", "used", "free", "percent"));
  std::vector<std::string> usage_reads;
  for (const auto& c : readings_.calls) {
    if (c.rfind("disk_usage ", 0) == 0) usage_reads.push_back(c.substr(11));
  }
  // Usage is read once per mount point, so a repeated mount point is not read again, even after
  // its first read failed.
  EXPECT_THAT(usage_reads, ElementsAre("/", "/mnt/usb", "/cdrom", "/zero", "/data"));
}

TEST_F(LiveStatsTest, NoPartitionsGivesAnEmptyListAndEverythingElse) {
  const Json r = info_.get_live_stats();
  EXPECT_EQ(r["disks"], Json::array());
  // Every key is present in order even when the disk list is empty.
  EXPECT_THAT(keys_of(r), ElementsAre("cpu_percent", "cpu_current_mhz", "ram_total", "ram_used",
                                      "ram_free", "ram_percent", "boot_time", "disks"));
}

TEST_F(LiveStatsTest, ClockIsRoundedHalfToEvenAndZeroWhenMissingOrBroken) {
  using Clock = std::function<std::optional<double>()>;
  // The clock is rounded half to even, so 2399.6 gives 2400. Missing, NaN or infinite values, and
  // a clock that throws, give 0.
  const std::pair<Clock, long long> cases[] = {
      {[] { return std::optional<double>(800.5); }, 800},
      {[] { return std::optional<double>(801.5); }, 802},
      {[] { return std::optional<double>(2399.6); }, 2400},
      {[] { return std::optional<double>(); }, 0},
      {[] { return std::optional<double>(std::nan("")); }, 0},
      {[] { return std::optional<double>(std::numeric_limits<double>::infinity()); }, 0},
      {[]() -> std::optional<double> { throw std::invalid_argument("cpu MHz: n/a"); }, 0},
      {[]() -> std::optional<double> {
         throw std::system_error(std::make_error_code(std::errc::io_error));
       },
       0},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    readings_.clock = cases[i].first;
    const Json r = info_.get_live_stats();
    EXPECT_EQ(r["cpu_current_mhz"], cases[i].second) << "case " << i;
    // The clock value stays a JSON integer, never a float such as 800.0.
    EXPECT_TRUE(r["cpu_current_mhz"].is_number_integer());
  }
}

TEST_F(LiveStatsTest, ReadingFailuresOtherThanTheClockAndDiskUsageFailTheCall) {
  // Making each of these readings throw makes the whole call throw runtime_error.
  for (const char* reading : {"cpu_times", "memory", "partitions", "boot_time", "disk_usage /x"}) {
    SCOPED_TRACE(reading);
    readings_.parts = {{"/dev/x", "/x", "ext4"}};
    readings_.usage["/x"] = {1, 1, 0, 100.0};
    readings_.fail_on = reading;
    EXPECT_THROW(info_.get_live_stats(), std::runtime_error);
  }
}

TEST_F(LiveStatsTest, CpuLoadCoversTheTimeSinceThePreviousReadingOfAnyCall) {
  // Times are cumulative total and idle. The first call has no baseline and reports 0.0.
  readings_.times = {1000, 400};
  EXPECT_EQ(info_.get_live_stats()["cpu_percent"], 0.0) << "no earlier reading";
  // Total rose by 100 and idle by 25, so 75 of 100 were busy, giving 75.0.
  readings_.times = {1100, 425};  // 75 of 100 busy
  EXPECT_EQ(info_.get_live_stats()["cpu_percent"], 75.0);
  // The same times again means no elapsed total, and the load is reported as 0.0.
  EXPECT_EQ(info_.get_live_stats()["cpu_percent"], 0.0) << "no time passed";
  // A call that fails after its CPU reading still moves the baseline.
  readings_.times = {1200, 500};
  readings_.fail_on = "memory";
  EXPECT_THROW(info_.get_live_stats(), std::runtime_error);
  readings_.fail_on.clear();
  // The baseline {1200, 500} came from the failed call: total rose by 100 and idle by 90, so 10
  // were busy.
  readings_.times = {1300, 590};  // 10 of 100 busy since the failed call
  EXPECT_EQ(info_.get_live_stats()["cpu_percent"], 10.0);
  // Another user of the same baseline takes the next reading: only the rest is reported.
  SystemInfo other(readings_, runner_, false, meter_);
  readings_.times = {1400, 690};
  // other takes the {1400, 690} reading. info_ then sees total up 3 and idle up 0, giving 100.0.
  other.get_live_stats();
  readings_.times = {1403, 690};
  EXPECT_EQ(info_.get_live_stats()["cpu_percent"], 100.0);
}

TEST(CpuLoadMeter, StaysWithinZeroAndHundredWhenCountersStepBack) {
  FakeSystemReadings readings;
  CpuLoadMeter meter;
  readings.times = {1000, 500};
  meter.read(readings);
  // Idle rose by 200 while total rose by 100, so busy time would be negative; it is held at 0.0.
  readings.times = {1100, 700};  // idle grew more than the total
  EXPECT_EQ(meter.read(readings), 0.0);
  // Idle fell by 50 while total rose by 100, so busy would be 150 of 100; it is held at 100.0.
  readings.times = {1200, 650};  // idle stepped back
  EXPECT_EQ(meter.read(readings), 100.0);
  readings.times = {1203, 651};  // 2 of 3 busy: one decimal
  // 2 of 3 busy is 66.666…, which is written with one decimal as 66.7.
  EXPECT_EQ(to_compact_json(Json(meter.read(readings))), "66.7");
}

}  // namespace
}  // namespace velmo

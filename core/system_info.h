#pragma once
// The system-information unit: the hardware inventory (one PowerShell query completed by
// local readings, kept for the rest of the run) and the live load figures.
#include <mutex>
#include <optional>
#include <string>

#include "core/failure.h"
#include "core/json.h"
#include "platform/os.h"
#include "platform/process.h"
#include "platform/stats.h"

namespace velmo {

// Written before every PowerShell script: UTF-8 output without a byte-order mark, and no
// progress records on the error stream.
inline constexpr const char* POWERSHELL_PREFIX =
    "[Console]::OutputEncoding=[System.Text.UTF8Encoding]::new();"
    "$ProgressPreference='SilentlyContinue';";
inline constexpr int POWERSHELL_TIMEOUT_SECONDS = 8;

// The CPU-load baseline. Every reading reports the busy share since the reading before it,
// whoever took that one, and becomes the baseline of the next.
class CpuLoadMeter {
 public:
  // Percent with one decimal; 0 for the very first reading or when no time has passed.
  double read(SystemReadings& readings);

 private:
  std::mutex mutex_;
  std::optional<CpuTimes> last_;
};

// The one baseline of the process, primed when the program starts.
CpuLoadMeter& process_cpu_load_meter();

class SystemInfo {
 public:
  explicit SystemInfo(SystemReadings& readings = real_system_readings(),
                      ProcessRunner& runner = real_process_runner(), bool is_windows = IS_WINDOWS,
                      CpuLoadMeter& cpu_meter = process_cpu_load_meter());

  // The inventory; the first call that completes stores its record, later calls return it.
  Json get_hardware_info();
  // Fresh readings on every call.
  Json get_live_stats();

  // The JSON value a PowerShell script writes, or an empty object on any failure.
  Json _run_powershell_json(const std::string& script, int timeout = POWERSHELL_TIMEOUT_SECONDS);
  // The memory-type name of an SMBIOS code ("RAM" for anything unknown or unreadable).
  static std::string _ram_type(const Json& code);

 private:
  Json _fallback_record();

  SystemReadings& readings_;
  ProcessRunner& runner_;
  bool is_windows_;
  CpuLoadMeter& cpu_meter_;
  std::mutex stored_mutex_;  // guards only the check and the store, never the computing
  std::optional<Json> stored_;
};

inline constexpr OpSite GET_HARDWARE_INFO_SITE = op_site("get_hardware_info");
Json get_hardware_info();

inline constexpr OpSite GET_LIVE_STATS_SITE = op_site("get_live_stats");
Json get_live_stats();

}  // namespace velmo

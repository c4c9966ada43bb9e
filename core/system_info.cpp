#include "core/system_info.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <string_view>
#include <system_error>
#include <unordered_set>
#include <utility>

#include "core/inventory_script.h"
#include "platform/env.h"
#include "platform/text.h"

namespace velmo {
namespace {

bool empty_for_merge(const Json& v) {
  return v.is_null() || (v.is_string() && v.get_ref<const std::string&>().empty()) ||
         (v.is_array() && v.empty());
}

// The query delivers its lists as arrays of objects; one instance may come as a bare object.
// Anything else in a list's place (null, false, 0, text, an empty object) means no entries,
// and elements that are not objects are dropped, so the page only ever sees records.
Json shape_list(const Json& v) {
  Json list = Json::array();
  if (v.is_object()) {
    if (!v.empty()) list.push_back(v);
  } else if (v.is_array()) {
    for (const auto& e : v) {
      if (e.is_object()) list.push_back(e);
    }
  }
  return list;
}

std::string_view trim_ascii_space(std::string_view s) {
  constexpr const char* SPACE = " \t\r\n\f\v";
  const auto b = s.find_first_not_of(SPACE);
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(SPACE) - b + 1);
}

// A text read as a decimal whole number: optional blanks around, an optional sign, digits.
std::optional<long long> parse_whole_number(std::string_view text) {
  text = trim_ascii_space(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  const bool negative = text.front() == '-';
  const std::string_view digits = negative ? text.substr(1) : text;
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  long long v = 0;
  const auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || p != text.data() + text.size()) return std::nullopt;  // overflow
  return v;
}

std::optional<long long> memory_type_code(const Json& code) {
  switch (code.type()) {
    case Json::value_t::number_integer:
      return code.get<long long>();
    case Json::value_t::number_unsigned: {
      const auto u = code.get<unsigned long long>();
      if (u > static_cast<unsigned long long>(LLONG_MAX)) return std::nullopt;
      return static_cast<long long>(u);
    }
    case Json::value_t::number_float: {
      const double d = std::trunc(code.get<double>());
      if (!std::isfinite(d) || std::fabs(d) > 1e18) return std::nullopt;
      return static_cast<long long>(d);
    }
    case Json::value_t::string:
      return parse_whole_number(code.get_ref<const std::string&>());
    default:
      return std::nullopt;
  }
}

long long clock_mhz(SystemReadings& readings) {
  try {
    const std::optional<double> mhz = readings.cpu_clock_mhz();
    if (!mhz || !std::isfinite(*mhz) || std::fabs(*mhz) > 1e15) return 0;
    return round_half_even(*mhz);
  } catch (...) {
    return 0;  // the clock is a nicety: its failure never fails the call
  }
}

SystemInfo& process_system_info() {
  static SystemInfo info;
  return info;
}

// Takes the first CPU-load reading when the program starts, so the first call reports the
// load since start-up instead of 0. A failure here must not stop the program.
[[maybe_unused]] const bool CPU_LOAD_PRIMED = [] {
  try {
    process_cpu_load_meter().read(real_system_readings());
  } catch (...) {
  }
  return true;
}();

}  // namespace

double CpuLoadMeter::read(SystemReadings& readings) {
  // The reading is taken under the lock, so the baseline always moves forward in time.
  std::lock_guard lock(mutex_);
  const CpuTimes now = readings.cpu_times();
  const std::optional<CpuTimes> before = std::exchange(last_, now);
  if (!before) return 0.0;
  const double total = now.total - before->total;
  if (!(total > 0)) return 0.0;
  const double busy = total - (now.idle - before->idle);
  // Counters of some kernels step back a little; the share still stays within 0..100.
  return round_one_decimal(std::clamp(busy / total * 100.0, 0.0, 100.0));
}

CpuLoadMeter& process_cpu_load_meter() {
  static CpuLoadMeter meter;
  return meter;
}

SystemInfo::SystemInfo(SystemReadings& readings, ProcessRunner& runner, bool is_windows,
                       CpuLoadMeter& cpu_meter)
    : readings_(readings), runner_(runner), is_windows_(is_windows), cpu_meter_(cpu_meter) {}

Json SystemInfo::_run_powershell_json(const std::string& script, int timeout) {
  if (!is_windows_) return Json::object();
  try {
    ProcessRequest request;
    request.program = "powershell.exe";
    request.args = {"-NoProfile", "-NonInteractive", "-Command", POWERSHELL_PREFIX + script};
    request.creation_flags = CREATE_NO_WINDOW;
    request.capture = true;
    request.wait = true;
    request.timeout = std::chrono::seconds(timeout);
    const ProcessResult result = runner_.run(request);
    if (result.timed_out || result.exit_code != 0) return Json::object();
    const std::string text = sanitize_utf8(result.out);
    const std::string_view body = trim_ascii_space(text);
    if (body.empty()) return Json::object();
    return Json::parse(body);
  } catch (...) {
    return Json::object();
  }
}

std::string SystemInfo::_ram_type(const Json& code) {
  const std::optional<long long> c = memory_type_code(code);
  if (!c) return "RAM";
  switch (*c) {
    case 20:
      return "DDR";
    case 21:
      return "DDR2";
    case 24:
      return "DDR3";
    case 26:
      return "DDR4";
    case 30:
      return "LPDDR4";
    case 34:
      return "DDR5";
    case 35:
      return "LPDDR5";
    default:
      return "RAM";
  }
}

Json SystemInfo::_fallback_record() {
  // Read in the order of the record's fields.
  const std::string host = readings_.host_name();
  const std::string machine = readings_.machine_type();
  const std::string os_name = readings_.os_name();
  const std::string os_release = readings_.os_release();
  const std::string os_version = readings_.os_version();
  const std::string arch = readings_.machine_type();
  std::string cpu_name = readings_.processor_text();
  if (cpu_name.empty()) cpu_name = get_env("PROCESSOR_IDENTIFIER").value_or("Procesor");
  const int cores = readings_.physical_cores();
  const int threads = readings_.logical_cores();

  Json r = Json::object();
  r["computer"] = host;
  r["manufacturer"] = "";
  r["model"] = "";
  r["system_type"] = machine;
  r["os_caption"] = os_name + " " + os_release;
  r["os_version"] = os_version;
  r["os_build"] = "";
  r["os_arch"] = arch;
  r["cpu_name"] = cpu_name;
  r["cpu_max_mhz"] = 0;
  r["cpu_socket"] = "";
  r["cpu_cores"] = cores;
  r["cpu_threads"] = threads;
  r["motherboard_manufacturer"] = "";
  r["motherboard_product"] = "";
  r["motherboard_version"] = "";
  r["bios_manufacturer"] = "";
  r["bios_version"] = "";
  r["bios_date"] = "";
  r["memory"] = Json::array();
  r["gpus"] = Json::array();
  r["physical_disks"] = Json::array();
  return r;
}

Json SystemInfo::get_hardware_info() {
  {
    std::lock_guard lock(stored_mutex_);
    if (stored_) return *stored_;
  }
  const Json fallback = _fallback_record();
  Json record = fallback;
  if (is_windows_) {
    Json query = _run_powershell_json(std::string(INVENTORY_SCRIPT));
    if (!query.is_object()) query = Json::object();
    // The record's own fields in their order, each from the query unless the query left it
    // empty; then whatever else the query wrote, untouched.
    record = Json::object();
    for (const auto& [key, value] : fallback.items()) {
      const auto it = query.find(key);
      record[key] = (it == query.end() || empty_for_merge(*it)) ? value : *it;
    }
    for (const auto& [key, value] : query.items()) {
      if (!record.contains(key)) record[key] = value;
    }
    record["memory"] = shape_list(record["memory"]);
    for (auto& module : record["memory"]) {
      const auto code = module.find("memory_type");
      module["type"] = _ram_type(code == module.end() ? Json() : *code);
    }
    record["gpus"] = shape_list(record["gpus"]);
    record["physical_disks"] = shape_list(record["physical_disks"]);
  }
  std::lock_guard lock(stored_mutex_);
  if (!stored_) stored_ = record;  // the first record completed is the one kept
  return record;
}

Json SystemInfo::get_live_stats() {
  const double cpu_percent = cpu_meter_.read(readings_);
  const MemoryReading memory = readings_.memory();
  const long long mhz = clock_mhz(readings_);

  Json disks = Json::array();
  std::unordered_set<std::string> seen;
  for (const PartitionEntry& p : readings_.partitions()) {
    // Counted as seen before its usage is read: a second entry for the same mount point
    // is passed over even when the first could not be read.
    if (!seen.insert(p.mount).second) continue;
    DiskUsageReading usage;
    try {
      usage = readings_.disk_usage(p.mount);
    } catch (const std::system_error&) {
      continue;  // no medium, access denied: the drive is simply not listed
    }
    if (usage.total == 0) continue;
    Json d = Json::object();
    d["device"] = p.device.empty() ? p.mount : p.device;
    d["mount"] = p.mount;
    d["fstype"] = p.fstype.empty() ? "\u2014" : p.fstype;
    d["total"] = usage.total;
    d["used"] = usage.used;
    d["free"] = usage.free;
    d["percent"] = usage.percent;
    disks.push_back(std::move(d));
  }
  const double boot_time = readings_.boot_time();

  Json r = Json::object();
  r["cpu_percent"] = cpu_percent;
  r["cpu_current_mhz"] = mhz;
  r["ram_total"] = memory.total;
  r["ram_used"] = memory.used;
  r["ram_free"] = memory.available;
  r["ram_percent"] = memory.percent;
  r["boot_time"] = boot_time;
  r["disks"] = std::move(disks);
  return r;
}

Json get_hardware_info() {
  return process_system_info().get_hardware_info();
}

Json get_live_stats() {
  return process_system_info().get_live_stats();
}

}  // namespace velmo

/*
 * Gives every public bridge operation the same JSON envelope. `_safe` runs one service call and
 * answers {"ok": true, "data": ...}, or, when the call throws, hands the exception to
 * `failure_envelope`. That answer has "ok": false, the exception message and a detail text listing
 * the call levels, outermost first. `truthy` normalizes page-supplied arguments before they reach
 * a service.
 */
#include "app/api.h"

#include <string>
#include <vector>

#include "core/system_info.h"

namespace velmo {

Api::Api() {}

// Examples: 0 and 0.0 are false, "0" is true because it is a non-empty string, and [0] is true
// because the array is not empty; any other JSON type counts as true.
bool Api::truthy(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null: return false;
    case Json::value_t::boolean: return v.get<bool>();
    case Json::value_t::number_integer: return v.get<long long>() != 0;
    case Json::value_t::number_unsigned: return v.get<unsigned long long>() != 0;
    case Json::value_t::number_float: return v.get<double>() != 0.0;
    case Json::value_t::string: return !v.get_ref<const std::string&>().empty();
    case Json::value_t::array:
    case Json::value_t::object: return !v.empty();
    default: return true;
  }
}

// With heading "H", levels {"a", "b"} and an exception saying "boom", detail is "H\n  a\n
// b\n<kind>: boom", where kind comes from failure_kind_name; "error" carries only the bare
// message.
ApiResult Api::failure_envelope(const std::exception& e, const std::string& heading,
                                const std::vector<std::string>& levels) {
  std::string detail = heading;
  for (const auto& level : levels) detail += "\n  " + level;
  detail += "\n" + failure_kind_name(e) + ": " + e.what();
  ApiResult r;
  r["ok"] = false;
  r["error"] = e.what();
  r["detail"] = detail;
  return r;
}

namespace {
// Formats one call level as "<unit>:<line> in <op>", with the path shortened by source_unit.
std::string level_text(const char* file, unsigned line, const char* op) {
  return source_unit(file) + ":" + std::to_string(line) + " in " + op;
}
}  // namespace

// Heading and levels are built before the try so both catch paths report the same two levels: this
// wrapper first, then the service operation's site.
ApiResult Api::_safe(const char* public_op, const OpSite& service,
                     const std::function<Json()>& op) {
  // Default-constructed here, so it records this function's own file and line, not the caller's.
  const auto here = std::source_location::current();
  const std::string heading =
      std::string("Failure in bridge operation ") + public_op + " (outermost call first):";
  const std::vector<std::string> levels = {
      level_text(here.file_name(), here.line(), "_safe"),
      level_text(service.unit, service.line, service.operation)};
  try {
    Json data = op();
    ApiResult r;
    r["ok"] = true;
    r["data"] = std::move(data);
    return r;
  } catch (const std::exception& e) {
    return failure_envelope(e, heading, levels);
  } catch (...) {
    // A throw of a non-std type is wrapped in a local exception with an empty message, so
    // failure_envelope still receives a std::exception; the envelope's "error" is then empty.
    struct Unknown : std::exception {
      const char* what() const noexcept override { return ""; }
    } unknown;
    return failure_envelope(unknown, heading, levels);
  }
}

ApiResult Api::get_hardware_info() {
  return _safe("get_hardware_info", GET_HARDWARE_INFO_SITE, [] { return velmo::get_hardware_info(); });
}

ApiResult Api::get_live_stats() {
  return _safe("get_live_stats", GET_LIVE_STATS_SITE, [] { return velmo::get_live_stats(); });
}

ApiResult Api::start_cleaner_scan() {
  return _safe("start_cleaner_scan", CleanerService::START_SCAN_SITE,
               [this] { return cleaner.start_scan(); });
}

ApiResult Api::get_cleaner_scan_status() {
  return _safe("get_cleaner_scan_status", CleanerService::GET_SCAN_STATUS_SITE,
               [this] { return cleaner.get_scan_status(); });
}

ApiResult Api::scan_cleaner() {
  return _safe("scan_cleaner", CleanerService::SCAN_SITE, [this] { return cleaner.scan(); });
}

ApiResult Api::clean_categories(const Json& category_ids) {
  // A falsy argument (null, false, "", [] or {}) becomes an empty array, while a truthy non-array
  // such as 5 is passed on unchanged; capturing `ids` by reference holds because `_safe` runs the
  // call before returning.
  const Json ids = truthy(category_ids) ? category_ids : Json::array();
  return _safe("clean_categories", CleanerService::CLEAN_SITE,
               [this, &ids] { return cleaner.clean(ids); });
}

ApiResult Api::empty_recycle_bin() {
  return _safe("empty_recycle_bin", CleanerService::EMPTY_RECYCLE_BIN_SITE,
               [this] { return cleaner.empty_recycle_bin(); });
}

ApiResult Api::get_startup_items() {
  return _safe("get_startup_items", StartupService::LIST_ITEMS_SITE,
               [this] { return startup.list_items(); });
}

ApiResult Api::set_startup_enabled(const Json& item_id, const Json& enabled) {
  // Converted before the call, so 1 gives true, while "" gives false and "false" gives true, since
  // only emptiness makes a string false.
  const bool on = truthy(enabled);
  return _safe("set_startup_enabled", StartupService::SET_ENABLED_SITE,
               [&] { return startup.set_enabled(item_id, on); });
}

ApiResult Api::run_tool(const Json& tool_id) {
  return _safe("run_tool", ToolsService::RUN_SITE, [&] { return tools.run(tool_id); });
}

}  // namespace velmo

/*
 * Maps a request name to a bridge method. Each entry gives a name, an exact argument count and a
 * call. `dispatch_request_text` parses the request text and passes the name and args to
 * `dispatch`. `dispatch` checks the args and looks up the name. Every refusal becomes a failure
 * envelope instead of an exception.
 */
#include "app/dispatcher.h"

#include <array>
#include <string>

namespace velmo {
namespace {

// `arity` is the exact argument count; `call` indexes args directly, which stays in range because
// dispatch checks the size first.
struct Operation {
  std::string_view name;
  size_t arity;
  ApiResult (*call)(Api&, const Json& args);
};

// Keep in the order the bridge declares them.
const Operation OPERATIONS[] = {
    {"get_hardware_info", 0, [](Api& a, const Json&) { return a.get_hardware_info(); }},
    {"get_live_stats", 0, [](Api& a, const Json&) { return a.get_live_stats(); }},
    {"start_cleaner_scan", 0, [](Api& a, const Json&) { return a.start_cleaner_scan(); }},
    {"get_cleaner_scan_status", 0,
     [](Api& a, const Json&) { return a.get_cleaner_scan_status(); }},
    {"scan_cleaner", 0, [](Api& a, const Json&) { return a.scan_cleaner(); }},
    {"clean_categories", 1, [](Api& a, const Json& args) { return a.clean_categories(args[0]); }},
    {"empty_recycle_bin", 0, [](Api& a, const Json&) { return a.empty_recycle_bin(); }},
    {"get_startup_items", 0, [](Api& a, const Json&) { return a.get_startup_items(); }},
    {"set_startup_enabled", 2,
     [](Api& a, const Json& args) { return a.set_startup_enabled(args[0], args[1]); }},
    {"run_tool", 1, [](Api& a, const Json& args) { return a.run_tool(args[0]); }},
};

// Wraps the message in InvalidValueFailure with no call levels.
ApiResult host_failure(const std::string& message) {
  return Api::failure_envelope(InvalidValueFailure(message), "Bridge request refused:", {});
}

}  // namespace

// Null args count as an empty array, so run_tool with null is refused (0 given, 1 expected), while
// ["x"] calls run_tool("x"); the table is scanned linearly.
ApiResult dispatch(Api& api, std::string_view op, const Json& args) {
  static const Json NO_ARGS = Json::array();
  const Json& list = args.is_null() ? NO_ARGS : args;
  if (!list.is_array()) return host_failure("Argumenty wywołania muszą być tablicą JSON.");
  for (const auto& o : OPERATIONS) {
    if (o.name != op) continue;
    if (list.size() != o.arity) {
      return host_failure("Operacja " + std::string(op) + " przyjmuje " + std::to_string(o.arity) +
                          " argumentów, podano " + std::to_string(list.size()) + ".");
    }
    return o.call(api, list);
  }
  return host_failure("Nieznana operacja: " + std::string(op) + ".");
}

// A parse error is caught here; a request without "args" gets null, meaning no arguments, and
// other fields are ignored.
ApiResult dispatch_request_text(Api& api, std::string_view request) {
  Json req;
  try {
    req = Json::parse(request);
  } catch (const std::exception&) {
    return host_failure("Żądanie nie jest poprawnym JSON.");
  }
  if (!req.is_object() || !req.contains("op") || !req["op"].is_string())
    return host_failure("Żądanie musi być obiektem JSON z polem \"op\".");
  const Json args = req.contains("args") ? req["args"] : Json();
  return dispatch(api, req["op"].get<std::string>(), args);
}

}  // namespace velmo

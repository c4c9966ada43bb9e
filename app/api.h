#pragma once
// The bridge object: the only door between the page and the system. Each public operation
// forwards to exactly one service operation through `_safe` and answers with an envelope.
#include <functional>
#include <source_location>

#include "core/failure.h"
#include "core/cleaner.h"
#include "core/json.h"
#include "core/startup.h"
#include "core/tools.h"

namespace velmo {

using ApiResult = Json;

class Api {
 public:
  Api();
  Api(const Api&) = delete;
  Api& operator=(const Api&) = delete;

  ApiResult get_hardware_info();
  ApiResult get_live_stats();
  ApiResult start_cleaner_scan();
  ApiResult get_cleaner_scan_status();
  ApiResult scan_cleaner();
  ApiResult clean_categories(const Json& category_ids);
  ApiResult empty_recycle_bin();
  ApiResult get_startup_items();
  ApiResult set_startup_enabled(const Json& item_id, const Json& enabled);
  ApiResult run_tool(const Json& tool_id);

  // Builds the failure envelope for `e` as `_safe` would; hosts use it for their own errors
  // (bad request lines) so every answer has the same shape.
  static ApiResult failure_envelope(const std::exception& e, const std::string& heading,
                                    const std::vector<std::string>& levels);

  // Truthiness as the page's values are read: null, false, 0, "", [] and {} are false.
  static bool truthy(const Json& value);

 private:
  ApiResult _safe(const char* public_op, const OpSite& service, const std::function<Json()>& op);

 public:
  // The services, built in this order and kept for the whole run.
  CleanerService cleaner;
  StartupService startup;
  ToolsService tools;
};

}  // namespace velmo

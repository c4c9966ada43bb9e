#pragma once
// The one table of public operations that every host (window, web server, command line)
// goes through: name -> number of arguments -> call into the bridge.
#include <string_view>

#include "app/api.h"

namespace velmo {

// Runs `op` with `args` (a JSON array, or null for none). An unknown name, arguments that are
// not an array, or the wrong number of them give a failure envelope; this never throws.
ApiResult dispatch(Api& api, std::string_view op, const Json& args);

// Parses one request `{"op": ..., "args": [...]}` and dispatches it; a line that is not such
// an object gets a failure envelope naming the problem.
ApiResult dispatch_request_text(Api& api, std::string_view request);

}  // namespace velmo

#pragma once
// Connects the page's script messages to the dispatcher: requests run on the call pool, answers
// come back on the GTK main thread.
#include <webkit2/webkit2.h>

#include <string>

#include "app/api.h"

namespace velmo {

// Registers the "velmo" handler on `manager` and answers calls for `view`, only while the view
// shows `page_uri`. Lives as long as the process.
void attach_bridge(WebKitUserContentManager* manager, WebKitWebView* view, Api& api,
                   const std::string& page_uri);

}  // namespace velmo

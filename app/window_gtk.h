#pragma once
// The desktop window: one GTK window holding a WebKit view on the program's own page, with the
// bridge offered to that page's scripts.
//
// The page calls the bridge through the script message handler "velmo":
//   window.webkit.messageHandlers.velmo.postMessage(JSON.stringify({op: "...", args: [...]}))
// returns a Promise that resolves to the envelope as JSON text (parse it with JSON.parse; text
// keeps the members in their order, which the message channel would not). The Promise is
// rejected with a message when the window refuses the call (not the program's own page, or too
// many calls waiting).
#include <optional>
#include <string>

#include "app/api.h"

namespace velmo {

struct WindowSettings {
  std::string title;
  std::string page_uri;  // file URI of the page; the only document the view may show
  int width = 0;
  int height = 0;
  int min_width = 0;
  int min_height = 0;
  bool resizable = true;
  bool framed = true;
  std::string background;  // "#rrggbb"
  bool debug = false;      // developer tools and the inspector
  std::optional<std::string> icon_path;
};

// Opens the window and runs GTK's loop until it is closed. GTK must be initialised. `api` must
// outlive every call the page makes, that is, the whole process.
void run_window(Api& api, const WindowSettings& settings);

}  // namespace velmo

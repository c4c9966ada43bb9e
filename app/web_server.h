#pragma once
// The loopback web host: the page's files and the bridge over HTTP on 127.0.0.1, for
// browser tests and for users who prefer a browser to the window.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "app/api.h"

namespace httplib {
class Server;
}

namespace velmo {

struct WebServerOptions {
  std::filesystem::path ui_dir;  // the folder holding index.html
  uint16_t port = 0;             // 0: any free port
  // Workers serving connections. Calls that block for long (a consent prompt, the first
  // inventory) each hold one, so there must be room left for polling beside them.
  size_t threads = 16;
};

// The Content-Security-Policy sent with every answer: the page's own, plus frame-ancestors,
// which only works as a header (no other site may frame the page and click its buttons).
inline constexpr const char* WEB_CSP =
    "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' data:; "
    "connect-src 'self'; object-src 'none'; base-uri 'none'; form-action 'none'; "
    "frame-ancestors 'none'";

class WebServer {
 public:
  WebServer(Api& api, WebServerOptions options, std::string token);
  ~WebServer();
  WebServer(const WebServer&) = delete;
  WebServer& operator=(const WebServer&) = delete;

  // Binds 127.0.0.1 and returns the port; throws std::runtime_error when that fails.
  uint16_t bind();
  // The address to open, with the token in the fragment (never sent to the server by a browser).
  std::string address() const;
  // Serves until stop(); returns false when the server could not run.
  bool run();
  bool running() const;
  // Ends run(); call it once running() is true, or the stop may come before the loop starts.
  void stop();

 private:
  void _install_routes();

  Api& _api;
  WebServerOptions _options;
  std::string _token;
  uint16_t _port = 0;
  std::unique_ptr<httplib::Server> _server;
};

}  // namespace velmo

#include "app/web_server.h"

#include <httplib.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <utility>

#include "app/dispatcher.h"
#include "app/web_policy.h"

namespace velmo {
namespace {

constexpr const char* JSON_TYPE = "application/json; charset=utf-8";

// A header given more than once reads as empty, which every rule refuses: two Host or Origin
// lines must not let one pass the check while the other is the one that counts.
std::optional<std::string_view> header(const httplib::Request& req, const char* name) {
  const size_t count = req.get_header_value_count(name);
  if (count == 0) return std::nullopt;
  if (count > 1) return std::string_view();
  // The value lives in the request's own header map for the whole handler.
  const auto it = req.headers.find(name);
  return std::string_view(it->second);
}

// The views point into req, so the WebRequest must not outlive the request.
WebRequest view_of(const httplib::Request& req) {
  WebRequest r;
  r.method = req.method;
  r.path = req.path;
  r.host = header(req, "Host");
  r.origin = header(req, "Origin");
  r.content_type = header(req, "Content-Type");
  r.token = header(req, "X-Velmo-Token");
  r.body_size = req.body.size();
  return r;
}

void refuse(httplib::Response& res, const WebRefusal& refusal) {
  res.status = refusal.status;
  const std::string heading =
      "Web host refused the request (HTTP " + std::to_string(refusal.status) + "):";
  res.set_header("Cache-Control", "no-store");
  // A 405 names POST as allowed, the only method the bridge takes.
  if (refusal.status == 405) res.set_header("Allow", "POST");
  res.set_content(
      to_compact_json(Api::failure_envelope(PermissionFailure(refusal.reason), heading, {})),
      JSON_TYPE);
}

std::optional<std::string> read_whole_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  // Reads the whole file into memory in binary mode. in.bad() then catches a read error, on which
  // the iterators alone would end without notice.
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return data;
}

}  // namespace

WebServer::WebServer(Api& api, WebServerOptions options, std::string token)
    : _api(api),
      _options(std::move(options)),
      _token(std::move(token)),
      _server(std::make_unique<httplib::Server>()) {
  const size_t threads = _options.threads;
  // The server calls this factory for its worker pool, sized from _options.threads.
  _server->new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
  // Bodies over the bridge limit are cut off by httplib itself, so check_bridge's size test is a
  // second guard.
  _server->set_payload_max_length(WebPolicy::MAX_BODY);
  _server->set_keep_alive_max_count(1000);
  _server->set_default_headers({
      {"Content-Security-Policy", WEB_CSP},
      {"X-Content-Type-Options", "nosniff"},
      {"Referrer-Policy", "no-referrer"},
      {"X-Frame-Options", "DENY"},
      {"Cross-Origin-Opener-Policy", "same-origin"},
      {"Cross-Origin-Resource-Policy", "same-origin"},
  });
}

WebServer::~WebServer() = default;

uint16_t WebServer::bind() {
  int port = 0;
  if (_options.port == 0) {
    // Port 0 lets the system choose. bind_to_any_port returns the chosen port, or a negative value
    // on failure, while bind_to_port reports only success; hence the two forms.
    port = _server->bind_to_any_port("127.0.0.1");
  } else if (_server->bind_to_port("127.0.0.1", _options.port)) {
    port = _options.port;
  }
  if (port <= 0) throw std::runtime_error("cannot listen on 127.0.0.1");
  _port = static_cast<uint16_t>(port);
  // Routes need the bound port for the Host and Origin checks, so they are installed only after
  // binding.
  _install_routes();
  return _port;
}

std::string WebServer::address() const {
  return "http://127.0.0.1:" + std::to_string(_port) + "/#token=" + _token;
}

bool WebServer::run() {
  return _server->listen_after_bind();
}

bool WebServer::running() const {
  return _server->is_running();
}

void WebServer::stop() {
  _server->stop();
}

void WebServer::_install_routes() {
  // Copied into the handlers: they run on the workers for as long as the server runs.
  auto policy = std::make_shared<const WebPolicy>(_port, _token);

  // Runs before any route, for files and the bridge alike. Handled sends the response built here
  // and skips routing. Unhandled lets the matching Get or Post handler run.
  _server->set_pre_routing_handler([policy](const httplib::Request& req, httplib::Response& res) {
    const WebRequest r = view_of(req);
    if (auto refusal = policy->check_any(r)) {
      refuse(res, *refusal);
      return httplib::Server::HandlerResponse::Handled;
    }
    const bool bridge = r.path == WebPolicy::BRIDGE_PATH;
    // Only the bridge path may be POSTed, and every other path only fetched. Example: GET
    // /api/call gets 405, and POST /index.html gets 405 with Allow: GET, HEAD.
    const bool allowed = bridge ? r.method == "POST" : (r.method == "GET" || r.method == "HEAD");
    if (!allowed) {
      refuse(res, {405, bridge ? "Most przyjmuje tylko żądania POST."
                               : "Pliki strony można tylko pobierać."});
      if (!bridge) res.set_header("Allow", "GET, HEAD");
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });

  // `this` is captured for _api, so the WebServer must outlive the running server.
  _server->Post(std::string(WebPolicy::BRIDGE_PATH), [this, policy](const httplib::Request& req,
                                                                    httplib::Response& res) {
    if (auto refusal = policy->check_bridge(view_of(req))) {
      refuse(res, *refusal);
      return;
    }
    res.set_header("Cache-Control", "no-store");
    // no-store keeps bridge results out of any cache; the dispatcher's envelope is sent as compact
    // JSON.
    res.set_content(to_compact_json(dispatch_request_text(_api, req.body)), JSON_TYPE);
  });

  std::error_code ec;
  // The root is made canonical once, so the prefix check below compares it with canonical file
  // paths.
  const auto root = std::filesystem::weakly_canonical(_options.ui_dir, ec);
  _server->Get("/.*", [root](const httplib::Request& req, httplib::Response& res) {
    const auto not_found = [&res] {
      res.status = 404;
      res.set_header("Cache-Control", "no-store");
      res.set_content("Nie znaleziono.", "text/plain; charset=utf-8");
    };
    const auto rel = static_relative_path(req.path);
    if (!rel) return not_found();
    // The name rules keep a request inside the folder; the canonical check also keeps a link
    // placed in it from leading out.
    std::error_code e;
    // canonical resolves links and fails on a missing file; a folder is then refused by
    // is_regular_file.
    const auto file = std::filesystem::canonical(root / *rel, e);
    if (e || !std::filesystem::is_regular_file(file, e)) return not_found();
    // A component-wise prefix test: every element of root must lead the file's path. So
    // "/ui-other/x" does not count as inside "/ui", as a plain string prefix would.
    const auto [end, _] = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
    if (end != root.end()) return not_found();
    auto data = read_whole_file(file);
    if (!data) return not_found();
    // no-cache lets a browser keep files but makes it revalidate them before each use.
    res.set_header("Cache-Control", "no-cache");
    // The type comes from the resolved file's name, so behind a link the target's ending decides
    // it.
    res.set_content(std::move(*data), std::string(mime_type_for(file.filename().string())));
  });
}

}  // namespace velmo

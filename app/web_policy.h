#pragma once
// What the loopback web host lets through. Kept free of the HTTP library so every rule can be
// tested with plain values: the page is reachable only as this server's own origin, and the
// bridge answers only calls that carry this run's token.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmo {

// The parts of a request the rules look at; absent headers are nullopt.
struct WebRequest {
  std::string_view method;
  std::string_view path;
  std::optional<std::string_view> host;
  std::optional<std::string_view> origin;
  std::optional<std::string_view> content_type;
  std::optional<std::string_view> token;
  size_t body_size = 0;
};

// A refused request: the HTTP status and a short Polish reason for the body.
struct WebRefusal {
  int status;
  std::string reason;
};

class WebPolicy {
 public:
  static constexpr size_t MAX_BODY = 64 * 1024;
  static constexpr std::string_view BRIDGE_PATH = "/api/call";

  WebPolicy(uint16_t port, std::string token);

  // Host and Origin, for every request: a page from another site (or a DNS name rebound to
  // 127.0.0.1) must not reach either the files or the bridge.
  std::optional<WebRefusal> check_any(const WebRequest& r) const;

  // The bridge: POST, JSON, bounded body, and this run's token.
  std::optional<WebRefusal> check_bridge(const WebRequest& r) const;

  bool host_allowed(std::string_view host) const;
  bool origin_allowed(std::string_view origin) const;
  bool token_matches(std::string_view given) const;

 private:
  std::string _port_text;
  std::string _token;
};

// Compares without an early exit, so the time taken tells nothing about where a guess went wrong.
bool constant_time_equal(std::string_view a, std::string_view b);

// Maps a URL path (already percent-decoded by the HTTP layer) to a file path relative to the
// page folder ("/" -> "index.html", "/a/" -> "a/index.html"), or nullopt unless every segment is
// a plain name: only letters, digits, '-', '_' and '.', not starting with '.', not empty. That
// refuses "..", hidden files, backslashes, control characters and a second level of escapes.
std::optional<std::string> static_relative_path(std::string_view url_path);

// The Content-Type for a page file by its ending; unknown endings are served as bytes.
std::string_view mime_type_for(std::string_view file_name);

}  // namespace velmo

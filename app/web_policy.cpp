#include "app/web_policy.h"

#include <utility>

namespace velmo {
namespace {

// Folds only ASCII A to Z. Every other byte, UTF-8 bytes included, passes unchanged, so the
// comparisons below ignore case for ASCII letters only.
char lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

// Strips only spaces and tabs from both ends; an all-blank view becomes empty.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool is_json_media_type(std::string_view content_type) {
  // Only the text before the first ';' is compared, so parameters such as "; charset=utf-8" are
  // allowed. With no ';', find gives npos and substr keeps the whole text. Example: "
  // Application/JSON ; charset=utf-8" passes, while "application/json-patch" fails.
  const auto semicolon = content_type.find(';');
  return iequals(trim(content_type.substr(0, semicolon)), "application/json");
}

bool plain_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == '.';
}

}  // namespace

bool constant_time_equal(std::string_view a, std::string_view b) {
  // The length of the token is no secret; its content is.
  if (a.size() != b.size()) return false;
  // volatile keeps the OR-accumulation from being cut short. Once any byte pair differs, diff
  // becomes non-zero and stays so.
  volatile unsigned char diff = 0;
  for (size_t i = 0; i < a.size(); ++i)
    diff = static_cast<unsigned char>(
        diff | (static_cast<unsigned char>(a[i]) ^ static_cast<unsigned char>(b[i])));
  return diff == 0;
}

// The port is kept as decimal text so host_allowed can compare it byte for byte; 8080 becomes
// "8080".
WebPolicy::WebPolicy(uint16_t port, std::string token)
    : _port_text(std::to_string(port)), _token(std::move(token)) {}

bool WebPolicy::host_allowed(std::string_view host) const {
  // Host names compare without regard to case; the port must be exactly ours.
  for (std::string_view name : {"127.0.0.1", "localhost"}) {
    // The size test comes first and keeps the substr and index below in range. With port 8080,
    // "LOCALHOST:8080" has 9+1+4=14 bytes and passes. "localhost:08080", a bare "localhost" and
    // any other name all fail.
    if (host.size() == name.size() + 1 + _port_text.size() &&
        iequals(host.substr(0, name.size()), name) && host[name.size()] == ':' &&
        host.substr(name.size() + 1) == _port_text)
      return true;
  }
  return false;
}

bool WebPolicy::origin_allowed(std::string_view origin) const {
  constexpr std::string_view SCHEME = "http://";
  return origin.starts_with(SCHEME) && host_allowed(origin.substr(SCHEME.size()));
}

bool WebPolicy::token_matches(std::string_view given) const {
  // An empty configured token matches nothing, so even an empty X-Velmo-Token is refused.
  return !_token.empty() && constant_time_equal(given, _token);
}

std::optional<WebRefusal> WebPolicy::check_any(const WebRequest& r) const {
  // A missing Host is refused like a wrong one, with 421. Origin is checked only when it is
  // present, so a request without it passes this step.
  if (!r.host || !host_allowed(*r.host))
    return WebRefusal{
        421, "Nieprawidłowy nagłówek Host: serwer odpowiada tylko pod adresem pętli zwrotnej."};
  if (r.origin && !origin_allowed(*r.origin))
    return WebRefusal{403, "Żądanie z obcego źródła zostało odrzucone."};
  return std::nullopt;
}

std::optional<WebRefusal> WebPolicy::check_bridge(const WebRequest& r) const {
  // The checks run in this order, so a wrong method gets 405 before the token is examined, and the
  // body size is tested last.
  if (r.method != "POST") return WebRefusal{405, "Most przyjmuje tylko żądania POST."};
  if (!r.content_type || !is_json_media_type(*r.content_type))
    return WebRefusal{415, "Most przyjmuje tylko treść application/json."};
  if (!r.token || !token_matches(*r.token))
    return WebRefusal{403, "Brak prawidłowego tokenu sesji."};
  if (r.body_size > MAX_BODY) return WebRefusal{413, "Żądanie jest za duże."};
  return std::nullopt;
}

std::optional<std::string> static_relative_path(std::string_view url_path) {
  if (!url_path.starts_with('/')) return std::nullopt;
  std::string out;
  std::string_view rest = url_path.substr(1);
  while (!rest.empty()) {
    const auto slash = rest.find('/');
    const std::string_view segment = rest.substr(0, slash);
    // An empty segment, as from "//", or one starting with '.' rejects the whole path. This also
    // covers "." and "..".
    if (segment.empty() || segment.front() == '.') return std::nullopt;
    for (char c : segment)
      if (!plain_name_char(c)) return std::nullopt;
    out.append(segment);
    // With no further slash, the last segment is the file name and is returned as is:
    // "/css/app.css" yields "css/app.css", and "/a/" leaves rest empty so it ends in
    // "a/index.html".
    if (slash == std::string_view::npos) return out;
    out.push_back('/');
    rest.remove_prefix(slash + 1);
  }
  // The path named a folder (or the root): serve its page.
  return out + "index.html";
}

std::string_view mime_type_for(std::string_view file_name) {
  static constexpr std::pair<std::string_view, std::string_view> TYPES[] = {
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json; charset=utf-8"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".ico", "image/x-icon"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".txt", "text/plain; charset=utf-8"},
      {".map", "application/json; charset=utf-8"},
  };
  // Endings are tried in table order with ASCII case folding. "APP.JS" gives text/javascript, and
  // a name shorter than an ending skips that entry.
  for (const auto& [ending, type] : TYPES) {
    if (file_name.size() >= ending.size() &&
        iequals(file_name.substr(file_name.size() - ending.size()), ending))
      return type;
  }
  return "application/octet-stream";
}

}  // namespace velmo

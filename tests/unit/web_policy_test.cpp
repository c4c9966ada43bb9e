/*
 * Tests WebPolicy, the request rules of the local web host built for one port and one token, along
 * with the helpers for token comparison, static path mapping, MIME types and token generation.
 * Bridge cases run check_any first and check_bridge only if it found nothing, then read the HTTP
 * status of the first refusal. Host and origin must name this loopback server exactly, and static
 * URLs either map to a file under the page folder or are refused.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/web_policy.h"
#include "app/web_token.h"

namespace velmo {
namespace {

// 32 hex characters, the length random_token_hex(16) produces.
const std::string TOKEN = "00112233445566778899aabbccddeeff";
const WebPolicy POLICY(41234, TOKEN);

TEST(WebPolicy, HostMustBeThisLoopbackAddressAndPort) {
  const struct {
    const char* host;
    bool allowed;
  } cases[] = {
      {"127.0.0.1:41234", true},
      {"localhost:41234", true},
      {"LOCALHOST:41234", true},
      {"127.0.0.1", false},         // no port
      {"127.0.0.1:41235", false},   // another port
      {"127.0.0.1:412345", false},  // ours as a prefix
      {"127.0.0.1:041234", false},
      {"evil.example:41234", false},  // a rebound DNS name
      {"localhost.evil.example:41234", false},
      {"127.0.0.2:41234", false},
      {"[::1]:41234", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(POLICY.host_allowed(c.host), c.allowed) << c.host;
}

// Scheme, host and port must all match, with no trailing slash. The literal null origin is
// refused.
TEST(WebPolicy, OriginMustBeThisServer) {
  const struct {
    const char* origin;
    bool allowed;
  } cases[] = {
      {"http://127.0.0.1:41234", true},
      {"http://localhost:41234", true},
      {"https://127.0.0.1:41234", false},
      {"http://127.0.0.1:41234/", false},
      {"http://127.0.0.1:80", false},
      {"http://evil.example", false},
      {"null", false},  // sandboxed frames and file pages
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(POLICY.origin_allowed(c.origin), c.allowed) << c.origin;
}

// A bridge request that passes every rule; each case below changes one field of it.
WebRequest bridge_call() {
  WebRequest r;
  r.method = "POST";
  r.path = WebPolicy::BRIDGE_PATH;
  r.host = "127.0.0.1:41234";
  r.origin = "http://127.0.0.1:41234";
  r.content_type = "application/json";
  r.token = TOKEN;
  r.body_size = 40;
  return r;
}

// Each failed rule has its own status: 421 for host, 403 for origin or token, 405 for method, 415
// for content type and 413 for body size. A missing origin is allowed, and the content type
// matches application/json in any case with parameters, but not as the prefix of a longer type.
TEST(WebPolicy, BridgeCallsAreCheckedInFull) {
  const std::string wrong_last = TOKEN.substr(0, TOKEN.size() - 1) + "0";
  const struct {
    const char* name;
    void (*change)(WebRequest&);
    int status;  // 0: allowed
  } cases[] = {
      {"valid", [](WebRequest&) {}, 0},
      {"no origin (same-origin tools)", [](WebRequest& r) { r.origin.reset(); }, 0},
      {"charset parameter",
       [](WebRequest& r) { r.content_type = "Application/JSON; charset=utf-8"; }, 0},
      {"no host", [](WebRequest& r) { r.host.reset(); }, 421},
      {"foreign host", [](WebRequest& r) { r.host = "evil.example:41234"; }, 421},
      {"foreign origin", [](WebRequest& r) { r.origin = "http://evil.example"; }, 403},
      {"GET", [](WebRequest& r) { r.method = "GET"; }, 405},
      {"no content type", [](WebRequest& r) { r.content_type.reset(); }, 415},
      {"form post", [](WebRequest& r) { r.content_type = "application/x-www-form-urlencoded"; },
       415},
      {"text/plain", [](WebRequest& r) { r.content_type = "text/plain"; }, 415},
      {"json lookalike", [](WebRequest& r) { r.content_type = "application/jsonp"; }, 415},
      {"no token", [](WebRequest& r) { r.token.reset(); }, 403},
      {"empty token", [](WebRequest& r) { r.token = ""; }, 403},
      {"token prefix", [](WebRequest& r) { r.token = std::string_view(TOKEN).substr(0, 31); }, 403},
      {"body too large", [](WebRequest& r) { r.body_size = WebPolicy::MAX_BODY + 1; }, 413},
  };
  for (const auto& c : cases) {
    WebRequest r = bridge_call();
    c.change(r);
    auto refusal = POLICY.check_any(r);
    if (!refusal) refusal = POLICY.check_bridge(r);
    EXPECT_EQ(refusal ? refusal->status : 0, c.status) << c.name;
  }
  // A token of the right length that differs only in its last character is still refused, so the
  // whole value is compared.
  WebRequest r = bridge_call();
  r.token = wrong_last;
  EXPECT_TRUE(POLICY.check_bridge(r).has_value());
}

// A policy built with an empty token refuses even an empty presented token.
TEST(WebPolicy, EmptyTokenNeverMatches) {
  const WebPolicy no_token(41234, "");
  EXPECT_FALSE(no_token.token_matches(""));
}

// Strings of different lengths are unequal, and bytes after an embedded NUL still count.
TEST(WebPolicy, ConstantTimeEqualComparesWholeStrings) {
  EXPECT_TRUE(constant_time_equal("abc", "abc"));
  EXPECT_FALSE(constant_time_equal("abc", "abd"));
  EXPECT_FALSE(constant_time_equal("abc", "abcd"));
  EXPECT_FALSE(constant_time_equal(std::string_view("a\0c", 3), std::string_view("a\0d", 3)));
}

// A trailing slash maps to index.html. Dot segments, leading-dot names, empty segments,
// backslashes, leftover percent escapes, query strings, non-ASCII characters and a missing leading
// slash are all refused.
TEST(WebPolicy, StaticPathsStayBelowThePageFolder) {
  const struct {
    const char* url;
    std::optional<std::string> file;
  } cases[] = {
      {"/", "index.html"},
      {"/index.html", "index.html"},
      {"/vendor/uPlot.iife.min.js", "vendor/uPlot.iife.min.js"},
      {"/vendor/", "vendor/index.html"},
      {"/../etc/passwd", std::nullopt},
      {"/vendor/../../secret", std::nullopt},
      {"/./index.html", std::nullopt},
      {"/..", std::nullopt},
      {"/.git/config", std::nullopt},
      {"//etc/passwd", std::nullopt},
      {"/a//b.js", std::nullopt},
      {"/..\\..\\windows\\win.ini", std::nullopt},
      {"/%2e%2e/secret", std::nullopt},  // escaped twice: left over after the first decoding
      {"/index.html?x=1", std::nullopt},
      {"/zdjęcie.png", std::nullopt},
      {"index.html", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(static_relative_path(c.url), c.file) << c.url;
  // A URL holding a NUL byte is refused.
  EXPECT_EQ(static_relative_path(std::string_view("/a\0b", 4)), std::nullopt);
}

// The type goes by the last ending, ignoring case. Unknown or compound endings get
// application/octet-stream, and text types carry charset=utf-8.
TEST(WebPolicy, MimeTypesByEnding) {
  const struct {
    const char* name;
    const char* type;
  } cases[] = {
      {"index.html", "text/html; charset=utf-8"},
      {"app.js", "text/javascript; charset=utf-8"},
      {"STYLE.CSS", "text/css; charset=utf-8"},
      {"icon.svg", "image/svg+xml"},
      {"font.woff2", "font/woff2"},
      {"data.json", "application/json; charset=utf-8"},
      {"notes", "application/octet-stream"},
      {"archive.js.gz", "application/octet-stream"},
  };
  for (const auto& c : cases) EXPECT_EQ(mime_type_for(c.name), c.type) << c.name;
}

// 16 bytes give 32 lower-case hex characters, and two calls must not produce the same token.
TEST(WebToken, IsLongHexAndFreshEachTime) {
  const std::string a = random_token_hex(16);
  const std::string b = random_token_hex(16);
  EXPECT_EQ(a.size(), 32u);
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(a, b);
}

}  // namespace
}  // namespace velmo

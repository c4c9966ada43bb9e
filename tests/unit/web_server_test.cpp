// The web host end to end over real loopback sockets: the rules of the policy must actually
// guard both doors, and the answers must carry the headers a browser relies on.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "app/web_policy.h"
#include "app/web_server.h"
#include "core/json.h"
#include "tests/fakes/scratch_env.h"

namespace velmo {
namespace {

const std::string TOKEN = "0123456789abcdef0123456789abcdef";

class WebServerTest : public ::testing::Test {
 protected:
  // Builds a page folder with an index and a vendor script, plus a secret file in a sibling folder
  // that no request may reach. It then binds, runs the server loop on its own thread and points a
  // client at the port that bind returned.
  void SetUp() override {
    ui_ = env_.dir("ui");
    std::ofstream(ui_ + "/index.html") << "<!doctype html><title>t</title>";
    std::filesystem::create_directories(ui_ + "/vendor");
    std::ofstream(ui_ + "/vendor/lib.js") << "void 0;";
    std::ofstream(env_.dir("outside") + "/secret.txt") << "secret";
    server_ = std::make_unique<WebServer>(*api_, WebServerOptions{ui_, 0, 4}, TOKEN);
    port_ = server_->bind();
    thread_ = std::thread([this] { server_->run(); });
    client_ = std::make_unique<httplib::Client>("127.0.0.1", port_);
  }

  void TearDown() override {
    // A stop that comes before the loop has started would be lost.
    for (int i = 0; i < 5000 && !server_->running(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Stopping ends the loop, so the join below can return.
    server_->stop();
    thread_.join();
  }

  std::string host() const { return "127.0.0.1:" + std::to_string(port_); }
  std::string origin() const { return "http://" + host(); }

  // All bridge requests here are posted to BRIDGE_PATH with a JSON body type unless a test passes
  // another.
  httplib::Result call(const std::string& body, httplib::Headers headers,
                       const char* type = "application/json") {
    return client_->Post(std::string(WebPolicy::BRIDGE_PATH), headers, body, type);
  }

  // Sends bytes as they stand, for requests a well-behaved client would not write.
  std::string raw(const std::string& request) const {
    // Each request gets a fresh loopback connection. Reading ends only when the server closes it,
    // so every raw request sends Connection: close.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port_);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    EXPECT_EQ(send(fd, request.data(), request.size(), 0), static_cast<ssize_t>(request.size()));
    std::string answer;
    char buf[4096];
    for (ssize_t n; (n = recv(fd, buf, sizeof buf, 0)) > 0;) answer.append(buf, size_t(n));
    close(fd);
    return answer;
  }

  ScratchEnv env_;
  std::unique_ptr<Api> api_ = std::make_unique<Api>();  // no scan runs here, so it may go
  std::string ui_;
  std::unique_ptr<WebServer> server_;
  uint16_t port_ = 0;
  std::thread thread_;
  std::unique_ptr<httplib::Client> client_;
};

// The address opens this server's origin and passes the token in the fragment after #token=.
TEST_F(WebServerTest, AddressCarriesPortAndToken) {
  EXPECT_EQ(server_->address(), origin() + "/#token=" + TOKEN);
}

// Page files carry their MIME type plus the CSP, nosniff and no-referrer headers, and a missing
// file gives 404.
TEST_F(WebServerTest, ServesPageFilesWithTypesAndSecurityHeaders) {
  auto page = client_->Get("/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(page->body, "<!doctype html><title>t</title>");
  EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
  EXPECT_EQ(page->get_header_value("Content-Security-Policy"), WEB_CSP);
  EXPECT_EQ(page->get_header_value("X-Content-Type-Options"), "nosniff");
  EXPECT_EQ(page->get_header_value("Referrer-Policy"), "no-referrer");

  auto script = client_->Get("/vendor/lib.js");
  ASSERT_TRUE(script);
  EXPECT_EQ(script->status, 200);
  EXPECT_EQ(script->get_header_value("Content-Type"), "text/javascript; charset=utf-8");

  auto missing = client_->Get("/nothing.js");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);
}

// Targets go out raw so the client does not normalise them. Each must get 404 or 400 without the
// secret's text, whether the escape is single, double, an encoded slash or backslashes.
TEST_F(WebServerTest, NoPathLeadsOutOfThePageFolder) {
  for (const char* target : {"/../outside/secret.txt", "/vendor/../../outside/secret.txt",
                             "/%2e%2e/outside/secret.txt", "/%252e%252e/outside/secret.txt",
                             "/..%2foutside%2fsecret.txt", "/vendor/..\\..\\outside\\secret.txt"}) {
    const std::string answer = raw(std::string("GET ") + target + " HTTP/1.1\r\nHost: " + host() +
                                   "\r\nConnection: close\r\n\r\n");
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 404") || answer.starts_with("HTTP/1.1 400"))
        << target << "\n"
        << answer;
    EXPECT_EQ(answer.find("secret\n"), std::string::npos) << target;
    // The secret file holds just the word secret, so a leaked body would begin right after the
    // blank line that ends the headers.
    EXPECT_EQ(answer.find("\r\n\r\nsecret"), std::string::npos) << target;
  }
  // A link placed in the folder does not lead out either.
  std::filesystem::create_symlink(env_.dir("outside") + "/secret.txt", ui_ + "/link.txt");
  // The link's target lies outside the folder, so it must give 404 even though the link name is a
  // plain file name.
  auto linked = client_->Get("/link.txt");
  ASSERT_TRUE(linked);
  EXPECT_EQ(linked->status, 404);
}

// An unknown op still gets 200 with a JSON envelope whose ok is false and whose error names the
// op, and the answer is marked no-store.
TEST_F(WebServerTest, BridgeAnswersEnvelopesToCallsWithTheToken) {
  auto r =
      call(R"({"op":"no_such_op","args":[]})", {{"X-Velmo-Token", TOKEN}, {"Origin", origin()}});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->get_header_value("Content-Type"), "application/json; charset=utf-8");
  EXPECT_EQ(r->get_header_value("Cache-Control"), "no-store");
  const Json envelope = Json::parse(r->body);
  EXPECT_EQ(envelope["ok"], false);
  EXPECT_NE(envelope["error"].get<std::string>().find("no_such_op"), std::string::npos);
}

// Every refusal still returns a JSON envelope with ok false and no data field, under the status of
// the rule that failed.
TEST_F(WebServerTest, BridgeRefusesCallsThatFailAnyRule) {
  const std::string body = R"({"op":"get_live_stats","args":[]})";
  const struct {
    const char* name;
    httplib::Headers headers;
    const char* type;
    int status;
  } cases[] = {
      {"no token", {{"Origin", origin()}}, "application/json", 403},
      {"wrong token", {{"X-Velmo-Token", std::string(32, 'f')}}, "application/json", 403},
      {"foreign origin",
       {{"X-Velmo-Token", TOKEN}, {"Origin", "http://evil.example"}},
       "application/json",
       403},
      {"foreign host",
       {{"X-Velmo-Token", TOKEN}, {"Host", "evil.example:" + std::to_string(port_)}},
       "application/json",
       421},
      {"not json", {{"X-Velmo-Token", TOKEN}}, "text/plain", 415},
  };
  for (const auto& c : cases) {
    auto r = call(body, c.headers, c.type);
    ASSERT_TRUE(r) << c.name;
    EXPECT_EQ(r->status, c.status) << c.name;
    const Json envelope = Json::parse(r->body);
    EXPECT_EQ(envelope["ok"], false) << c.name;
    EXPECT_FALSE(envelope.contains("data")) << c.name;
  }
  // A GET to the bridge is refused with 405 even when it carries the token.
  auto get = client_->Get(std::string(WebPolicy::BRIDGE_PATH), {{"X-Velmo-Token", TOKEN}});
  ASSERT_TRUE(get);
  EXPECT_EQ(get->status, 405);

  // A body one byte over MAX_BODY gets 413.
  auto large = call(std::string(WebPolicy::MAX_BODY + 1, ' '), {{"X-Velmo-Token", TOKEN}});
  ASSERT_TRUE(large);
  EXPECT_EQ(large->status, 413);
}

// Sent raw because the client would not write a header twice. A second Host gives 421 and a second
// Origin gives 403, even when the first copy is valid, while the request with single headers gets
// 200.
TEST_F(WebServerTest, RepeatedHeadersAreRefused) {
  const std::string body = R"({"op":"get_live_stats","args":[]})";
  const std::string head =
      "POST /api/call HTTP/1.1\r\nContent-Type: application/json\r\n"
      "Content-Length: " +
      std::to_string(body.size()) + "\r\nConnection: close\r\n";
  const std::string host = "Host: " + this->host() + "\r\n";
  const std::string token = "X-Velmo-Token: " + TOKEN + "\r\n";
  EXPECT_TRUE(raw(head + host + token + "\r\n" + body).starts_with("HTTP/1.1 200"));
  EXPECT_TRUE(raw(head + host + "Host: evil.example\r\n" + token + "\r\n" + body)
                  .starts_with("HTTP/1.1 421"));
  EXPECT_TRUE(raw(head + host + token + "Origin: " + origin() +
                  "\r\nOrigin: http://evil.example\r\n\r\n" + body)
                  .starts_with("HTTP/1.1 403"));
}

// The host rule guards page files too: a foreign Host gets 421 and no page content.
TEST_F(WebServerTest, PageFilesAreRefusedToForeignHostsToo) {
  auto r = client_->Get("/", {{"Host", "evil.example:" + std::to_string(port_)}});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 421);
  EXPECT_EQ(r->body.find("doctype"), std::string::npos);
}

}  // namespace
}  // namespace velmo

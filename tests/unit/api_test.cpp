/*
 * Tests the bridge's truthiness rule and the shape of the JSON envelopes that dispatch returns.
 * ApiTest declares its ScratchEnv before its Api, so the environment is redirected before the Api
 * is built. keys lists an object's keys in order, which lets tests check that ok comes first,
 * followed by data or by error and detail.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/api.h"
#include "app/dispatcher.h"
#include "platform/os.h"
#include "tests/fakes/scratch_env.h"

namespace velmo {
namespace {

// Null, false, zero, empty strings and empty containers are false. Any non-empty string, even "0",
// and any non-empty container are true.
TEST(Truthiness, FollowsThePagesValues) {
  const struct {
    const char* json;
    bool truthy;
  } cases[] = {
      {"null", false}, {"false", false}, {"0", false},   {"0.0", false},      {"\"\"", false},
      {"[]", false},   {"{}", false},    {"true", true}, {"1", true},         {"-2", true},
      {"0.5", true},   {"\"0\"", true},  {"[0]", true},  {"{\"a\":0}", true},
  };
  for (const auto& c : cases) EXPECT_EQ(Api::truthy(Json::parse(c.json)), c.truthy) << c.json;
}

class ApiTest : public ::testing::Test {
 protected:
  ScratchEnv env_;
  Api api_;
};

// Adds a comma after each key, so an object holding ok then data gives "ok,data,".
std::string keys(const Json& j) {
  std::string out;
  for (const auto& [k, v] : j.items()) out += k + ",";
  return out;
}

TEST_F(ApiTest, SuccessEnvelopeHoldsOkThenData) {
  const ApiResult r = dispatch(api_, "get_live_stats", Json());
  EXPECT_EQ(keys(r), "ok,data,");
  EXPECT_EQ(r["ok"], true);
  EXPECT_EQ(keys(r["data"]),
            "cpu_percent,cpu_current_mhz,ram_total,ram_used,ram_free,ram_percent,boot_time,disks,");
}

// The detail names `_safe` and the service operation (unit, line, name), nothing deeper, and
// ends with the failure's kind and message.
TEST_F(ApiTest, FailureEnvelopeCarriesMessageAndTwoLevelDetail) {
  // An unknown tool name fails on every platform, but the expected message and failure kind depend
  // on the build.
  const ApiResult r = dispatch(api_, "run_tool", Json::array({"no_such_tool"}));
  EXPECT_EQ(keys(r), "ok,error,detail,");
  const std::string message =
      IS_WINDOWS ? "Nieznane narzędzie." : "Narzędzia systemowe są dostępne tylko w Windows.";
  EXPECT_EQ(r["error"], message);
  std::vector<std::string> lines;
  std::stringstream detail(r["detail"].get<std::string>());
  for (std::string line; std::getline(detail, line);) lines.push_back(line);
  // Four lines: the operation, the _safe frame, the ToolsService::run frame, then the kind and the
  // message.
  ASSERT_EQ(lines.size(), 4u) << r["detail"];
  EXPECT_NE(lines[0].find("run_tool"), std::string::npos);
  EXPECT_TRUE(lines[1].starts_with("  app/api.cpp:") && lines[1].ends_with(" in _safe"))
      << lines[1];
  EXPECT_TRUE(lines[2].starts_with("  core/tools.h:") &&
              lines[2].ends_with(" in ToolsService::run"))
      << lines[2];
  EXPECT_EQ(lines[3], (IS_WINDOWS ? "InvalidValueFailure: " : "RuntimeFailure: ") + message);
}

TEST_F(ApiTest, HostRefusalsAreFailureEnvelopes) {
  const struct {
    const char* request;
    const char* error_part;
  } cases[] = {
      {"not json", "JSON"},
      {"[1,2]", "\"op\""},
      {R"({"op":"no_such_op"})", "no_such_op"},
      {R"({"op":"get_live_stats","args":[1]})", "get_live_stats"},
      {R"({"op":"get_live_stats","args":{"a":1}})", "tablicą"},
  };
  // Refusals from the host itself must use the same three-key envelope as failures inside an
  // operation.
  for (const auto& c : cases) {
    const ApiResult r = dispatch_request_text(api_, c.request);
    EXPECT_EQ(keys(r), "ok,error,detail,") << c.request;
    EXPECT_EQ(r["ok"], false);
    EXPECT_NE(r["error"].get<std::string>().find(c.error_part), std::string::npos) << c.request;
  }
}

}  // namespace
}  // namespace velmo

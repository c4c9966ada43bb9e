#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/api.h"
#include "app/dispatcher.h"
#include "tests/fakes/scratch_env.h"

namespace velmo {
namespace {

TEST(Truthiness, FollowsThePagesValues) {
  const struct {
    const char* json;
    bool truthy;
  } cases[] = {
      {"null", false}, {"false", false}, {"0", false},   {"0.0", false}, {"\"\"", false},
      {"[]", false},   {"{}", false},    {"true", true}, {"1", true},    {"-2", true},
      {"0.5", true},   {"\"0\"", true},  {"[0]", true},  {"{\"a\":0}", true},
  };
  for (const auto& c : cases) EXPECT_EQ(Api::truthy(Json::parse(c.json)), c.truthy) << c.json;
}

class ApiTest : public ::testing::Test {
 protected:
  ScratchEnv env_;
  Api api_;
};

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
  for (const auto& c : cases) {
    const ApiResult r = dispatch_request_text(api_, c.request);
    EXPECT_EQ(keys(r), "ok,error,detail,") << c.request;
    EXPECT_EQ(r["ok"], false);
    EXPECT_NE(r["error"].get<std::string>().find(c.error_part), std::string::npos) << c.request;
  }
}

}  // namespace
}  // namespace velmo

// The cleaner's five operations as the page reaches them through the bridge.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/api.h"
#include "app/dispatcher.h"
#include "tests/fakes/scratch_env.h"

namespace velmo {
namespace {

// Every falsy argument the page may send yields a clean of nothing, with zero totals and no
// details.
TEST(ApiCleaner, FalsyCategoryListsBecomeAnEmptyList) {
  ScratchEnv env;
  Api api;
  for (const char* arg : {"null", "[]", "\"\"", "0", "false", "{}"}) {
    const ApiResult r =
        dispatch(api, "clean_categories", Json::parse("[" + std::string(arg) + "]"));
    EXPECT_EQ(to_compact_json(r),
              R"({"ok":true,"data":{"deleted_size":0,"deleted_files":0,"failed":0,"details":[]}})")
        << arg;
  }
  // A bare string in place of a list is refused as a failure.
  const ApiResult wrong = dispatch(api, "clean_categories", Json::parse(R"(["user_temp"])"));
  EXPECT_EQ(wrong["ok"], false);
}

TEST(ApiCleaner, BackgroundScanThroughTheBridge) {
  ScratchEnv env;
  // Five bytes in the redirected temp folder, so the first result's size and the deleted size both
  // come out as 5.
  std::ofstream(std::filesystem::path(env.dir("temp")) / "junk") << "12345";
  Api api;
  const ApiResult started = dispatch(api, "start_cleaner_scan", Json());
  ASSERT_EQ(started["ok"], true);
  EXPECT_EQ(started["data"]["running"], true);
  ApiResult status;
  // Polls every 2 ms for up to 60 seconds. On timeout the loop ends and the progress check below
  // fails instead of hanging.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  do {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    status = dispatch(api, "get_cleaner_scan_status", Json());
  } while (status["data"]["done"] != true && std::chrono::steady_clock::now() < until);
  EXPECT_EQ(status["data"]["progress"], 100);
  EXPECT_EQ(status["data"]["results"][0]["size"], 5);
  const ApiResult sync = dispatch(api, "scan_cleaner", Json());
  // The synchronous scan reports six categories.
  EXPECT_EQ(sync["data"].size(), 6u);
  const ApiResult cleaned = dispatch(api, "clean_categories", Json::parse(R"([["user_temp"]])"));
  EXPECT_EQ(cleaned["data"]["deleted_size"], 5);
}

}  // namespace
}  // namespace velmo

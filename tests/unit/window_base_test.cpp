// Where the window finds its page and icon.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/resource_path.h"

namespace velmo {
namespace {

namespace fs = std::filesystem;

TEST(ResourcePath, LiesBesideTheRunningExecutable) {
  const fs::path base = resource_base();
  EXPECT_TRUE(base.is_absolute());
  // Windows may spell a resolved path differently (case, prefixes); the links are the point.
  if (!IS_WINDOWS) {
    EXPECT_EQ(fs::canonical(base), base) << "links resolved";
  }
  EXPECT_TRUE(fs::exists(base / "window_base_test") || fs::exists(base / "window_base_test.exe"));
  EXPECT_EQ(resource_path("ui/index.html"), (base / "ui" / "index.html").string());
}

TEST(ResourcePath, JoinsInThePlatformsManner) {
  struct Case {
    const char* base;
    const char* relative;
    char sep;
    const char* expected;
  };
  const Case cases[] = {
      {"C:\\Program Files\\Velmorastine", "ui/index.html", '\\',
       "C:\\Program Files\\Velmorastine\\ui\\index.html"},
      {"C:\\Apps\\", "assets/Velmorastine.ico", '\\', "C:\\Apps\\assets\\Velmorastine.ico"},
      {"/opt/Zasoby ą", "ui/index.html", '/', "/opt/Zasoby ą/ui/index.html"},
      {"/", "ui/index.html", '/', "/ui/index.html"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(resource_path_below(c.base, c.relative, c.sep), c.expected) << c.relative;
}

}  // namespace
}  // namespace velmo

// The page's file URI and the "is this our page" comparison shared by the bridge and the
// navigation policy.
#include <gtest/gtest.h>

#include <stdexcept>

#include "app/page_uri.h"

namespace velmo {
namespace {

TEST(FileUri, PercentEncodesWhatAUriCannotHold) {
  struct Case {
    const char* path;
    const char* uri;
  };
  const Case cases[] = {
      {"/opt/velmorastine/ui/index.html", "file:///opt/velmorastine/ui/index.html"},
      {"/tmp/Zasoby ą/ui/index.html", "file:///tmp/Zasoby%20%C4%85/ui/index.html"},
      // '#', '?' and '%' in a folder name would otherwise cut or change the path.
      {"/tmp/a#b/c?d/100%/index.html", "file:///tmp/a%23b/c%3Fd/100%25/index.html"},
  };
  for (const auto& c : cases) EXPECT_EQ(file_uri(c.path), c.uri) << c.path;
}

TEST(FileUri, RefusesARelativePath) {
  EXPECT_THROW(file_uri("ui/index.html"), std::runtime_error);
}

TEST(PageUri, OnlyThePageItselfMatches) {
  const char* page = "file:///tmp/Zasoby%20%C4%85/ui/index.html";
  struct Case {
    const char* uri;
    bool same;
  };
  const Case cases[] = {
      {"file:///tmp/Zasoby%20%C4%85/ui/index.html", true},
      {"file:///tmp/Zasoby%20%C4%85/ui/index.html#cleaner", true},
      {"file:///tmp/Zasoby%20%C4%85/ui/index.html?x=1", false},
      {"file:///tmp/Zasoby%20%C4%85/ui/other.html", false},
      {"file:///tmp/Zasoby%20%C4%85/ui/index.html.evil", false},
      {"https://example.com/", false},
      {"about:blank", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_page_uri(c.uri, page), c.same) << c.uri;
  EXPECT_FALSE(is_page_uri("", "")) << "no page, no match";
}

}  // namespace
}  // namespace velmo

// Lower-casing for the sort: the generated tables, the one-to-many mapping and final sigma.
#include <gtest/gtest.h>

#include "platform/unicode_lower.h"

namespace velmo {
namespace {

TEST(UnicodeLower, FullDefaultMapping) {
  const struct {
    const char* in;
    std::u32string out;
  } cases[] = {
      {"ABC xyz 09", U"abc xyz 09"},
      {"ZAŻÓŁĆ GĘŚLĄ JAŹŃ", U"zażółć gęślą jaźń"},
      {"İ", U"i\u0307"},  // one letter becomes two
      {"ΟΔΟΣ", U"οδο\u03c2"},
      {"Σ", U"σ"},                  // alone: not final
      {"ΑΣΑ", U"ασα"},              // inside a word
      {"ΑΣ Β", U"ας β"},            // end of a word
      {"Α.Σ", U"α.ς"},              // a case-ignorable mark between
      {"Ꭰ𐐀", U"\uab70\U00010428"},  // Cherokee and Deseret, beyond Latin-1 and the BMP
      {"\xff"
       "A",
       U"\ufffd"
       "a"},  // a stray byte reads as U+FFFD
  };
  for (const auto& c : cases) {
    EXPECT_EQ(unicode_lower(c.in), c.out) << c.in;
  }
}

TEST(UnicodeLower, SimpleMappingAndCaselessEquality) {
  EXPECT_EQ(unicode_simple_lower(U'Ż'), U'ż');
  EXPECT_EQ(unicode_simple_lower(U'İ'), U'i');
  EXPECT_EQ(unicode_simple_lower(U'1'), U'1');
  EXPECT_TRUE(equal_ignoring_case("Software\\ŻÓŁW", "software\\żółw"));
  EXPECT_FALSE(equal_ignoring_case("Notes", "Notes2"));
}

}  // namespace
}  // namespace velmo

#include <gtest/gtest.h>

#include "core/wildcard.h"

namespace velmo {
namespace {

TEST(Wildcard, MatchesWholeNamesShellStyle) {
  const struct {
    const char* pattern;
    const char* name;
    bool sensitive;    // expected with case-sensitive matching
    bool insensitive;  // expected with letters matched without regard to case
  } cases[] = {
      {"*", "anything.txt", true, true},
      {"*", ".hidden", true, true},  // a leading dot is an ordinary character
      {"*.dmp", "crash.dmp", true, true},
      {"*.dmp", "crash.DMP", false, true},
      {"*.dmp", "crash.dmp.txt", false, false},  // the whole name must match
      {"*.dmp", "dir/crash.txt", false, false},
      {"thumbcache_*.db", "thumbcache_256.db", true, true},
      {"thumbcache_*.db", "THUMBCACHE_256.DB", false, true},
      {"thumbcache_*.db", "thumbcache.db", false, false},  // the underscore is required
      {"thumbcache_*.db", "thumbcache_.db", true, true},   // '*' takes the empty run
      {"?.log", "a.log", true, true},
      {"?.log", ".log", false, false},
      {"?.log", "ab.log", false, false},
      {"?.log", "ż.log", true, true},  // one letter, two bytes
      {"[abc]1", "b1", true, true},
      {"[abc]1", "B1", false, true},
      {"[!abc]1", "d1", true, true},
      {"[!abc]1", "a1", false, false},
      {"[a-c]x", "bx", true, true},
      {"[a-c]x", "dx", false, false},
      {"[A-C]x", "bx", false, true},
      {"[]]", "]", true, true},  // ']' first in a set is a member
      {"[!]]", "a", true, true},
      {"[a-]", "-", true, true},     // '-' at the end is a member
      {"[z-a]", "m", false, false},  // a reversed range matches nothing
      {"[abc", "[abc", true, true},  // no closing bracket: plain characters
      {"a*b*c", "aXXbYYc", true, true},
      {"a*b*c", "aXXbYY", false, false},
      {"*a*a*a*", "aaaa", true, true},
      {"*ab", "aab", true, true},
      {"ŁÓDŹ*", "łódź.txt", false, true},
      {"", "", true, true},
      {"", "a", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WildcardPattern(c.pattern, false).matches(c.name), c.sensitive)
        << c.pattern << " vs " << c.name << " (case-sensitive)";
    EXPECT_EQ(WildcardPattern(c.pattern, true).matches(c.name), c.insensitive)
        << c.pattern << " vs " << c.name << " (without case)";
  }
}

TEST(Wildcard, AnyPatternOfAListSelects) {
  const std::vector<WildcardPattern> dumps{{"*.dmp", true}, {"*.mdmp", true}};
  EXPECT_TRUE(matches_any(dumps, "a.MDMP"));
  EXPECT_TRUE(matches_any(dumps, "b.dmp"));
  EXPECT_FALSE(matches_any(dumps, "c.txt"));
  EXPECT_FALSE(matches_any({}, "c.txt"));
}

}  // namespace
}  // namespace velmo

/*
 * Covers the shared helpers: one-decimal and half-even rounding, UTF-8 cleanup and conversion to
 * and from wide text, reading environment variables, path joining, and the pretty and compact JSON
 * writers. ScratchEnv gives the environment test its own variables and folders.
 */
#include <gtest/gtest.h>

#include "core/json.h"
#include "platform/env.h"
#include "platform/text.h"
#include "tests/fakes/scratch_env.h"

namespace velmo {
namespace {

TEST(RoundOneDecimal, DecidesOnTheExactBinaryValue) {
  struct Case {
    double in;
    const char* out;
  } cases[] = {
      {0.0, "0.0"},          {1.0 / 7 * 40, "5.7"}, {2.0 / 7 * 40, "11.4"}, {3.0 / 7 * 40, "17.1"},
      {4.0 / 7 * 40, "22.9"}, {5.0 / 7 * 40, "28.6"}, {6.0 / 7 * 40, "34.3"}, {7.0 / 7 * 40, "40.0"},
      {1.25, "1.2"},         {43.75, "43.8"},       {0.05, "0.1"},  // 0.05 is a bit above .05
      {0.15, "0.1"},         // 0.15 is a bit below .15
      {99.8, "99.8"},        {30.0, "30.0"},
  };
  for (const auto& c : cases) {
    // Compared as compact JSON text, so whole numbers are also expected to keep one decimal, such
    // as 30.0 rather than 30.
    EXPECT_EQ(to_compact_json(Json(round_one_decimal(c.in))), c.out) << c.in;
  }
}

TEST(RoundHalfEven, TiesGoToEven) {
  // 800.5 is an exact tie and falls to the even 800, while 801.5 rises to the even 802.
  EXPECT_EQ(round_half_even(800.5), 800);
  EXPECT_EQ(round_half_even(801.5), 802);
  EXPECT_EQ(round_half_even(799.49), 799);
}

TEST(Utf8, InvalidBytesBecomeReplacementCharacters) {
  // One invalid byte becomes one replacement character; a valid multibyte sequence passes through
  // untouched.
  EXPECT_EQ(sanitize_utf8("a\xff" "b"), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(sanitize_utf8("Za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87"), "Za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87");
  // An encoded surrogate is rejected byte by byte, giving three replacements, while a truncated
  // sequence gives only one.
  EXPECT_EQ(sanitize_utf8("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");  // surrogate
  EXPECT_EQ(sanitize_utf8("\xE2\x82"), "\xEF\xBF\xBD");                            // truncated
}

TEST(Utf8, RoundTripsThroughWideText) {
  const std::string s = "Zażółć gęślą jaźń \xF0\x9F\x98\x80";
  EXPECT_EQ(wide_to_utf8(utf8_to_wide(s)), s);
  // Invalid input is cleaned on the way into wide text, so it comes back with a replacement
  // character.
  EXPECT_EQ(wide_to_utf8(utf8_to_wide("x\xff")), "x\xEF\xBF\xBD");
  // Windows file names may hold a lone surrogate.
  const std::wstring lone{L'a', static_cast<wchar_t>(0xD800), L'b'};
  EXPECT_EQ(wide_to_utf8(lone), "a\xEF\xBF\xBD" "b");
}

TEST(Env, ReadsVariablesAsUtf8) {
  ScratchEnv env;
  ScratchEnv::set("VELMO_TEST_VALUE", "C:\\Użytkownicy\\Zażółć");
  EXPECT_EQ(get_env("VELMO_TEST_VALUE"), "C:\\Użytkownicy\\Zażółć");
  ScratchEnv::unset("VELMO_TEST_VALUE");
  // An unset variable gives nullopt rather than empty text, so callers can tell unset from empty.
  EXPECT_EQ(get_env("VELMO_TEST_VALUE"), std::nullopt);
  // The user's temporary folder follows the variables, without a trailing separator.
  EXPECT_EQ(temp_dir(), env.dir("temp"));
}

TEST(JoinPath, UsesTheGivenSeparatorWithoutDoubling) {
  // Forward slashes in the relative part become the given separator. A trailing separator on the
  // base is not doubled, an empty base leaves the relative part alone, and repeated or trailing
  // slashes are dropped.
  EXPECT_EQ(join_path("C:\\Users\\a", "AppData/Local", '\\'), "C:\\Users\\a\\AppData\\Local");
  EXPECT_EQ(join_path("C:\\Windows\\", "Temp", '\\'), "C:\\Windows\\Temp");
  EXPECT_EQ(join_path("", "Microsoft/Windows/Start Menu", '\\'), "Microsoft\\Windows\\Start Menu");
  EXPECT_EQ(join_path("/home/a", "x//y/", '/'), "/home/a/x/y");
}

TEST(PrettyJson, WritesTheFileFormExactly) {
  Json doc;
  doc["reg|HKCU|256|Software\\Run|Zażółć"] = Json{{"scope", "HKCU"}, {"view", 256}};
  // The given line ending appears between every line with two-space indentation, and the backslash
  // in the key is escaped.
  EXPECT_EQ(to_pretty_json(doc, "\r\n"),
            "{\r\n  \"reg|HKCU|256|Software\\\\Run|Zażółć\": {\r\n    \"scope\": \"HKCU\",\r\n"
            "    \"view\": 256\r\n  }\r\n}");
  // An empty object or array is written inline, with no line break inside.
  EXPECT_EQ(to_pretty_json(Json::object(), "\n"), "{}");
  EXPECT_EQ(to_pretty_json(Json{{"a", Json::array()}}, "\n"), "{\n  \"a\": []\n}");
  // Invalid UTF-8 in a string makes the pretty writer throw nlohmann's type_error instead of
  // replacing the byte.
  EXPECT_THROW(to_pretty_json(Json("\xff"), "\n"), nlohmann::json::type_error);
}

TEST(CompactJson, KeepsMemberOrderAndNonAscii) {
  Json j;
  j["ok"] = true;
  j["data"] = Json{{"z", "ą"}, {"a", 1}};
  // Members keep insertion order ("ok" before "data", "z" before "a"), and non-ASCII text is
  // written as is.
  EXPECT_EQ(to_compact_json(j), "{\"ok\":true,\"data\":{\"z\":\"ą\",\"a\":1}}");
}

}  // namespace
}  // namespace velmo

#pragma once
// Shell-style matching of file names: '*' any run (the empty one too), '?' one character,
// "[set]" one character of the set, "[!set]" one outside it. The whole name must match and a
// leading dot is an ordinary character. Characters are Unicode code points (a name is UTF-8),
// so '?' stands for one letter even when that letter takes several bytes.
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

class WildcardPattern {
 public:
  // `ignore_case`: letters match without regard to case, as file names do on Windows.
  WildcardPattern(std::string_view pattern, bool ignore_case);

  bool matches(std::string_view name) const;
  const std::string& text() const { return text_; }

 private:
  enum class Op : unsigned char { literal, any_one, any_run, set, negated_set };
  struct Token {
    Op op;
    char32_t ch = 0;         // literal
    unsigned set_begin = 0;  // sets: range in ranges_
    unsigned set_end = 0;
  };
  bool match_set(const Token& t, char32_t c) const;

  std::string text_;
  bool ignore_case_;
  bool everything_ = false;  // "*" alone: no need to look at the name
  std::vector<Token> tokens_;
  std::vector<std::pair<char32_t, char32_t>> ranges_;  // inclusive, already case-folded
};

// A name matches a list when any one pattern matches it.
bool matches_any(const std::vector<WildcardPattern>& patterns, std::string_view name);

// Lower-case form of one code point for caseless comparison (Latin, Greek and Cyrillic).
char32_t fold_case(char32_t c);

}  // namespace velmo

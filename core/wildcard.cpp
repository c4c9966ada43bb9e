#include "core/wildcard.h"

namespace velmo {
namespace {

// Decodes the code point at `pos` and moves past it. A byte that does not start a valid
// sequence stands for itself (mapped out of the way of real letters), so odd names still
// match byte for byte.
char32_t next_code_point(std::string_view s, size_t& pos) {
  const auto b0 = static_cast<unsigned char>(s[pos]);
  if (b0 < 0x80) {
    ++pos;
    return b0;
  }
  size_t len = b0 >= 0xF0 && b0 < 0xF5 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC2 && b0 < 0xE0 ? 2 : 0;
  if (len == 0 || pos + len > s.size()) {
    ++pos;
    return 0xDC00 + b0;
  }
  char32_t cp = b0 & (0x7F >> len);
  for (size_t k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(s[pos + k]);
    if ((b & 0xC0) != 0x80) {
      ++pos;
      return 0xDC00 + b0;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  pos += len;
  return cp;
}

}  // namespace

char32_t fold_case(char32_t c) {
  if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + 32 : c;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;  // Latin-1
  if (c >= 0x100 && c <= 0x17F) {                          // Latin Extended-A
    if (c == 0x130) return 'i';
    if (c == 0x178) return 0xFF;
    const bool odd_upper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if (odd_upper) return c % 2 == 1 ? c + 1 : c;
    if (c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
    return c % 2 == 0 ? c + 1 : c;
  }
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 32;  // Greek
  if (c >= 0x410 && c <= 0x42F) return c + 32;                // Cyrillic
  if (c >= 0x400 && c <= 0x40F) return c + 80;
  return c;
}

WildcardPattern::WildcardPattern(std::string_view pattern, bool ignore_case)
    : text_(pattern), ignore_case_(ignore_case) {
  auto fold = [&](char32_t c) { return ignore_case_ ? fold_case(c) : c; };
  std::vector<char32_t> p;
  for (size_t pos = 0; pos < pattern.size();) p.push_back(next_code_point(pattern, pos));

  for (size_t i = 0; i < p.size();) {
    const char32_t c = p[i++];
    if (c == '*') {
      if (tokens_.empty() || tokens_.back().op != Op::any_run) tokens_.push_back({Op::any_run});
    } else if (c == '?') {
      tokens_.push_back({Op::any_one});
    } else if (c == '[') {
      // The set runs to the next ']' after its first character (which may itself be ']').
      size_t j = i;
      if (j < p.size() && p[j] == '!') ++j;
      if (j < p.size() && p[j] == ']') ++j;
      while (j < p.size() && p[j] != ']') ++j;
      if (j >= p.size()) {  // no closing bracket: an ordinary '['
        tokens_.push_back({Op::literal, '['});
        continue;
      }
      const bool negated = p[i] == '!';
      size_t k = negated ? i + 1 : i;
      Token t{negated ? Op::negated_set : Op::set};
      t.set_begin = static_cast<unsigned>(ranges_.size());
      while (k < j) {
        if (k + 2 < j && p[k + 1] == '-') {
          const char32_t lo = fold(p[k]), hi = fold(p[k + 2]);
          if (lo <= hi) ranges_.emplace_back(lo, hi);  // a reversed range matches nothing
          k += 3;
        } else {
          ranges_.emplace_back(fold(p[k]), fold(p[k]));
          ++k;
        }
      }
      t.set_end = static_cast<unsigned>(ranges_.size());
      tokens_.push_back(t);
      i = j + 1;
    } else {
      tokens_.push_back({Op::literal, fold(c)});
    }
  }
  everything_ = tokens_.size() == 1 && tokens_[0].op == Op::any_run;
}

bool WildcardPattern::match_set(const Token& t, char32_t c) const {
  bool in = false;
  for (unsigned r = t.set_begin; r < t.set_end && !in; ++r)
    in = c >= ranges_[r].first && c <= ranges_[r].second;
  return t.op == Op::set ? in : !in;
}

bool WildcardPattern::matches(std::string_view name) const {
  if (everything_) return true;
  // Every token but '*' takes exactly one character, so on a mismatch it is enough to let
  // the last '*' take one more character and try again from there.
  size_t ti = 0, pos = 0;
  size_t star_token = SIZE_MAX, star_pos = 0;
  while (pos < name.size() || ti < tokens_.size()) {
    if (ti < tokens_.size()) {
      const Token& t = tokens_[ti];
      if (t.op == Op::any_run) {
        star_token = ti++;
        star_pos = pos;
        continue;
      }
      if (pos < name.size()) {
        size_t next = pos;
        char32_t c = next_code_point(name, next);
        if (ignore_case_) c = fold_case(c);
        const bool ok = t.op == Op::any_one || (t.op == Op::literal && t.ch == c) ||
                        ((t.op == Op::set || t.op == Op::negated_set) && match_set(t, c));
        if (ok) {
          ++ti;
          pos = next;
          continue;
        }
      }
    }
    if (star_token == SIZE_MAX || star_pos >= name.size()) return false;
    next_code_point(name, star_pos);
    pos = star_pos;
    ti = star_token + 1;
  }
  return true;
}

bool matches_any(const std::vector<WildcardPattern>& patterns, std::string_view name) {
  for (const auto& p : patterns)
    if (p.matches(name)) return true;
  return false;
}

}  // namespace velmo

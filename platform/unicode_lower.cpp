/*
 * Lower-cases UTF-8 text and compares texts without regard to case, using sorted tables from the
 * generated include. Input is sanitized and decoded to code points first. unicode_lower then
 * tries, for each code point, the final-sigma rule, then the multi-character table, then the
 * one-to-one table, in that order. The range tables CASED and CASE_IGNORABLE are used only for the
 * sigma context check.
 */
#include "platform/unicode_lower.h"

#include <algorithm>
#include <iterator>

#include "platform/text.h"

namespace velmo {
namespace {

struct SimpleLower {
  char32_t from;
  char32_t to;
};
struct FullLower {
  char32_t from;
  int length;
  char32_t to[3];
};
struct CodeRange {
  char32_t first;
  char32_t last;
};

#include "unicode_lower_table.inc"

// Expects ranges sorted by first and not overlapping. upper_bound finds the first range starting
// after cp, so only the range before it can hold cp. For example, with [65,90] and [97,122], cp 95
// stops at [97,122], and 95 > 90 gives false.
bool in_ranges(const CodeRange* begin, const CodeRange* end, char32_t cp) {
  const auto it =
      std::upper_bound(begin, end, cp, [](char32_t c, const CodeRange& r) { return c < r.first; });
  return it != begin && cp <= std::prev(it)->last;
}

bool is_cased(char32_t cp) {
  return in_ranges(std::begin(CASED), std::end(CASED), cp);
}
bool is_case_ignorable(char32_t cp) {
  return in_ranges(std::begin(CASE_IGNORABLE), std::end(CASE_IGNORABLE), cp);
}

// Input already checked by sanitize_utf8, so every sequence is well formed.
std::u32string decode(std::string_view utf8) {
  const std::string text = sanitize_utf8(utf8);
  std::u32string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    // The lead byte gives the length. For C3 A9, 0xC3 is below 0xE0, so two bytes: (0x03 << 6) |
    // 0x29 = 0xE9.
    int len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (int k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    out += cp;
    i += static_cast<size_t>(len);
  }
  return out;
}

// Capital sigma becomes final sigma after a cased letter (case-ignorable marks between are
// skipped) and when no cased letter follows in the same way.
bool is_final_sigma(const std::u32string& s, size_t i) {
  size_t j = i;
  while (j > 0 && is_case_ignorable(s[j - 1])) --j;
  if (j == 0 || !is_cased(s[j - 1])) return false;
  size_t k = i + 1;
  while (k < s.size() && is_case_ignorable(s[k])) ++k;
  return k == s.size() || !is_cased(s[k]);
}

}  // namespace

char32_t unicode_simple_lower(char32_t cp) {
  // The binary search relies on SIMPLE_LOWER being sorted by from. A code point that is not found
  // maps to itself.
  const auto it = std::lower_bound(std::begin(SIMPLE_LOWER), std::end(SIMPLE_LOWER), cp,
                                   [](const SimpleLower& m, char32_t c) { return m.from < c; });
  return it != std::end(SIMPLE_LOWER) && it->from == cp ? it->to : cp;
}

std::u32string unicode_lower(std::string_view utf8) {
  const std::u32string in = decode(utf8);
  std::u32string out;
  out.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    const char32_t cp = in[i];
    // The context check comes before the table lookups, so the final form wins wherever the rule
    // applies.
    if (cp == FINAL_SIGMA_FROM && is_final_sigma(in, i)) {
      out += FINAL_SIGMA_TO;
      continue;
    }
    const auto full = std::find_if(std::begin(FULL_LOWER), std::end(FULL_LOWER),
                                   [cp](const FullLower& m) { return m.from == cp; });
    if (full != std::end(FULL_LOWER)) {
      out.append(full->to, static_cast<size_t>(full->length));
      continue;
    }
    out += unicode_simple_lower(cp);
  }
  return out;
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  const std::u32string x = decode(a), y = decode(b);
  // Since the simple mapping is one to one, texts with different code point counts are never
  // equal.
  return x.size() == y.size() &&
         std::equal(x.begin(), x.end(), y.begin(), [](char32_t p, char32_t q) {
           return unicode_simple_lower(p) == unicode_simple_lower(q);
         });
}

}  // namespace velmo

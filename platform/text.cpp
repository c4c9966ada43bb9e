/*
 * Validates UTF-8 and converts between UTF-8 and wchar_t text, and joins paths. decode_one is the
 * single decoder behind sanitize_utf8 and utf8_to_wide, so bad bytes become U+FFFD in both;
 * wide_to_utf8 pairs surrogates itself and encodes through append_utf8. Bad input is replaced,
 * never rejected.
 */
#include "platform/text.h"

namespace velmo {
namespace {

constexpr char32_t REPLACEMENT = 0xFFFD;

// Decodes one code point at `i`, advancing it; returns REPLACEMENT for a bad sequence and
// advances by the maximal invalid prefix (at least one byte), as the Unicode standard advises.
char32_t decode_one(std::string_view s, size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  int len;
  char32_t cp;
  // lo and hi bound the second byte only and are reset to 0x80 to 0xBF after it: E0 and F0 raise
  // lo to reject overlong forms, ED lowers hi, and F4 lowers hi to stop above U+10FFFF.
  unsigned char lo = 0x80, hi = 0xBF;
  // C0 and C1 could only begin overlong two-byte forms, so two-byte leads start at C2.
  if (b0 >= 0xC2 && b0 <= 0xDF)
    len = 2, cp = b0 & 0x1F;
  else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3, cp = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;  // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4, cp = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    ++i;
    return REPLACEMENT;
  }
  size_t j = i + 1;
  for (int k = 1; k < len; ++k, ++j) {
    // On a short or bad sequence i stops at the offending byte, which begins the next decode: E2
    // 82 41 gives one U+FFFD, then 'A'.
    if (j >= s.size()) {
      i = j;
      return REPLACEMENT;
    }
    const auto b = static_cast<unsigned char>(s[j]);
    if (b < lo || b > hi) {
      i = j;
      return REPLACEMENT;
    }
    lo = 0x80, hi = 0xBF;
    cp = (cp << 6) | (b & 0x3F);
  }
  i = j;
  return cp;
}

}  // namespace

void append_utf8(std::string& out, char32_t cp) {
  // Expects a code point up to U+10FFFF, e.g. U+20AC becomes E2 82 AC.
  if (cp < 0x80)
    out += static_cast<char>(cp);
  else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string sanitize_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) append_utf8(out, decode_one(bytes, i));
  return out;
}

std::wstring utf8_to_wide(std::string_view text) {
  std::wstring out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    char32_t cp = decode_one(text, i);
    if constexpr (sizeof(wchar_t) == 2) {
      // With a 16-bit wchar_t a code point above U+FFFF becomes a surrogate pair, e.g. U+1F600
      // gives D83D DE00.
      if (cp >= 0x10000) {
        cp -= 0x10000;
        out += static_cast<wchar_t>(0xD800 + (cp >> 10));
        out += static_cast<wchar_t>(0xDC00 + (cp & 0x3FF));
        continue;
      }
    }
    out += static_cast<wchar_t>(cp);
  }
  return out;
}

std::string wide_to_utf8(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t cp = static_cast<char32_t>(text[i]);
    if constexpr (sizeof(wchar_t) == 2) {
      cp &= 0xFFFF;
      if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size()) {
        const char32_t lo = static_cast<char32_t>(text[i + 1]) & 0xFFFF;
        if (lo >= 0xDC00 && lo <= 0xDFFF) {
          append_utf8(out, 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00));
          ++i;
          continue;
        }
      }
    }
    // Lone surrogates and, with a 32-bit wchar_t, values above U+10FFFF become U+FFFD.
    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = REPLACEMENT;  // lone surrogate
    append_utf8(out, cp);
  }
  return out;
}

// Splits relative on '/' only, drops empty segments and puts sep before each one unless out ends
// in '/' or '\'. E.g. "C:\data", "/logs//today" and '\' give "C:\data\logs\today"; an empty base
// starts with no separator.
std::string join_path(std::string_view base, std::string_view relative, char sep) {
  std::string out(base);
  auto is_sep = [](char c) { return c == '/' || c == '\\'; };
  size_t i = 0;
  while (i < relative.size()) {
    while (i < relative.size() && relative[i] == '/') ++i;
    size_t j = relative.find('/', i);
    if (j == std::string_view::npos) j = relative.size();
    if (j > i) {
      if (!out.empty() && !is_sep(out.back())) out += sep;
      out.append(relative.substr(i, j - i));
    }
    i = j;
  }
  return out;
}

}  // namespace velmo

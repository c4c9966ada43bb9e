#pragma once
// Unicode lower-casing from tables generated out of the Unicode Character Database at build
// time, so both builds order names identically, whatever the C library's locale knows.
#include <string>
#include <string_view>

namespace velmo {

// The full default lower-case mapping of UTF-8 text (invalid bytes read as U+FFFD): the
// simple mappings, the unconditional multi-character ones (U+0130 -> "i" U+0307) and the
// final-sigma rule. Code points out, ready to be compared one by one.
std::u32string unicode_lower(std::string_view utf8);

// The one-to-one mapping of a single code point (itself when it has none).
char32_t unicode_simple_lower(char32_t cp);

// Compares two texts under the simple mapping, for names that the system treats without
// regard to case.
bool equal_ignoring_case(std::string_view a, std::string_view b);

}  // namespace velmo

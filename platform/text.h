#pragma once
// Text conversions and path joining in the platform's own manner.
#include <string>
#include <string_view>

#include "platform/os.h"

namespace velmo {

// UTF-8 <-> UTF-16. Invalid input becomes U+FFFD; these never fail.
std::wstring utf8_to_wide(std::string_view text);
std::string wide_to_utf8(std::wstring_view text);

// Appends the UTF-8 form of one code point.
void append_utf8(std::string& out, char32_t cp);

// Replaces every invalid UTF-8 sequence with U+FFFD.
std::string sanitize_utf8(std::string_view bytes);

// Joins `relative` (written with '/') below `base` with `sep` between every component, no
// doubled separator. An empty base gives the relative path alone.
std::string join_path(std::string_view base, std::string_view relative, char sep = NATIVE_SEP);

}  // namespace velmo

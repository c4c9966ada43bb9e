#pragma once
// Windows error codes as std::system_error whose message is the system's own text (from
// FormatMessageW, in the user's language, as UTF-8). Only Windows builds define these.
#include <string>
#include <system_error>

namespace velmo {

const std::error_category& win32_category();

// The failure for a Windows error code: what() is the system's message, after `prefix` and
// ": " when a prefix is given.
std::system_error win32_error(unsigned long code, const std::string& prefix = {});

}  // namespace velmo

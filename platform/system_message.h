#pragma once
// The operating system's own description of a Windows error code (FormatMessageW), as UTF-8
// without the trailing line end, and an error category that speaks with it, so that
// std::system_error(code, windows_category(), path).what() reads "path: <system text>".
// Only the Windows build defines these.
#include <string>
#include <system_error>

namespace velmo {

std::string system_message(unsigned long code);

const std::error_category& windows_category();

}  // namespace velmo

#pragma once
// Where the program finds its own resource files (the page and the window icon). They sit
// beside the executable: the build places ui/ and assets/ in the folder that holds
// `velmorastine`, and an installed copy keeps the same layout. There is no override, so
// nothing in the environment can point the window at another page.
#include <string>
#include <string_view>

#include "platform/os.h"

namespace velmo {

inline constexpr const char* APP_NAME = "Velmorastine";

// The folder that holds the running executable, absolute, symbolic links resolved. Read once;
// throws std::filesystem::filesystem_error / std::system_error when the system cannot say.
const std::string& resource_base();

// `relative` (written with '/') below the resource base, joined with the platform's separator.
// Does not check that the file exists.
std::string resource_path(std::string_view relative);

// The same below a given base and separator, so both platforms' forms can be tested anywhere.
std::string resource_path_below(std::string_view base, std::string_view relative,
                                char sep = NATIVE_SEP);

}  // namespace velmo

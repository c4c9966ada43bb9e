#pragma once
// Environment variables and the user's standard folders, as UTF-8 text.
#include <optional>
#include <string>

namespace velmo {

// The variable's value, or nothing when it is not set (an empty value is a value).
std::optional<std::string> get_env(const std::string& name);

// The current user's home folder.
std::string home_dir();

// The platform's standard temporary-folder lookup for the current user.
std::string temp_dir();

}  // namespace velmo

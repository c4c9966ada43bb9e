#pragma once
// Windows passes a child one command-line text, which the child splits again into its
// arguments (CommandLineToArgvW and the C runtime follow the same rules). Built here as plain
// text so the quoting is testable on every system.
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

// One argument quoted so that the standard splitting gives it back unchanged: quoted when
// empty or holding blanks, tabs, line breaks or double quotes; a double quote escaped with a
// backslash; backslashes doubled only where they precede a double quote.
std::string quote_windows_argument(std::string_view arg);

// The program name (split by simpler rules: up to the next blank, or inside quotes) followed
// by every argument, each quoted as above, separated by single blanks.
std::string windows_command_line(std::string_view program, const std::vector<std::string>& args);

}  // namespace velmo

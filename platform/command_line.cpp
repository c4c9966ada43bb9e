/*
 * Builds a Windows command line as text. quote_windows_argument returns a plain argument unchanged
 * and otherwise wraps it in quotes, escaping double quotes and the backslashes before them;
 * windows_command_line joins the program with the quoted arguments.
 */
#include "platform/command_line.h"

namespace velmo {

std::string quote_windows_argument(std::string_view arg) {
  // An empty argument must be quoted, or splitting would drop it.
  if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string_view::npos) {
    return std::string(arg);
  }
  std::string out = "\"";
  size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      // n backslashes before a quote become 2n+1; for example, a\"b gives "a\\\"b".
      out.append(backslashes * 2 + 1, '\\');
    } else {
      out.append(backslashes, '\\');
    }
    backslashes = 0;
    out += c;
  }
  // Backslashes before the closing quote would escape it: double them.
  out.append(backslashes * 2, '\\');
  out += '"';
  return out;
}

std::string windows_command_line(std::string_view program, const std::vector<std::string>& args) {
  std::string line;
  // The program name is only wrapped in quotes, never escaped.
  const bool quote = program.empty() || program.find_first_of(" \t") != std::string_view::npos;
  if (quote) line += '"';
  line.append(program);
  if (quote) line += '"';
  for (const auto& a : args) {
    line += ' ';
    line += quote_windows_argument(a);
  }
  return line;
}

}  // namespace velmo

/*
 * Tests quote_windows_argument and windows_command_line against the Windows argument-splitting
 * rules. A local splitter reimplements those rules, so a built command line can be split back and
 * compared with the arguments that produced it. The tests fix exact quoted forms, round-trip
 * awkward arguments, and check that a program path containing blanks is quoted.
 */
#include <gtest/gtest.h>

#include "platform/command_line.h"

namespace velmo {
namespace {

// Splits the arguments after the program name the way CommandLineToArgvW and the C runtime
// do: 2n backslashes + quote -> n backslashes and a quote toggle; 2n+1 backslashes + quote
// -> n backslashes and a literal quote; other backslashes are literal.
std::vector<std::string> split_windows_arguments(std::string_view line) {
  std::vector<std::string> args;
  // i carries across arguments; each pass of the outer loop skips blanks and reads one argument.
  size_t i = 0;
  for (;;) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    // Trailing blanks end the split without adding an empty argument; an empty argument only comes
    // from quotes.
    if (i >= line.size()) return args;
    std::string arg;
    bool quoted = false;
    for (; i < line.size(); ++i) {
      const char c = line[i];
      if (c == '\\') {
        size_t n = 0;
        while (i < line.size() && line[i] == '\\') ++n, ++i;
        // A run of backslashes counts only before a quote. Three backslashes then a quote give one
        // backslash and a literal quote; four give two backslashes and a quote toggle.
        if (i < line.size() && line[i] == '"') {
          arg.append(n / 2, '\\');
          if (n % 2)
            arg += '"';
          else
            quoted = !quoted;
        } else {
          arg.append(n, '\\');
          // Steps back one character, because the loop's ++i would otherwise skip the character
          // that ended the backslash run.
          --i;
        }
      } else if (c == '"') {
        if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
          arg += '"';  // "" inside quotes: a literal quote
          ++i;
        } else {
          quoted = !quoted;
        }
      } else if ((c == ' ' || c == '\t') && !quoted) {
        break;
      } else {
        arg += c;
      }
    }
    // Pushed even when empty, so a quoted empty string such as "" yields one empty argument.
    args.push_back(arg);
  }
}

TEST(WindowsCommandLine, QuotesOnlyWhereTheSplittingNeedsIt) {
  // Input and expected quoted form. "C:\Program Files\" has a blank, so it is quoted and its
  // trailing backslash doubled to keep the closing quote unescaped. "C:\dir\" has no blank and
  // stays as it is.
  const std::pair<const char*, const char*> cases[] = {
      {"-NoProfile", "-NoProfile"}, {"", "\"\""},
      {"a b", "\"a b\""},           {"C:\\Program Files\\", "\"C:\\Program Files\\\\\""},
      {"C:\\dir\\", "C:\\dir\\"},   {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"a\\\"b", "\"a\\\\\\\"b\""}, {"line1\nline2", "\"line1\nline2\""},
  };
  for (const auto& [arg, quoted] : cases) EXPECT_EQ(quote_windows_argument(arg), quoted) << arg;
}

TEST(WindowsCommandLine, EveryArgumentComesBackUnchanged) {
  const std::vector<std::string> args = {
      "-NoProfile", "-Command",
      "",           "$x = \"quoted\"; Write-Output 'single'\r\nC:\\path\\ \\\\server\\share\\\\",
      "trailing\\", "\\\"",
      "\"",         "tab\there",
      "\\\\\\",     "end \\\\\"\\"};
  const std::string line = windows_command_line("powershell.exe", args);
  // The line must begin with the program name and one blank. 15 is the length of "powershell.exe
  // ", so substr leaves only the arguments for splitting.
  ASSERT_EQ(line.rfind("powershell.exe ", 0), 0u);
  EXPECT_EQ(split_windows_arguments(std::string_view(line).substr(15)), args);
}

TEST(WindowsCommandLine, ProgramNameWithBlanksIsQuoted) {
  EXPECT_EQ(windows_command_line("C:\\Program Files\\x.exe", {"a"}),
            "\"C:\\Program Files\\x.exe\" a");
}

}  // namespace
}  // namespace velmo

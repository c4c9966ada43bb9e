#pragma once
// One JSON type for every record (members keep the order they were added in) and the two
// writers: the compact bridge form and the indented form of files the program keeps.
#include <nlohmann/json.hpp>
#include <string>

namespace velmo {

using Json = nlohmann::ordered_json;

// Compact, no blanks between tokens, non-ASCII written as itself. Invalid UTF-8 in a text
// becomes U+FFFD instead of failing, so an odd file name never breaks an answer.
std::string to_compact_json(const Json& value);

// Two-space indentation, non-ASCII as itself, `line_end` between lines and none after the
// last; "{}" and "[]" for empty containers. Fails (nlohmann type_error 316) on text that is
// not valid UTF-8 rather than writing something that cannot be read back.
std::string to_pretty_json(const Json& value, const char* line_end);

// The percentage with one decimal: the multiple of 0.1 nearest to the exact value of `x`,
// ties to the even digit. Returned as a real so it is written as 5.7, 40.0.
double round_one_decimal(double x);

// Nearest whole number, ties to even (800.5 -> 800, 801.5 -> 802).
long long round_half_even(double x);

}  // namespace velmo

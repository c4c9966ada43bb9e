#include "core/json.h"

#include <cmath>

namespace velmo {

std::string to_compact_json(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string to_pretty_json(const Json& value, const char* line_end) {
  std::string text = value.dump(2, ' ', false, Json::error_handler_t::strict);
  if (std::string_view(line_end) == "\n") return text;
  // Strings never hold a raw line break (it is escaped), so every '\n' is a line end.
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (char c : text) {
    if (c == '\n') out += line_end;
    else out += c;
  }
  return out;
}

double round_one_decimal(double x) {
  if (!std::isfinite(x)) return x;
  if (std::signbit(x)) return -round_one_decimal(-x);
  // x*10 rounded, plus the exact error of that product: together they decide a tie on the
  // exact binary value of x (so 1.25 -> 1.2 and 43.75 -> 43.8), without printing digits.
  const double t = x * 10.0;
  const double err = std::fma(x, 10.0, -t);
  const double k = std::floor(t);
  const double f = t - k;
  double n;
  if (f > 0.5) n = k + 1;
  else if (f < 0.5) n = k;
  else if (err > 0) n = k + 1;
  else if (err < 0) n = k;
  else n = std::fmod(k, 2.0) == 0.0 ? k : k + 1;
  return n / 10.0;  // correctly rounded: the double nearest to the decimal value
}

long long round_half_even(double x) { return static_cast<long long>(std::nearbyint(x)); }

}  // namespace velmo

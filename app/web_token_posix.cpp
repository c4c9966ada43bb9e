/*
 * Fills a buffer from getrandom, looping until every requested byte has arrived and retrying after
 * EINTR; any other error throws. It then writes each byte as two lower-case hex digits, high
 * nibble first, so 16 bytes give 32 characters.
 */
#include <sys/random.h>

#include <cerrno>
#include <system_error>
#include <vector>

#include "app/web_token.h"

namespace velmo {

std::string random_token_hex(size_t bytes) {
  std::vector<unsigned char> raw(bytes);
  size_t filled = 0;
  while (filled < raw.size()) {
    const ssize_t n = getrandom(raw.data() + filled, raw.size() - filled, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "getrandom");
    }
    filled += static_cast<size_t>(n);
  }
  static constexpr char HEX[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes * 2);
  for (unsigned char b : raw) {
    out.push_back(HEX[b >> 4]);
    out.push_back(HEX[b & 0x0f]);
  }
  return out;
}

}  // namespace velmo

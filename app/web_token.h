#pragma once
// The per-run secret that the web host's bridge calls must carry.
#include <cstddef>
#include <string>

namespace velmo {

// `bytes` bytes from the system's cryptographic random source, as lower-case hex. Throws
// std::system_error when the source cannot be read: a guessable token is worse than none.
std::string random_token_hex(size_t bytes = 16);

}  // namespace velmo

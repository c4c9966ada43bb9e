#pragma once
// Registry data in Windows' own byte encoding <-> the JSON forms of registry.h. Shared by the
// Windows implementation and the stand-in, so both convert alike.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/json.h"

namespace velmo {

struct DecodedRegistryData {
  Json data;
  bool exact = true;  // false when UTF-16 text held a lone surrogate (replaced by U+FFFD)
};

// Bytes as stored under `type` -> JSON form. Never fails.
DecodedRegistryData decode_registry_data(uint32_t type, std::string_view bytes);

// JSON form -> bytes for `type`: text with its NUL, each list string with its NUL and one
// more, little-endian 32/64-bit numbers, null as no data, binary as its bytes (raw types
// only). Data that does not suit the type fails with an InvalidValueFailure.
std::string encode_registry_data(uint32_t type, const Json& data);

}  // namespace velmo

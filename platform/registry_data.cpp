/*
 * Converts registry data between the byte layout Windows stores and the JSON forms. Text types go
 * through little-endian UTF-16 units, lists are NUL-separated strings, DWORD and QWORD are
 * little-endian integers, and every other type is raw bytes. decode_registry_data never throws and
 * reports lone surrogates through its exact flag. encode_registry_data checks the JSON shape
 * against the type and throws InvalidValueFailure before returning any bytes.
 */
#include "platform/registry_data.h"

#include <limits>

#include "core/failure.h"
#include "platform/text.h"

namespace velmo {
namespace {

const char* MISMATCH = "Dane nie pasują do typu wartości rejestru.";

bool is_text_type(uint32_t type) {
  return type == 1 || type == 2;
}

// Pairs bytes low byte first and drops an odd trailing byte, so bytes 41 00 42 yield the single
// unit 'A'.
std::u16string utf16_units(std::string_view bytes) {
  std::u16string units(bytes.size() / 2, u'\0');  // an odd last byte is not a whole unit
  for (size_t i = 0; i < units.size(); ++i) {
    units[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                     (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
  }
  return units;
}

// A high surrogate followed by a low one becomes one code point: D83D DE00 gives 0x10000 + (0x3D
// << 10) + 0x200 = 0x1F600. `exact` is only ever cleared, so one lone surrogate in any string of a
// list marks the whole value inexact.
std::string to_utf8(std::u16string_view units, bool& exact) {
  std::string out;
  out.reserve(units.size());
  for (size_t i = 0; i < units.size(); ++i) {
    char32_t cp = units[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
      exact = false;
    }
    append_utf8(out, cp);
  }
  return out;
}

// JSON text is valid UTF-8 (the parser and our readers ensure it).
void append_utf16le(std::string& out, std::string_view utf8) {
  auto put = [&out](char32_t u) {
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>((u >> 8) & 0xFF);
  };
  for (size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    // The lead byte alone picks the sequence length, and continuation bytes past the end of the
    // input are not read.
    const int len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (int k = 1; k < len && i + static_cast<size_t>(k) < utf8.size(); ++k)
      cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + static_cast<size_t>(k)]) & 0x3F);
    i += static_cast<size_t>(len);
    if (cp >= 0x10000) {
      cp -= 0x10000;
      put(0xD800 + (cp >> 10));
      put(0xDC00 + (cp & 0x3FF));
    } else {
      put(cp);
    }
  }
  // Every string ends with one zero unit (two zero bytes), which is the NUL for text and for each
  // list entry.
  put(0);
}

// Bytes missing from short data count as zero and bytes past `width` are ignored, so a 2-byte
// DWORD 01 02 reads as 0x0201.
unsigned long long little_endian(std::string_view bytes, size_t width) {
  unsigned long long v = 0;
  for (size_t i = 0; i < width && i < bytes.size(); ++i)
    v |= static_cast<unsigned long long>(static_cast<unsigned char>(bytes[i])) << (8 * i);
  return v;
}

// Only non-negative integers pass; floats, negatives and other JSON types fail. With width 4, 258
// becomes 02 01 00 00, and anything above 0xFFFFFFFF fails instead of being truncated.
std::string number_bytes(const Json& data, size_t width) {
  unsigned long long v;
  if (data.is_number_unsigned()) {
    v = data.get<unsigned long long>();
  } else if (data.is_number_integer() && data.get<long long>() >= 0) {
    v = static_cast<unsigned long long>(data.get<long long>());
  } else {
    throw InvalidValueFailure(MISMATCH);
  }
  if (width == 4 && v > std::numeric_limits<uint32_t>::max()) throw InvalidValueFailure(MISMATCH);
  std::string out;
  for (size_t i = 0; i < width; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
  return out;
}

}  // namespace

DecodedRegistryData decode_registry_data(uint32_t type, std::string_view bytes) {
  DecodedRegistryData r;
  if (is_text_type(type)) {
    const std::u16string units = utf16_units(bytes);
    const auto nul = units.find(u'\0');
    r.data = to_utf8(std::u16string_view(units).substr(0, nul), r.exact);
  } else if (type == 7) {
    // Strings up to the first empty one (the list's closing NUL) or the end of the data.
    const std::u16string units = utf16_units(bytes);
    r.data = Json::array();
    size_t i = 0;
    while (i < units.size()) {
      size_t end = units.find(u'\0', i);
      if (end == std::u16string::npos) end = units.size();
      if (end == i) break;
      r.data.push_back(to_utf8(std::u16string_view(units).substr(i, end - i), r.exact));
      i = end + 1;
    }
  } else if (type == 4) {
    r.data = little_endian(bytes, 4);
  } else if (type == 11) {
    r.data = little_endian(bytes, 8);
  } else if (bytes.empty()) {
    r.data = nullptr;
  } else {
    r.data = Json::binary(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  }
  return r;
}

std::string encode_registry_data(uint32_t type, const Json& data) {
  std::string out;
  if (is_text_type(type)) {
    if (!data.is_string()) throw InvalidValueFailure(MISMATCH);
    append_utf16le(out, data.get_ref<const std::string&>());
  } else if (type == 7) {
    if (!data.is_array()) throw InvalidValueFailure(MISMATCH);
    for (const auto& s : data) {
      if (!s.is_string()) throw InvalidValueFailure(MISMATCH);
      append_utf16le(out, s.get_ref<const std::string&>());
    }
    // This is the closing empty string, so an empty array encodes to just two zero bytes and
    // decodes back to an empty array.
    out += std::string(2, '\0');
  } else if (type == 4) {
    out = number_bytes(data, 4);
  } else if (type == 11) {
    out = number_bytes(data, 8);
  } else if (data.is_binary()) {
    const auto& b = data.get_binary();
    out.assign(b.begin(), b.end());
  } else if (!data.is_null()) {
    throw InvalidValueFailure(MISMATCH);
  }
  return out;
}

}  // namespace velmo

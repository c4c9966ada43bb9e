#pragma once
// The Windows registry as the startup manager needs it: open an existing key, read values by
// index, query, set and delete one value. Failures are RegistryError (not found, access
// denied, other), each with the system's own description.
//
// Data crosses this seam in JSON forms by type: REG_SZ and REG_EXPAND_SZ a string (up to the
// first NUL, references unexpanded), REG_MULTI_SZ an array of strings, REG_DWORD and
// REG_QWORD a non-negative integer, any other type null when it holds no data and a JSON
// binary value (the raw bytes) when it does.
#include <cstdint>
#include <memory>
#include <string>

#include "core/json.h"
#include "platform/registry_error.h"

namespace velmo {

enum class RegistryHive { current_user, local_machine };

// Windows' own numbers, under names that do not collide with the macros of <windows.h>.
inline constexpr uint32_t REGKEY_QUERY_VALUE = 0x0001;
inline constexpr uint32_t REGKEY_SET_VALUE = 0x0002;
inline constexpr uint32_t REGKEY_READ = 0x20019;
inline constexpr uint32_t REGKEY_WOW64_64KEY = 0x0100;
inline constexpr uint32_t REGKEY_WOW64_32KEY = 0x0200;

inline constexpr uint32_t REGTYPE_NONE = 0;
inline constexpr uint32_t REGTYPE_SZ = 1;
inline constexpr uint32_t REGTYPE_EXPAND_SZ = 2;
inline constexpr uint32_t REGTYPE_BINARY = 3;
inline constexpr uint32_t REGTYPE_DWORD = 4;
inline constexpr uint32_t REGTYPE_MULTI_SZ = 7;
inline constexpr uint32_t REGTYPE_QWORD = 11;

struct RegistryValue {
  std::string name;  // empty for the key's default value
  uint32_t type = REGTYPE_NONE;
  Json data;
  // False when stored text was not valid UTF-16 (a lone surrogate) and `data` holds a
  // repaired copy: writing it back would not restore the original.
  bool exact = true;
};

// An open key; destroying it closes it.
class RegistryKey {
 public:
  virtual ~RegistryKey() = default;
  // The value at `index` (0, 1, ...); past the last value it fails.
  virtual RegistryValue value_at(uint32_t index) = 0;
  // The named value; an absent value fails with not_found.
  virtual RegistryValue query(const std::string& name) = 0;
  // Creates or overwrites the named value. Data that does not suit `type` fails with an
  // InvalidValueFailure before anything is written.
  virtual void set(const std::string& name, uint32_t type, const Json& data) = 0;
  virtual void remove(const std::string& name) = 0;
};

class Registry {
 public:
  virtual ~Registry() = default;
  // Opens an existing key (never creates one). `access` holds the rights and the view flag.
  virtual std::unique_ptr<RegistryKey> open(RegistryHive hive, const std::string& subkey,
                                            uint32_t access) = 0;
};

// The system's registry on Windows; elsewhere the stand-in (see docs/registry-standin.md).
Registry& real_registry();

}  // namespace velmo

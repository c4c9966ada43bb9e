/*
 * Implements MemoryRegistry and its keys. Each key in keys_ is a path plus an ordered list of
 * values stored as raw bytes, decoded through registry_data when read. Every public entry point
 * takes mutex_ and calls _ensure_loaded first, so a file-backed registry loads on first use and a
 * broken file fails every call alike. Changes go through _change or _persist, which rewrite the
 * whole document; _change restores the previous values in memory if that write fails. Each key
 * keeps a reference to its MemoryRegistry, which must outlive it.
 */
#include "platform/registry_memory.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/failure.h"
#include "platform/atomic_file.h"
#include "platform/registry_data.h"
#include "platform/unicode_lower.h"

namespace velmo {
namespace {

// The texts Windows gives for these codes, so the stand-in fails the way the system does.
constexpr long ERROR_NOT_FOUND_CODE = 2, ERROR_DENIED_CODE = 5, ERROR_NO_MORE_CODE = 259;

[[noreturn]] void not_found() {
  throw RegistryError(RegistryErrorKind::not_found, "The system cannot find the file specified.",
                      ERROR_NOT_FOUND_CODE);
}
[[noreturn]] void denied() {
  throw RegistryError(RegistryErrorKind::access_denied, "Access is denied.", ERROR_DENIED_CODE);
}

// These keys are created empty by the default constructor and when the file does not exist yet.
const char* RUN_PATHS[] = {
    "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run",
    "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce",
    "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Run",
    "HKLM\\Software\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Run",
};

// Every type other than text, list and number, including REGTYPE_NONE and REGTYPE_BINARY, is kept
// in the file as hex text.
bool is_raw_type(uint32_t type) {
  return type != 1 && type != 2 && type != 4 && type != 7 && type != 11;
}

// Writes two lowercase digits per byte, high nibble first, so bytes 0A FF become "0aff".
std::string hex_of(const std::string& bytes) {
  static const char* DIGITS = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) {
    out += DIGITS[b >> 4];
    out += DIGITS[b & 15];
  }
  return out;
}

// Reverses hex_of in either case. An odd digit count or a non-hex character throws, and
// _ensure_loaded turns that into an unusable file.
std::string bytes_of_hex(const std::string& hex) {
  auto digit = [&hex](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    throw std::runtime_error("raw data must be hexadecimal digits: " + hex);
  };
  if (hex.size() % 2) throw std::runtime_error("raw data needs two digits per byte: " + hex);
  std::string out;
  for (size_t i = 0; i < hex.size(); i += 2)
    out += static_cast<char>(digit(hex[i]) * 16 + digit(hex[i + 1]));
  return out;
}

bool starts_with_ignoring_case(const std::string& text, const std::string& prefix) {
  return text.size() >= prefix.size() &&
         equal_ignoring_case(std::string_view(text).substr(0, prefix.size()), prefix);
}

}  // namespace

class MemoryRegistryKey : public RegistryKey {
 public:
  MemoryRegistryKey(MemoryRegistry& owner, std::string path, uint32_t access)
      : owner_(owner), path_(std::move(path)), access_(access) {}

  // Indexes follow the order of the stored values, which is creation order. Past the end it fails
  // as kind other with code 259.
  RegistryValue value_at(uint32_t index) override {
    need(REGKEY_QUERY_VALUE);
    std::lock_guard lock(owner_.mutex_);
    auto& values = key().values;
    if (index >= values.size())
      throw RegistryError(RegistryErrorKind::other, "No more data is available.",
                          ERROR_NO_MORE_CODE);
    return to_value(values[index]);
  }

  // The name match ignores case, and the value comes back under its stored name.
  RegistryValue query(const std::string& name) override {
    need(REGKEY_QUERY_VALUE);
    std::lock_guard lock(owner_.mutex_);
    for (const auto& v : key().values)
      if (equal_ignoring_case(v.name, name)) return to_value(v);
    not_found();
  }

  void set(const std::string& name, uint32_t type, const Json& data) override {
    need(REGKEY_SET_VALUE);
    // Encoding happens before the lock and before any change, so a type mismatch leaves memory and
    // file untouched.
    const std::string bytes = encode_registry_data(type, data);
    std::lock_guard lock(owner_.mutex_);
    // Fails with not_found if the key was removed after opening. _change dereferences its lookup
    // without a check, so this call must come first.
    key();
    owner_._change(path_, [&](MemoryRegistry::Key& k) {
      for (auto& v : k.values) {
        // A match keeps its stored name and takes only the new type and bytes. A new name is
        // appended, which keeps creation order.
        if (equal_ignoring_case(v.name, name)) {
          v.type = type;
          v.bytes = bytes;
          return;
        }
      }
      k.values.push_back({name, type, bytes});
    });
  }

  void remove(const std::string& name) override {
    need(REGKEY_SET_VALUE);
    std::lock_guard lock(owner_.mutex_);
    bool found = false;
    // Checked first so that an absent name fails with not_found and never rewrites the file.
    for (const auto& v : key().values) found = found || equal_ignoring_case(v.name, name);
    if (!found) not_found();
    owner_._change(path_, [&](MemoryRegistry::Key& k) {
      std::erase_if(k.values, [&](const auto& v) { return equal_ignoring_case(v.name, name); });
    });
  }

 private:
  // Every bit of `right` must be in the opening mask. REGKEY_READ contains REGKEY_QUERY_VALUE but
  // not REGKEY_SET_VALUE.
  void need(uint32_t right) const {
    if ((access_ & right) != right) denied();
  }
  // The key may have been removed since it was opened; Windows then fails the same way.
  MemoryRegistry::Key& key() {
    auto* k = owner_._find(path_);
    if (!k) not_found();
    return *k;
  }
  static RegistryValue to_value(const MemoryRegistry::StoredValue& v) {
    auto decoded = decode_registry_data(v.type, v.bytes);
    return {v.name, v.type, std::move(decoded.data), decoded.exact};
  }

  MemoryRegistry& owner_;
  std::string path_;
  uint32_t access_;
};

// Marked loaded from the start so no file is ever looked for; with file_ unset, _persist does
// nothing.
MemoryRegistry::MemoryRegistry() : loaded_(true) {
  for (const char* p : RUN_PATHS) keys_.push_back({p, {}});
}

MemoryRegistry::MemoryRegistry(std::string file) : file_(std::move(file)) {}

// For HKLM with REGKEY_WOW64_32KEY, "Software\\Example" becomes
// "HKLM\\Software\\WOW6432Node\\Example", keeping the caller's case of the prefix. HKCU paths
// ignore the view flags.
std::string MemoryRegistry::stored_path(RegistryHive hive, const std::string& subkey,
                                        uint32_t access) {
  if (hive == RegistryHive::current_user) return "HKCU\\" + subkey;
  // A 64-bit system shows 32-bit programs their own copy of HKLM\Software.
  const std::string software = "Software\\";
  if ((access & REGKEY_WOW64_32KEY) && starts_with_ignoring_case(subkey, software))
    return "HKLM\\" + subkey.substr(0, software.size()) + "WOW6432Node\\" +
           subkey.substr(software.size());
  return "HKLM\\" + subkey;
}

std::unique_ptr<RegistryKey> MemoryRegistry::open(RegistryHive hive, const std::string& subkey,
                                                  uint32_t access) {
  const std::string path = stored_path(hive, subkey, access);
  std::lock_guard lock(mutex_);
  _ensure_loaded();
  // Existence is checked before rights, so a missing HKLM key reports not_found even to a
  // non-administrator asking to write.
  if (!_find(path)) not_found();
  if (hive == RegistryHive::local_machine && !administrator_ && (access & REGKEY_SET_VALUE))
    denied();
  return std::make_unique<MemoryRegistryKey>(*this, path, access);
}

void MemoryRegistry::set_administrator(bool administrator) {
  std::lock_guard lock(mutex_);
  _ensure_loaded();
  administrator_ = administrator;
  _persist();
}

void MemoryRegistry::add_key(const std::string& path) {
  std::lock_guard lock(mutex_);
  _ensure_loaded();
  // Adding a path that already exists, in any case, changes and writes nothing.
  if (_find(path)) return;
  keys_.push_back({path, {}});
  _persist();
}

void MemoryRegistry::remove_key(const std::string& path) {
  std::lock_guard lock(mutex_);
  _ensure_loaded();
  std::erase_if(keys_, [&](const Key& k) { return equal_ignoring_case(k.path, path); });
  _persist();
}

Json MemoryRegistry::document() {
  std::lock_guard lock(mutex_);
  _ensure_loaded();
  return _document();
}

void MemoryRegistry::_ensure_loaded() {
  if (!loaded_) {
    // Set before the attempt, so a failed load is never retried: unusable_ keeps the reason and
    // every later call throws it.
    loaded_ = true;
    try {
      const std::filesystem::path p(std::u8string(file_->begin(), file_->end()));
      if (std::filesystem::exists(p)) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        // A file that could not be opened fails here instead of being parsed as empty text.
        if (!in) throw std::runtime_error("cannot be read");
        _load(Json::parse(text.str()));
      } else {
        for (const char* run : RUN_PATHS) keys_.push_back({run, {}});
      }
    } catch (const std::exception& e) {
      // Drops keys a partly read file had already added, so a failed load leaves no keys.
      keys_.clear();
      unusable_ = "The stand-in registry file " + *file_ + " cannot be used: " + e.what();
    }
  }
  if (!unusable_.empty()) throw RegistryError(RegistryErrorKind::other, unusable_);
}

void MemoryRegistry::_load(const Json& doc) {
  if (!doc.is_object()) throw std::runtime_error("the top level must be an object");
  // A file without the flag means an administrator. A file without "keys" has no keys at all, not
  // even the Run locations.
  administrator_ = doc.value("administrator", true);
  const Json keys = doc.value("keys", Json::object());
  if (!keys.is_object()) throw std::runtime_error("\"keys\" must be an object");
  for (const auto& [path, values] : keys.items()) {
    Key key{path, {}};
    if (!values.is_array()) throw std::runtime_error("the values of " + path + " must be an array");
    for (const auto& v : values) {
      const std::string name = v.at("name").get<std::string>();
      const auto type = v.at("type").get<uint32_t>();
      const Json data = v.value("data", Json());
      std::string bytes;
      // For raw types, a string is hex from the file. Every other form, including null, goes
      // through encode_registry_data, which throws on a mismatch.
      if (is_raw_type(type) && data.is_string())
        bytes = bytes_of_hex(data.get<std::string>());
      else
        bytes = encode_registry_data(type, data);
      key.values.push_back({name, type, std::move(bytes)});
    }
    keys_.push_back(std::move(key));
  }
}

Json MemoryRegistry::_document() const {
  Json keys = Json::object();
  for (const auto& k : keys_) {
    Json values = Json::array();
    for (const auto& v : k.values) {
      Json data = decode_registry_data(v.type, v.bytes).data;
      // Raw types are written back as hex, or as null when empty, in the form _load reads.
      if (is_raw_type(v.type)) data = v.bytes.empty() ? Json() : Json(hex_of(v.bytes));
      values.push_back({{"name", v.name}, {"type", v.type}, {"data", data}});
    }
    keys[k.path] = std::move(values);
  }
  Json doc = Json::object();
  doc["administrator"] = administrator_;
  doc["keys"] = std::move(keys);
  return doc;
}

void MemoryRegistry::_persist() {
  if (!file_) return;
  try {
    write_file_atomically(*file_, to_pretty_json(_document(), "\n"));
  } catch (const std::exception& e) {
    // The failure keeps its message but carries no system code.
    throw RegistryError(RegistryErrorKind::other, e.what());
  }
}

MemoryRegistry::Key* MemoryRegistry::_find(const std::string& path) {
  for (auto& k : keys_)
    if (equal_ignoring_case(k.path, path)) return &k;
  return nullptr;
}

// Applies `change` and writes the file; when the file cannot be written the change is undone,
// so memory and file never disagree.
void MemoryRegistry::_change(const std::string& path, const std::function<void(Key&)>& change) {
  Key* k = _find(path);
  // Copied before the change so that a failed write restores the exact earlier values; the
  // exception is then rethrown unchanged.
  const auto before = k->values;
  change(*k);
  try {
    _persist();
  } catch (...) {
    k->values = before;
    throw;
  }
}

}  // namespace velmo

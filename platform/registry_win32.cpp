/*
 * Implements Registry on the Windows registry API. open turns a hive and subkey into an HKEY,
 * which a Win32Key owns and closes on destruction. The key's methods read, write and delete values
 * through the wide-character calls, converting names with the UTF-8 helpers and data with
 * registry_data. Every status other than success becomes a RegistryError through fail, which picks
 * a kind and takes the system's own message.
 */
#include <windows.h>

#include <vector>

#include "platform/registry.h"
#include "platform/registry_data.h"
#include "platform/system_message.h"
#include "platform/text.h"

namespace velmo {
namespace {

// Only file-not-found and path-not-found become not_found, and only access-denied becomes
// access_denied. Everything else is other, including the status RegEnumValueW returns past the
// last value.
[[noreturn]] void fail(LSTATUS status) {
  const auto code = static_cast<DWORD>(status);
  RegistryErrorKind kind = RegistryErrorKind::other;
  if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND)
    kind = RegistryErrorKind::not_found;
  else if (code == ERROR_ACCESS_DENIED)
    kind = RegistryErrorKind::access_denied;
  throw RegistryError(kind, system_message(code), static_cast<long>(code));
}

// `size` is the byte count the call reported; the buffer is usually larger and the rest of it is
// not data.
RegistryValue make_value(std::wstring_view name, DWORD type, const std::vector<BYTE>& data,
                         DWORD size) {
  auto decoded = decode_registry_data(
      type, std::string_view(reinterpret_cast<const char*>(data.data()), size));
  return {wide_to_utf8(name), type, std::move(decoded.data), decoded.exact};
}

class Win32Key : public RegistryKey {
 public:
  explicit Win32Key(HKEY key) : key_(key) {}
  ~Win32Key() override { RegCloseKey(key_); }
  // Copying is deleted so that one handle is never closed twice.
  Win32Key(const Win32Key&) = delete;
  Win32Key& operator=(const Win32Key&) = delete;

  RegistryValue value_at(uint32_t index) override {
    // Names are at most 16383 characters; data has no fixed bound. A value may grow between
    // two calls, so keep growing until one read fits.
    std::vector<wchar_t> name(256);
    std::vector<BYTE> data(1024);
    for (;;) {
      DWORD name_len = static_cast<DWORD>(name.size());
      DWORD data_len = static_cast<DWORD>(data.size());
      DWORD type = 0;
      const LSTATUS s = RegEnumValueW(key_, index, name.data(), &name_len, nullptr, &type,
                                      data.data(), &data_len);
      if (s == ERROR_SUCCESS)
        return make_value(std::wstring_view(name.data(), name_len), type, data, data_len);
      if (s != ERROR_MORE_DATA) fail(s);
      // The name buffer doubles from 256 up to 32768 characters. The data buffer grows to twice
      // its size or to the size the call reported, whichever is larger.
      if (name.size() < 32768) name.resize(name.size() * 2);
      data.resize(std::max<size_t>(data.size() * 2, data_len));
    }
  }

  RegistryValue query(const std::string& name) override {
    const std::wstring wname = utf8_to_wide(name);
    std::vector<BYTE> data(1024);
    for (;;) {
      DWORD len = static_cast<DWORD>(data.size());
      DWORD type = 0;
      const LSTATUS s = RegQueryValueExW(key_, wname.c_str(), nullptr, &type, data.data(), &len);
      // The returned name is the caller's spelling, not necessarily the case stored in the
      // registry.
      if (s == ERROR_SUCCESS) return make_value(wname, type, data, len);
      if (s != ERROR_MORE_DATA) fail(s);
      data.resize(std::max<size_t>(data.size() * 2, len));
    }
  }

  void set(const std::string& name, uint32_t type, const Json& value) override {
    const std::string bytes = encode_registry_data(type, value);
    // No rights are checked here; the system enforces the mask given to open.
    const LSTATUS s = RegSetValueExW(key_, utf8_to_wide(name).c_str(), 0, type,
                                     reinterpret_cast<const BYTE*>(bytes.data()),
                                     static_cast<DWORD>(bytes.size()));
    if (s != ERROR_SUCCESS) fail(s);
  }

  void remove(const std::string& name) override {
    const LSTATUS s = RegDeleteValueW(key_, utf8_to_wide(name).c_str());
    if (s != ERROR_SUCCESS) fail(s);
  }

 private:
  HKEY key_;
};

class Win32Registry : public Registry {
 public:
  std::unique_ptr<RegistryKey> open(RegistryHive hive, const std::string& subkey,
                                    uint32_t access) override {
    HKEY root = hive == RegistryHive::current_user ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
    HKEY key = nullptr;
    // The mask goes to the system unchanged, so the REGKEY_ constants must hold Windows' own
    // values.
    const LSTATUS s = RegOpenKeyExW(root, utf8_to_wide(subkey).c_str(), 0, access, &key);
    if (s != ERROR_SUCCESS) fail(s);
    return std::make_unique<Win32Key>(key);
  }
};

}  // namespace

Registry& real_registry() {
  static Win32Registry registry;
  return registry;
}

}  // namespace velmo

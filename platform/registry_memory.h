#pragma once
// A registry held in memory, optionally mirrored to a JSON file: the stand-in for systems
// without a registry, and the registry that tests hand to the startup manager. It behaves as
// Windows does where the startup manager can tell: keys and value names without regard to
// case, values in the order they were created, HKLM\Software seen through the 32-bit view
// redirected to HKLM\Software\WOW6432Node, HKCU the same in both views, the rights of the
// opening mask enforced, and HKLM refused for writing to a user without administrator rights.
// The file format is described in docs/registry-standin.md.
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/registry.h"

namespace velmo {

class MemoryRegistry : public Registry {
 public:
  // The four Run locations exist and are empty; nothing is kept on disk.
  MemoryRegistry();
  // Loads `file` on first use (the four empty Run locations when it does not exist) and
  // writes every change back to it atomically. A file that cannot be used makes every
  // operation fail with a RegistryError naming the reason.
  explicit MemoryRegistry(std::string file);

  MemoryRegistry(const MemoryRegistry&) = delete;
  MemoryRegistry& operator=(const MemoryRegistry&) = delete;

  // False plays a user without administrator rights: HKLM keys cannot be opened for writing.
  void set_administrator(bool administrator);

  // Adds or removes a key by its full stored path, e.g. "HKCU\\Software\\Example".
  void add_key(const std::string& path);
  void remove_key(const std::string& path);

  // The whole registry in the file's form.
  Json document();

  std::unique_ptr<RegistryKey> open(RegistryHive hive, const std::string& subkey,
                                    uint32_t access) override;

  // The stored path that opening `subkey` below `hive` with `access` reaches.
  static std::string stored_path(RegistryHive hive, const std::string& subkey, uint32_t access);

 private:
  friend class MemoryRegistryKey;
  struct StoredValue {
    std::string name;
    uint32_t type;
    std::string bytes;
  };
  struct Key {
    std::string path;
    std::vector<StoredValue> values;
  };

  void _ensure_loaded();  // caller holds mutex_
  void _load(const Json& doc);
  Json _document() const;
  void _persist();
  Key* _find(const std::string& path);
  void _change(const std::string& path, const std::function<void(Key&)>& change);

  std::mutex mutex_;
  std::optional<std::string> file_;
  bool loaded_ = false;
  std::string unusable_;  // why the file cannot be used; empty when it can
  bool administrator_ = true;
  std::vector<Key> keys_;
};

}  // namespace velmo

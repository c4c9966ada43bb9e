#pragma once
// The startup manager: programs started at logon from the four registry Run locations and the
// two Startup folders, listed and switched off and on. A switched-off registry value lives
// only in the backup file until it is switched on again; a switched-off folder entry carries
// a suffix on its name.
#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/failure.h"
#include "core/json.h"
#include "platform/os.h"
#include "platform/registry.h"

namespace velmo {

struct RunKey {
  const char* scope;
  RegistryHive hive;
  const char* subkey;
  uint32_t view;
};

inline constexpr std::array<RunKey, 4> RUN_KEYS = {{
    {"HKCU", RegistryHive::current_user, "Software\\Microsoft\\Windows\\CurrentVersion\\Run",
     REGKEY_WOW64_64KEY},
    {"HKCU", RegistryHive::current_user, "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce",
     REGKEY_WOW64_64KEY},
    {"HKLM", RegistryHive::local_machine, "Software\\Microsoft\\Windows\\CurrentVersion\\Run",
     REGKEY_WOW64_64KEY},
    {"HKLM32", RegistryHive::local_machine, "Software\\Microsoft\\Windows\\CurrentVersion\\Run",
     REGKEY_WOW64_32KEY},
}};

inline constexpr std::string_view DISABLED_SUFFIX = ".velmodisabled";

// A registry item id taken apart: "reg|{scope}|{view}|{subkey}|{name}".
struct RegItemId {
  std::string scope;
  long long view;
  std::string subkey;
  std::string name;
};

// A Startup folder as computed from the environment at the moment of asking.
struct StartupFolder {
  const char* label;
  std::string path;
};

class StartupService {
 public:
  // Creates the state folder below the roaming application-data folder; a failure to do so
  // reaches the caller. `is_windows` chooses path separators and the backup's line ends.
  explicit StartupService(Registry& registry = real_registry(), bool is_windows = IS_WINDOWS);
  StartupService(const StartupService&) = delete;
  StartupService& operator=(const StartupService&) = delete;

  static constexpr OpSite LIST_ITEMS_SITE = op_site("StartupService::list_items");
  // Every startup item, switched on or off, sorted for the page.
  Json list_items();

  static constexpr OpSite SET_ENABLED_SITE = op_site("StartupService::set_enabled");
  // Switches the item named by `item_id` (as the listing gave it) on or off; answers with a
  // message record.
  Json set_enabled(const Json& item_id, bool enabled);

  static std::string _reg_item_id(std::string_view scope, std::string_view subkey,
                                  std::string_view name, long long view);

  // Splits an id at its first four bars. Nothing when it is not a registry item id; an
  // InvalidValueFailure when it is one but its view is not a decimal integer.
  static std::optional<RegItemId> _parse_reg_id(std::string_view id);

  Json _load_backup() const;
  void _save_backup(const Json& data) const;
  void _keep_damaged_backup() const;

  std::vector<StartupFolder> _startup_folders() const;

  const std::string state_dir;
  const std::string backup_file;

 private:
  Json _set_file_enabled(const std::string& path, bool enabled);
  Json _set_reg_enabled(const std::string& id, bool enabled);
  void _gather_registry(Json& items, std::unordered_set<std::string>& seen);
  void _gather_folder(Json& items, const StartupFolder& folder) const;
  char _sep() const { return is_windows_ ? '\\' : '/'; }

  Registry& registry_;
  bool is_windows_;
  // Every change of the backup reads, edits and rewrites the whole file; two at once would
  // each drop the other's entry.
  std::mutex backup_mutex_;
};

}  // namespace velmo

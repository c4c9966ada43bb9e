// The category table: base folders from the environment, browser cache discovery.
#include "core/cleaner.h"

#include <algorithm>
#include <system_error>

#include "platform/env.h"
#include "platform/text.h"

namespace velmo {
namespace {

// A variable's value as a base folder. An empty value counts as unset: it would turn every
// sub-path into one relative to the working folder, and the cleaner would delete there.
std::optional<std::string> folder_from_env(const char* name) {
  auto v = get_env(name);
  if (!v || v->empty()) return std::nullopt;
  // On Windows, forward slashes become backslashes so that joined paths keep one separator.
  if (IS_WINDOWS) std::replace(v->begin(), v->end(), '/', '\\');
  return v;
}

CleanerCategory make_category(const char* name, const char* description,
                              std::vector<std::string> paths, std::vector<std::string> patterns,
                              bool is_windows) {
  // Every category is marked "safe". One matcher is built per pattern, in the same order as
  // patterns.
  CleanerCategory c{name, description, std::move(paths), std::move(patterns), "safe", {}};
  for (const auto& p : c.patterns) c.matchers.emplace_back(p, is_windows);
  return c;
}

}  // namespace

CleanerService::CleanerService(FileSystem& fs, RecycleBin& bin, bool is_windows)
    : _fs(fs), _bin(bin), _is_windows(is_windows), _scan_state(_new_scan_state()) {
  // When a variable is unset or empty, the base becomes home_dir() joined with AppData/Local, and
  // "C:" joined with Windows.
  local = folder_from_env("LOCALAPPDATA").value_or(join_path(home_dir(), "AppData/Local"));
  win = folder_from_env("WINDIR").value_or(join_path("C:", "Windows"));

  // The first string of each entry is the id that find_target matches. Entries keep this insertion
  // order.
  targets.emplace_back("user_temp", make_category("Pliki tymczasowe użytkownika",
                                                  "Zawartość katalogu TEMP bieżącego użytkownika.",
                                                  {temp_dir()}, {"*"}, is_windows));
  targets.emplace_back(
      "windows_temp",
      make_category("Tymczasowe pliki Windows",
                    "Pliki z Windows\\Temp. Część może wymagać uprawnień administratora.",
                    {join_path(win, "Temp")}, {"*"}, is_windows));
  targets.emplace_back(
      "crash_dumps",
      make_category("Zrzuty awarii", "Lokalne pliki CrashDumps utworzone po awariach aplikacji.",
                    {join_path(local, "CrashDumps")}, {"*.dmp", "*.mdmp"}, is_windows));
  targets.emplace_back(
      "thumbnails",
      make_category("Pamięć miniatur",
                    "Cache miniaturek Eksploratora Windows. System odbuduje go automatycznie.",
                    {join_path(local, "Microsoft/Windows/Explorer")},
                    {"thumbcache_*.db", "iconcache_*.db"}, is_windows));
  // Browser caches are discovered once, here, so a profile created later is absent until a new
  // CleanerService is built.
  targets.emplace_back(
      "edge_cache",
      make_category("Cache Microsoft Edge",
                    "Cache przeglądarki. Najlepiej zamknąć Edge przed czyszczeniem.",
                    _browser_cache_paths("Microsoft/Edge/User Data"), {"*"}, is_windows));
  targets.emplace_back(
      "chrome_cache",
      make_category("Cache Google Chrome",
                    "Cache przeglądarki. Najlepiej zamknąć Chrome przed czyszczeniem.",
                    _browser_cache_paths("Google/Chrome/User Data"), {"*"}, is_windows));
}

CleanerService::~CleanerService() {
  // Destruction blocks until no scan thread is alive, so none outlives the members it may use.
  wait_scan_thread();
}

void CleanerService::wait_scan_thread() {
  std::unique_lock l(_lifetime_lock);
  // Returns at once when no scan thread was started or it is no longer alive. Otherwise waking
  // needs a notify on _lifetime_cv after alive is cleared.
  _lifetime_cv.wait(l, [&] { return !_scan_thread || !_scan_thread->alive; });
}

const CleanerCategory* CleanerService::find_target(const std::string& id) const {
  // A linear search: the first category with the id wins, and nullptr is returned when none has
  // it.
  for (const auto& [key, category] : targets)
    if (key == id) return &category;
  return nullptr;
}

std::vector<std::string> CleanerService::_browser_cache_paths(const std::string& rel) {
  static constexpr const char* CACHE_NAMES[] = {"Cache", "Code Cache", "GPUCache"};
  std::vector<std::string> found;
  const std::string data = join_path(local, rel);
  // A missing browser data folder yields no paths rather than an error.
  if (_fs.status(data) == PathKind::missing) return found;
  try {
    auto folder = _fs.open_folder(data);
    Listing listing;
    folder->list(listing);
    for (const auto& e : listing.entries()) {
      const std::string_view name = listing.name(e);
      const std::string profile = child_path(data, name);
      // A link to a folder counts as a folder here, as it does for any listing entry.
      const bool is_folder = e.kind == EntryKind::folder ||
                             (e.kind == EntryKind::link && _fs.status(profile) == PathKind::folder);
      if (!is_folder) continue;
      // Only "Default" and folders starting with "Profile " count as profiles; other folders are
      // skipped.
      if (name != "Default" && !name.starts_with("Profile ")) continue;
      for (const char* cache : CACHE_NAMES) {
        std::string p = child_path(profile, cache);
        // Each cache that exists, of any kind, is kept, for example Default/Cache and Profile
        // 1/GPUCache; a missing one is left out.
        if (_fs.status(p) != PathKind::missing) found.push_back(std::move(p));
      }
    }
  } catch (const std::system_error&) {
    // The folders found so far stand.
  }
  return found;
}

}  // namespace velmo

// Cleaning chosen categories and emptying the recycle bin.
#include <system_error>

#include "core/cleaner.h"

namespace velmo {

Json CleanerService::clean(const Json& category_ids) {
  if (!category_ids.is_array())
    throw InvalidValueFailure("Lista kategorii do wyczyszczenia musi być tablicą identyfikatorów.");
  DeleteCounts total;
  Json details = Json::array();
  for (const auto& id : category_ids) {
    // Anything that is not the id of a category is dropped without a word.
    if (!id.is_string()) continue;
    const std::string& key = id.get_ref<const std::string&>();
    const CleanerCategory* category = find_target(key);
    if (!category) continue;
    DeleteCounts counts;
    for (const auto& path : category->paths) {
      const DeleteCounts c = _delete_contents(path, category->patterns);
      counts.deleted_size += c.deleted_size;
      counts.deleted_files += c.deleted_files;
      counts.failed += c.failed;
    }
    total.deleted_size += counts.deleted_size;
    total.deleted_files += counts.deleted_files;
    total.failed += counts.failed;
    Json d;
    d["id"] = key;
    d["name"] = category->name;
    d["deleted_size"] = counts.deleted_size;
    d["deleted_files"] = counts.deleted_files;
    d["failed"] = counts.failed;
    details.push_back(std::move(d));
  }
  Json report;
  report["deleted_size"] = total.deleted_size;
  report["deleted_files"] = total.deleted_files;
  report["failed"] = total.failed;
  report["details"] = std::move(details);
  return report;
}

DeleteCounts CleanerService::_delete_contents(const std::string& path,
                                              const std::vector<std::string>& patterns) {
  DeleteCounts counts;
  if (_fs.status(path) == PathKind::missing) return counts;
  std::vector<WildcardPattern> matchers;
  for (const auto& p : patterns) matchers.emplace_back(p, _is_windows);

  // Bottom-up, so a folder's sub-folders are already emptied when it is its turn. The start
  // folder itself is never removed.
  walk_bottom_up(_fs, path, [&](Folder& folder, const std::string&, const Listing& listing) {
    for (const auto& e : listing.entries()) {
      if (e.kind == EntryKind::folder) continue;
      const std::string_view name = listing.name(e);
      if (!matches_any(matchers, name)) continue;
      // Links stay (never deleted through), and so do sockets, pipes and devices.
      if (e.kind != EntryKind::file) continue;
      try {
        counts.deleted_size += folder.remove_file(name);
        ++counts.deleted_files;
      } catch (const std::system_error&) {
        ++counts.failed;
      }
    }
    for (const auto& e : listing.entries()) {
      if (e.kind != EntryKind::folder) continue;
      try {
        folder.remove_empty_folder(listing.name(e));
      } catch (const std::system_error&) {
        // Not empty, or not removable: it stays.
      }
    }
  });
  return counts;
}

Json CleanerService::empty_recycle_bin() {
  if (!_is_windows) throw RuntimeFailure("Ta funkcja jest dostępna tylko w Windows.");
  const std::int32_t result = _bin.empty_all();
  if (result != 0) throw RuntimeFailure("Windows zwrócił kod błędu: " + std::to_string(result));
  Json message;
  message["message"] = "Kosz został opróżniony.";
  return message;
}

}  // namespace velmo

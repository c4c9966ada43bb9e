#include "core/startup.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

#include "platform/atomic_file.h"
#include "platform/env.h"
#include "platform/text.h"
#include "platform/unicode_lower.h"

namespace velmo {
namespace {

const char* const UNKNOWN_ITEM = "Nieznany element autostartu.";
const char* const BAD_VIEW =
    "Widok rejestru w identyfikatorze elementu autostartu nie jest liczbą.";
const char* const BAD_BACKUP = "Kopia zapasowa autostartu ma nieprawidłową postać.";
const char* const BAD_ENTRY = "Kopia zapasowa tego elementu autostartu ma nieprawidłową postać.";
const char* const NOT_STORABLE =
    "Danych tej wartości rejestru nie można zapisać w kopii zapasowej.";
const char* const EMPTY_NAME = "Nowa nazwa elementu autostartu byłaby pusta.";

const char* const STARTUP_SUBPATH = "Microsoft/Windows/Start Menu/Programs/Startup";

std::filesystem::path fs_path(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string utf8_of(const std::filesystem::path& p) {
  const std::u8string s = p.u8string();
  return std::string(s.begin(), s.end());
}

Json message(const char* text) {
  Json r = Json::object();
  r["message"] = text;
  return r;
}

// Python-like truth of a stored entry: null, false, 0, "", [] and {} hold nothing.
bool holds_something(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null:
      return false;
    case Json::value_t::boolean:
      return v.get<bool>();
    case Json::value_t::number_integer:
      return v.get<long long>() != 0;
    case Json::value_t::number_unsigned:
      return v.get<unsigned long long>() != 0;
    case Json::value_t::number_float:
      return v.get<double>() != 0.0;
    case Json::value_t::string:
      return !v.get_ref<const std::string&>().empty();
    case Json::value_t::array:
    case Json::value_t::object:
      return !v.empty();
    default:
      return true;
  }
}

bool holds_binary(const Json& v) {
  if (v.is_binary()) return true;
  if (v.is_structured())
    return std::any_of(v.begin(), v.end(), [](const Json& e) { return holds_binary(e); });
  return false;
}

std::string hex_text(const Json::binary_t& bytes) {
  static const char* DIGITS = "0123456789abcdef";
  std::string out;
  for (auto b : bytes) {
    if (!out.empty()) out += ' ';
    out += DIGITS[b >> 4];
    out += DIGITS[b & 15];
  }
  return out;
}

// Switched-on data as the page shows it: text as stored, numbers in decimal, a list's strings
// separated by blanks (as Windows' own editor shows them), raw bytes in hexadecimal.
std::string command_text(const Json& data) {
  if (data.is_string()) return data.get<std::string>();
  if (data.is_number_unsigned()) return std::to_string(data.get<unsigned long long>());
  if (data.is_number_integer()) return std::to_string(data.get<long long>());
  if (data.is_binary()) return hex_text(data.get_binary());
  if (data.is_array()) {
    std::string out;
    for (const auto& s : data) {
      if (!out.empty()) out += ' ';
      out += s.is_string() ? s.get<std::string>() : s.dump();
    }
    return out;
  }
  return "";
}

Json item(Json id, Json name, Json command, Json source, Json location, bool enabled,
          const char* type) {
  Json r = Json::object();
  r["id"] = std::move(id);
  r["name"] = std::move(name);
  r["command"] = std::move(command);
  r["source"] = std::move(source);
  r["location"] = std::move(location);
  r["enabled"] = enabled;
  r["type"] = type;
  return r;
}

std::string state_dir_for(bool is_windows) {
  const char sep = is_windows ? '\\' : '/';
  const auto appdata = get_env("APPDATA");
  const std::string base = appdata ? *appdata : join_path(home_dir(), "AppData/Roaming", sep);
  return join_path(base, "Velmorastine", sep);
}

// A decimal integer as the id writes it: an optional sign and digits, nothing else.
std::optional<long long> decimal(std::string_view text) {
  std::string_view digits = text;
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) digits.remove_prefix(1);
  if (digits.empty() ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  long long v = 0;
  const char* first = text.data() + (text[0] == '+' ? 1 : 0);
  const auto [end, ec] = std::from_chars(first, text.data() + text.size(), v);
  // Too many digits is still a number, just one no Run location has.
  if (ec != std::errc() || end != text.data() + text.size()) return -1;
  return v;
}

}  // namespace

StartupService::StartupService(Registry& registry, bool is_windows)
    : state_dir(state_dir_for(is_windows)),
      backup_file(join_path(state_dir, "startup_backup.json", is_windows ? '\\' : '/')),
      registry_(registry),
      is_windows_(is_windows) {
  std::filesystem::create_directories(fs_path(state_dir));
}

std::string StartupService::_reg_item_id(std::string_view scope, std::string_view subkey,
                                         std::string_view name, long long view) {
  std::string id = "reg|";
  id.append(scope).append("|").append(std::to_string(view)).append("|");
  id.append(subkey).append("|").append(name);
  return id;
}

std::optional<RegItemId> StartupService::_parse_reg_id(std::string_view id) {
  if (id.starts_with("file|")) return std::nullopt;
  std::vector<std::string_view> fields;
  size_t start = 0;
  while (fields.size() < 4) {
    const size_t bar = id.find('|', start);
    if (bar == std::string_view::npos) break;
    fields.push_back(id.substr(start, bar - start));
    start = bar + 1;
  }
  fields.push_back(id.substr(start));  // the value name keeps any further bars
  if (fields.size() != 5 || fields[0] != "reg") return std::nullopt;
  const auto view = decimal(fields[2]);
  if (!view) throw InvalidValueFailure(BAD_VIEW);
  return RegItemId{std::string(fields[1]), *view, std::string(fields[3]), std::string(fields[4])};
}

std::vector<StartupFolder> StartupService::_startup_folders() const {
  const char sep = _sep();
  auto folder = [&](const char* label, const char* variable) {
    return StartupFolder{label, join_path(get_env(variable).value_or(""), STARTUP_SUBPATH, sep)};
  };
  return {folder("Startup użytkownika", "APPDATA"),
          folder("Startup wszystkich użytkowników", "PROGRAMDATA")};
}

Json StartupService::_load_backup() const {
  try {
    std::ifstream in(fs_path(backup_file), std::ios::binary);
    if (!in) return Json::object();
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return Json::object();
    return Json::parse(text.str());
  } catch (...) {
    return Json::object();
  }
}

void StartupService::_save_backup(const Json& data) const {
  // Encode everything first: raw bytes have no form in the document, and a failure here
  // must leave the file as it was.
  if (holds_binary(data)) throw InvalidValueFailure(NOT_STORABLE);
  const std::string text = to_pretty_json(data, is_windows_ ? "\r\n" : "\n");
  _keep_damaged_backup();
  write_file_atomically(backup_file, text);
}

void StartupService::_keep_damaged_backup() const {
  // A backup that reads as empty is about to be replaced. When that is because the file is
  // damaged, its saved values would be gone for good: move it aside for a person to recover.
  // When it cannot be read at all right now (held open by another program), refuse to save
  // rather than overwrite values we could not see.
  std::error_code ec;
  if (!std::filesystem::exists(fs_path(backup_file), ec)) return;
  std::ifstream in(fs_path(backup_file), std::ios::binary);
  std::ostringstream text;
  if (in) text << in.rdbuf();
  if (!in || in.bad()) {
    throw std::system_error(std::make_error_code(std::errc::io_error),
                            backup_file + ": nie można odczytać kopii zapasowej");
  }
  const std::string content = text.str();
  in.close();  // Windows refuses to rename a file that is still open
  if (content.find_first_not_of(" \t\r\n") == std::string::npos) return;
  if (Json::accept(content)) return;
  for (int n = 1;; ++n) {
    const std::string aside = backup_file + ".damaged" + (n > 1 ? "-" + std::to_string(n) : "");
    if (std::filesystem::exists(fs_path(aside), ec)) continue;
    rename_no_replace(backup_file, aside);
    return;
  }
}

void StartupService::_gather_registry(Json& items, std::unordered_set<std::string>& seen) {
  for (const RunKey& row : RUN_KEYS) {
    try {
      const auto key = registry_.open(row.hive, row.subkey, REGKEY_READ | row.view);
      for (uint32_t index = 0;; ++index) {
        RegistryValue value;
        try {
          value = key->value_at(index);
        } catch (const std::exception&) {
          break;  // past the last value, or unreadable: this key is done
        }
        std::string id = _reg_item_id(row.scope, row.subkey, value.name, row.view);
        if (!seen.insert(id).second) continue;
        items.push_back(item(std::move(id), value.name.empty() ? "(domyślna)" : value.name,
                             command_text(value.data), row.scope, row.subkey, true, "registry"));
      }
    } catch (const std::exception&) {
      // An absent or unreadable key: the other locations are still worth showing.
    }
  }
}

void StartupService::_gather_folder(Json& items, const StartupFolder& folder) const {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path dir = fs_path(folder.path);
  if (!fs::exists(dir, ec)) return;
  fs::directory_iterator it(dir, ec);
  for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
    const std::string name = utf8_of(it->path().filename());
    if (name.starts_with('.')) continue;
    const bool enabled = !name.ends_with(DISABLED_SUFFIX);
    const std::string shown = enabled ? name : name.substr(0, name.size() - DISABLED_SUFFIX.size());
    const std::string path = folder.path + _sep() + name;
    items.push_back(item("file|" + path, shown, path, folder.label, folder.path, enabled, "file"));
  }
}

Json StartupService::list_items() {
  Json items = Json::array();
  std::unordered_set<std::string> seen;
  _gather_registry(items, seen);

  const Json backup = _load_backup();
  if (!backup.is_object()) throw RuntimeFailure(BAD_BACKUP);
  for (const auto& [id, entry] : backup.items()) {
    if (seen.contains(id)) continue;  // present in its key again: listed once, switched on
    if (!entry.is_object() || !entry.contains("name") || !entry.contains("value") ||
        !entry.contains("scope") || !entry.contains("subkey") || !entry["name"].is_string())
      throw RuntimeFailure(BAD_BACKUP);
    items.push_back(item(id, entry["name"], entry["value"], entry["scope"], entry["subkey"], false,
                         "registry"));
  }

  for (const auto& folder : _startup_folders()) _gather_folder(items, folder);

  struct Sorted {
    bool enabled;
    std::u32string key;
    Json item;
  };
  std::vector<Sorted> sorted;
  sorted.reserve(items.size());
  for (auto& it : items) {
    const bool enabled = it["enabled"].get<bool>();
    std::u32string key = unicode_lower(it["name"].get_ref<const std::string&>());
    sorted.push_back({enabled, std::move(key), std::move(it)});
  }
  std::stable_sort(sorted.begin(), sorted.end(), [](const Sorted& a, const Sorted& b) {
    if (a.enabled != b.enabled) return a.enabled;
    return a.key < b.key;
  });
  Json out = Json::array();
  for (auto& s : sorted) out.push_back(std::move(s.item));
  return out;
}

Json StartupService::set_enabled(const Json& item_id, bool enabled) {
  if (!item_id.is_string()) throw InvalidValueFailure(UNKNOWN_ITEM);
  const std::string& id = item_id.get_ref<const std::string&>();
  if (id.starts_with("file|")) return _set_file_enabled(id.substr(5), enabled);
  return _set_reg_enabled(id, enabled);
}

Json StartupService::_set_file_enabled(const std::string& path, bool enabled) {
  // Only an entry directly inside a Startup folder, named as the listing could name it: the
  // page must not be able to rename anything else on the disk.
  const char* separators = is_windows_ ? "\\/" : "/";
  const size_t cut = path.find_last_of(separators);
  if (cut == std::string::npos) throw InvalidValueFailure(UNKNOWN_ITEM);
  const std::string folder = path.substr(0, cut);
  const std::string name = path.substr(cut + 1);
  const auto folders = _startup_folders();
  const bool in_folder = std::any_of(folders.begin(), folders.end(),
                                     [&](const StartupFolder& f) { return f.path == folder; });
  // A leading dot covers "." and ".." and the hidden entries the listing leaves out; a colon
  // would name an alternate data stream on Windows.
  if (!in_folder || name.empty() || name.starts_with('.') ||
      (is_windows_ && name.find(':') != std::string::npos))
    throw InvalidValueFailure(UNKNOWN_ITEM);

  const bool disabled = name.ends_with(DISABLED_SUFFIX);
  std::string new_name;
  if (enabled) {
    if (!disabled) return message("Element jest już włączony.");
    new_name = name.substr(0, name.size() - DISABLED_SUFFIX.size());
  } else {
    if (disabled) return message("Element jest już wyłączony.");
    new_name = name + std::string(DISABLED_SUFFIX);
  }
  if (new_name.empty()) throw InvalidValueFailure(EMPTY_NAME);
  const std::string new_path = path.substr(0, cut + 1) + new_name;
  rename_no_replace(path, new_path);
  Json r = message("Zmieniono stan autostartu.");
  r["path"] = new_path;
  return r;
}

Json StartupService::_set_reg_enabled(const std::string& id, bool enabled) {
  const auto parsed = _parse_reg_id(id);
  if (!parsed) throw InvalidValueFailure(UNKNOWN_ITEM);
  // Only the Run locations the listing reads: an id is not a way to reach any other key.
  const auto row = std::find_if(RUN_KEYS.begin(), RUN_KEYS.end(), [&](const RunKey& r) {
    return parsed->scope == r.scope && parsed->view == r.view && parsed->subkey == r.subkey;
  });
  if (row == RUN_KEYS.end()) throw InvalidValueFailure(UNKNOWN_ITEM);
  const RegistryHive hive =
      parsed->scope == "HKCU" ? RegistryHive::current_user : RegistryHive::local_machine;
  const auto view = static_cast<uint32_t>(parsed->view);

  std::lock_guard lock(backup_mutex_);
  Json backup = _load_backup();
  if (!backup.is_object()) throw RuntimeFailure(BAD_BACKUP);

  if (!enabled) {
    const auto key =
        registry_.open(hive, parsed->subkey, REGKEY_QUERY_VALUE | REGKEY_SET_VALUE | view);
    RegistryValue value = key->query(parsed->name);
    // Text that was repaired on reading would come back different: keep the value instead.
    if (!value.exact) throw InvalidValueFailure(NOT_STORABLE);
    Json entry = Json::object();
    entry["scope"] = parsed->scope;
    entry["view"] = parsed->view;
    entry["subkey"] = parsed->subkey;
    entry["name"] = parsed->name;
    entry["value"] = std::move(value.data);
    entry["value_type"] = value.type;
    backup[id] = std::move(entry);  // an existing entry keeps its place
    _save_backup(backup);
    key->remove(parsed->name);
    return message("Wyłączono z autostartu.");
  }

  const auto found = backup.find(id);
  if (found == backup.end() || !holds_something(*found))
    return message("Element jest już włączony lub brak kopii zapasowej.");
  {
    const auto key = registry_.open(hive, parsed->subkey, REGKEY_SET_VALUE | view);
    const Json& entry = *found;
    if (!entry.is_object() || !entry.contains("value_type") || !entry.contains("value"))
      throw RuntimeFailure(BAD_ENTRY);
    const Json& type = entry["value_type"];
    if (!type.is_number_integer() || type.get<long long>() < 0 ||
        type.get<long long>() > 0xFFFFFFFFLL)
      throw RuntimeFailure(BAD_ENTRY);
    key->set(parsed->name, static_cast<uint32_t>(type.get<long long>()), entry["value"]);
  }
  backup.erase(id);
  _save_backup(backup);
  return message("Włączono w autostarcie.");
}

}  // namespace velmo

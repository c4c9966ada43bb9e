/*
 * Bundles a ScratchEnv and an in-memory registry, so services built here touch only test state.
 * Helpers seed and read the HKCU Run key in the 64-bit view, build Startup folder paths under the
 * scratch roaming and programdata folders, and read or write files named by UTF-8 paths. env is
 * declared before registry, so the environment is redirected before the registry exists and is
 * restored only after the registry is destroyed.
 */
#pragma once
// A scratch world for the startup manager: environment folders, a registry in memory with the
// four Run locations, both Startup folders, and helpers to seed and inspect them.
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "core/startup.h"
#include "platform/registry_memory.h"
#include "platform/text.h"
#include "tests/fakes/scratch_env.h"

namespace velmo {

inline const std::string RUN = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline const std::string RUN_ONCE = "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";

struct StartupScratch {
  ScratchEnv env;
  MemoryRegistry registry;

  // Each call builds a fresh service over the same registry, so values seeded with put stay
  // visible to it.
  std::unique_ptr<StartupService> service(bool is_windows = IS_WINDOWS) {
    return std::make_unique<StartupService>(registry, is_windows);
  }
  // Builds over any Registry, so a test can pass a wrapper around registry instead.
  std::unique_ptr<StartupService> service_on(Registry& r, bool is_windows = IS_WINDOWS) {
    return std::make_unique<StartupService>(r, is_windows);
  }

  // The Startup folders of the native build, created.
  std::string user_startup() { return startup_below(env.dir("roaming")); }
  std::string common_startup() { return startup_below(env.dir("programdata")); }
  std::string backup_path() {
    return join_path(env.dir("roaming"), "Velmorastine/startup_backup.json", NATIVE_SEP);
  }
  // `name` inside a folder, written as the service writes paths.
  static std::string in(const std::string& folder, const std::string& name) {
    return folder + NATIVE_SEP + name;
  }

  void put(RegistryHive hive, const std::string& subkey, uint32_t view, const std::string& name,
           uint32_t type, const Json& data) {
    // Opens with set rights plus the chosen view flag. The key is a temporary dropped once set
    // returns.
    registry.open(hive, subkey, REGKEY_SET_VALUE | view)->set(name, type, data);
  }
  void put_hkcu(const std::string& name, uint32_t type, const Json& data) {
    put(RegistryHive::current_user, RUN, REGKEY_WOW64_64KEY, name, type, data);
  }
  std::optional<RegistryValue> get(RegistryHive hive, const std::string& subkey, uint32_t view,
                                   const std::string& name) {
    // Any RegistryError, whether opening the key or querying the name, is reported as absent.
    try {
      return registry.open(hive, subkey, REGKEY_QUERY_VALUE | view)->query(name);
    } catch (const RegistryError&) {
      return std::nullopt;
    }
  }
  std::optional<RegistryValue> get_hkcu(const std::string& name) {
    return get(RegistryHive::current_user, RUN, REGKEY_WOW64_64KEY, name);
  }

  static std::string hkcu_id(const std::string& name) {
    // Uses the service's own id routine with the same arguments, so the id matches what the
    // service reports for an HKCU Run value.
    return StartupService::_reg_item_id("HKCU", RUN, name, 256);
  }

  // Reads in binary so line endings come back unchanged. A file that cannot be opened gives an
  // empty string.
  static std::string read(const std::string& path) {
    // Going through u8string keeps UTF-8 names intact on Windows, where a narrow path would be
    // read in the ANSI code page.
    std::ifstream file(std::filesystem::path(std::u8string(path.begin(), path.end())),
                       std::ios::binary);
    std::ostringstream s;
    s << file.rdbuf();
    return s.str();
  }
  static void write(const std::string& path, const std::string& text) {
    std::ofstream(std::filesystem::path(std::u8string(path.begin(), path.end())), std::ios::binary)
        << text;
  }
  static void touch(const std::string& path) { write(path, ""); }
  static bool exists(const std::string& path) {
    return std::filesystem::exists(std::filesystem::path(std::u8string(path.begin(), path.end())));
  }

 private:
  static std::string startup_below(const std::string& base) {
    // Created on every call; create_directories does nothing when the folders already exist.
    const std::string p =
        join_path(base, "Microsoft/Windows/Start Menu/Programs/Startup", NATIVE_SEP);
    std::filesystem::create_directories(p);
    return p;
  }
};

}  // namespace velmo

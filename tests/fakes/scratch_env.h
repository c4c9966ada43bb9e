#pragma once
// Points every folder the program may read or delete in at a fresh scratch folder for the
// life of a test, so no test can reach the real user's files, trash or settings. Names,
// values and folders are UTF-8 text on every platform, as the program reads them.
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/env.h"
#include "platform/text.h"

namespace velmo {

class ScratchEnv {
 public:
  static constexpr const char* VARIABLES[] = {"LOCALAPPDATA", "WINDIR", "TMPDIR", "TEMP", "TMP",
                                              "APPDATA", "PROGRAMDATA", "HOME", "USERPROFILE",
                                              "XDG_DATA_HOME", "VELMORASTINE_REGISTRY_FILE"};

  ScratchEnv() {
    std::random_device rd;
    root_ = std::filesystem::temp_directory_path() /
            ("velmo-test-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(root_);
    for (const char* name : VARIABLES) saved_.emplace_back(name, get_env(name));
    set("LOCALAPPDATA", dir("local"));
    set("WINDIR", dir("windows"));
    set("TMPDIR", dir("temp"));
    set("TEMP", dir("temp"));
    set("TMP", dir("temp"));
    set("APPDATA", dir("roaming"));
    set("PROGRAMDATA", dir("programdata"));
    set("HOME", dir("home"));
    set("USERPROFILE", dir("home"));
    set("XDG_DATA_HOME", dir("xdg-data"));
    unset("VELMORASTINE_REGISTRY_FILE");
  }

  ~ScratchEnv() {
    for (const auto& [name, value] : saved_) {
      if (value) set(name, *value);
      else unset(name);
    }
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }

  ScratchEnv(const ScratchEnv&) = delete;
  ScratchEnv& operator=(const ScratchEnv&) = delete;

  const std::filesystem::path& root() const { return root_; }

  // A folder below the scratch root, created on first use.
  std::string dir(const std::string& name) const {
    auto p = root_ / std::filesystem::path(std::u8string(name.begin(), name.end()));
    std::filesystem::create_directories(p);
    const std::u8string text = p.u8string();
    return std::string(text.begin(), text.end());
  }

  static void set(const std::string& name, const std::string& value) {
#ifdef _WIN32
    // The wide form: the narrow one would read UTF-8 as the ANSI code page.
    _wputenv_s(utf8_to_wide(name).c_str(), utf8_to_wide(value).c_str());
#else
    setenv(name.c_str(), value.c_str(), 1);
#endif
  }
  static void unset(const std::string& name) {
#ifdef _WIN32
    _wputenv_s(utf8_to_wide(name).c_str(), L"");
#else
    unsetenv(name.c_str());
#endif
  }

 private:
  std::filesystem::path root_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace velmo

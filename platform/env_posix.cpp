/*
 * Reads environment variables through getenv. home_dir tries HOME, then the passwd entry of the
 * real user id, then "/". temp_dir takes the first non-empty value of TMPDIR, TEMP or TMP, else
 * "/tmp".
 */
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/env.h"

namespace velmo {

std::optional<std::string> get_env(const std::string& name) {
  const char* v = std::getenv(name.c_str());
  if (!v) return std::nullopt;
  return std::string(v);
}

std::string home_dir() {
  if (auto h = get_env("HOME"); h && !h->empty()) return *h;
  // A fixed 16384-byte buffer; if getpwuid_r fails on it, for example with too little room, the
  // result is "/".
  std::vector<char> buf(16384);
  passwd pw{};
  passwd* out = nullptr;
  if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &out) == 0 && out && out->pw_dir)
    return out->pw_dir;
  return "/";
}

std::string temp_dir() {
  // The usual order of the variables, then the system folder.
  for (const char* name : {"TMPDIR", "TEMP", "TMP"}) {
    if (auto v = get_env(name); v && !v->empty()) return *v;
  }
  return "/tmp";
}

}  // namespace velmo

// A process that switches values off and on is killed at random moments, hundreds of times.
// After every kill the backup and the registry file must both parse, and every value must
// still be somewhere: in its key or in the backup, with its data intact.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <random>

#include "tests/fakes/startup_scratch.h"

namespace velmo {
namespace {

struct Seeded {
  const char* scope;
  RegistryHive hive;
  std::string subkey;
  uint32_t view;
  std::string name;
  uint32_t type;
  Json data;
  std::string id() const { return StartupService::_reg_item_id(scope, subkey, name, view); }
};

const std::vector<Seeded>& seeded() {
  static const std::vector<Seeded> values = {
      {"HKCU", RegistryHive::current_user, RUN, 256, "Notes", REGTYPE_SZ, "C:\\notes.exe"},
      {"HKCU", RegistryHive::current_user, RUN, 256, "Zażółć", REGTYPE_EXPAND_SZ, "%APPDATA%\\z"},
      {"HKCU", RegistryHive::current_user, RUN, 256, "", REGTYPE_MULTI_SZ, {"a", "b"}},
      {"HKCU", RegistryHive::current_user, RUN_ONCE, 256, "Once", REGTYPE_DWORD, 7},
      {"HKLM", RegistryHive::local_machine, RUN, 256, "A|B", REGTYPE_QWORD, 1ull << 40},
      {"HKLM32", RegistryHive::local_machine, RUN, 512, "Old", REGTYPE_NONE, nullptr},
  };
  return values;
}

// Writes one byte to `progress` after every call, so the parent knows the child is at work.
[[noreturn]] void switch_forever(const std::string& registry_file, unsigned seed, int progress) {
  MemoryRegistry registry(registry_file);
  StartupService service(registry, false);
  std::mt19937 rng(seed);
  for (;;) {
    const auto& v = seeded()[rng() % seeded().size()];
    try {
      service.set_enabled(v.id(), rng() % 2 == 0);
    } catch (...) {
      // Switching off a value that is off already fails at its query; that is expected.
    }
    const char tick = 1;
    if (write(progress, &tick, 1) != 1) _exit(3);
  }
}

// Where each value is now: "registry", "backup", or a description of what went wrong.
std::map<std::string, std::string> locate(const std::string& registry_file,
                                          const std::string& backup_file) {
  std::map<std::string, std::string> where;
  Json backup = Json::object();
  if (StartupScratch::exists(backup_file)) {
    try {
      backup = Json::parse(StartupScratch::read(backup_file));
    } catch (const std::exception& e) {
      where["(backup)"] = std::string("does not parse: ") + e.what();
      return where;
    }
  }
  try {
    const Json parsed = Json::parse(StartupScratch::read(registry_file));
    if (!parsed.is_object()) where["(registry)"] = "not an object";
  } catch (const std::exception& e) {
    where["(registry)"] = std::string("does not parse: ") + e.what();
    return where;
  }
  MemoryRegistry registry(registry_file);
  for (const auto& v : seeded()) {
    std::string& w = where[v.id()];
    try {
      const auto got = registry.open(v.hive, v.subkey, REGKEY_READ | v.view)->query(v.name);
      if (got.type == v.type && got.data == v.data)
        w = "registry";
      else
        w = "registry, changed";
    } catch (const RegistryError&) {
    }
    if (w.empty() && backup.contains(v.id())) {
      const Json& e = backup[v.id()];
      w = e["value"] == v.data && e["value_type"] == v.type ? "backup" : "backup, changed";
    }
    if (w.empty()) w = "lost";
  }
  return where;
}

TEST(StartupCrash, KilledAtRandomMomentsNothingIsLost) {
  StartupScratch s;
  const std::string registry_file = s.env.dir("registry") + "/registry.json";
  {
    MemoryRegistry seed(registry_file);
    for (const auto& v : seeded())
      seed.open(v.hive, v.subkey, REGKEY_SET_VALUE | v.view)->set(v.name, v.type, v.data);
  }
  const std::string backup_file = s.service(false)->backup_file;
  const unsigned seed = std::random_device{}();
  std::mt19937 rng(seed);
  SCOPED_TRACE("seed " + std::to_string(seed));

  constexpr int KILLS = 240;
  int rounds_with_changes = 0;
  std::string last = StartupScratch::read(registry_file) + StartupScratch::read(backup_file);
  for (int round = 0; round < KILLS; ++round) {
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(pipe_fds[0]);
      switch_forever(registry_file, seed + static_cast<unsigned>(round), pipe_fds[1]);
    }
    close(pipe_fds[1]);
    // Let it finish a few calls (none at all in some rounds), then kill it a random moment
    // later: usually in the middle of the next one.
    bool working = true;
    for (int calls = std::uniform_int_distribution<int>(0, 3)(rng); working && calls > 0; --calls) {
      char tick;
      working = read(pipe_fds[0], &tick, 1) == 1;
    }
    if (working) usleep(std::uniform_int_distribution<useconds_t>(0, 10000)(rng));
    kill(child, SIGKILL);
    close(pipe_fds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(working && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the child stopped by itself";

    for (const auto& [id, where] : locate(registry_file, backup_file))
      ASSERT_TRUE(where == "registry" || where == "backup")
          << "round " << round << ": " << id << " " << where;
    const std::string now = StartupScratch::read(registry_file) + StartupScratch::read(backup_file);
    rounds_with_changes += now != last;
    last = now;
  }
  RecordProperty("rounds_with_changes", rounds_with_changes);
}

}  // namespace
}  // namespace velmo

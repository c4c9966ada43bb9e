// Eight threads switch the same and different values at once through one service. The
// backup must parse afterwards and no value may be lost.
#include <gtest/gtest.h>

#include <random>
#include <thread>

#include "tests/fakes/startup_scratch.h"

namespace velmo {
namespace {

TEST(StartupConcurrency, EightThreadsSwitchingLoseNothing) {
  StartupScratch s;
  MemoryRegistry registry(s.env.dir("registry") + "/registry.json");  // every change hits disk
  constexpr int THREADS = 8, SHARED = 3, ROUNDS = 40;
  std::vector<std::string> names;
  for (int i = 0; i < SHARED; ++i) names.push_back("shared" + std::to_string(i));
  for (int t = 0; t < THREADS; ++t) names.push_back("own" + std::to_string(t));
  auto data_of = [](const std::string& name) { return Json("C:\\" + name + ".exe"); };
  for (const auto& n : names)
    registry.open(RegistryHive::current_user, RUN, REGKEY_SET_VALUE | 256)
        ->set(n, REGTYPE_SZ, data_of(n));

  const auto svc = s.service_on(registry);
  std::vector<std::thread> threads;
  for (int t = 0; t < THREADS; ++t) {
    threads.emplace_back([&, t] {
      std::mt19937 rng(static_cast<unsigned>(t));
      for (int r = 0; r < ROUNDS; ++r) {
        const std::string& n = rng() % 2 ? names[SHARED + t] : names[rng() % SHARED];
        try {
          svc->set_enabled(StartupScratch::hkcu_id(n), rng() % 2 == 0);
        } catch (const RegistryError&) {
          // Another thread switched this shared value off first.
        }
      }
    });
  }
  for (auto& th : threads) th.join();

  const Json backup = Json::parse(StartupScratch::read(svc->backup_file));
  for (const auto& n : names) {
    const auto live = registry.open(RegistryHive::current_user, RUN, REGKEY_READ | 256);
    bool in_registry = false;
    try {
      in_registry = live->query(n).data == data_of(n);
    } catch (const RegistryError&) {
    }
    const std::string id = StartupScratch::hkcu_id(n);
    const bool in_backup = backup.contains(id) && backup[id]["value"] == data_of(n);
    EXPECT_TRUE(in_registry || in_backup) << n;
  }
  // Everything can be switched back on, and then the backup is empty.
  for (const auto& n : names) svc->set_enabled(StartupScratch::hkcu_id(n), true);
  EXPECT_EQ(StartupScratch::read(svc->backup_file), "{}");
  EXPECT_EQ(svc->list_items().size(), names.size());
}

}  // namespace
}  // namespace velmo

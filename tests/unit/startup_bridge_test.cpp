// The bridge tool lists and switches startup items end to end: a seeded registry (the
// stand-in file here, the system's registry under Wine) and a scratch Startup folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "platform/registry_memory.h"
#include "tests/fakes/startup_scratch.h"

namespace velmo {
namespace {

// Runs the bridge with one request per line and returns one envelope per answer line.
std::vector<Json> run_bridge(const std::string& dir, const std::vector<Json>& requests) {
  std::string requests_text;
  for (const auto& r : requests) requests_text += r.dump() + "\n";
  const std::string in = dir + "/requests.jsonl", out = dir + "/answers.jsonl";
  StartupScratch::write(in, requests_text);
  std::string exe = VELMO_BRIDGE_EXE;
  std::string command = "\"" + exe + "\" < \"" + in + "\" > \"" + out + "\"";
  if (IS_WINDOWS) {
    // Under Wine the build's paths are Linux paths; drive Z: is the host's root.
    auto to_windows = [](std::string p) {
      if (!p.empty() && p[0] == '/') p = "Z:" + p;
      for (auto& c : p) c = c == '/' ? '\\' : c;
      return p;
    };
    command = "\"\"" + to_windows(exe) + "\" < \"" + to_windows(in) + "\" > \"" + to_windows(out) +
              "\"\"";
  }
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::vector<Json> answers;
  std::istringstream lines(StartupScratch::read(out));
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    answers.push_back(Json::parse(line));
  }
  return answers;
}

Json request(const char* op, Json args = Json::array()) {
  return {{"op", op}, {"args", args}};
}

TEST(StartupBridge, ListsAndSwitchesThroughTheBridgeTool) {
  StartupScratch s;
  const std::string registry_file = s.env.dir("registry") + "/registry.json";
  ScratchEnv::set("VELMORASTINE_REGISTRY_FILE", registry_file);
  MemoryRegistry file_registry(registry_file);
  Registry& seed = IS_WINDOWS ? real_registry() : file_registry;
  const std::string name = "VelmoBridgeTest Zażółć";
  seed.open(RegistryHive::current_user, RUN, REGKEY_SET_VALUE | REGKEY_WOW64_64KEY)
      ->set(name, REGTYPE_EXPAND_SZ, "%SystemRoot%\\notepad.exe");
  const std::string link = StartupScratch::in(s.user_startup(), "Notes.lnk");
  StartupScratch::touch(link);

  const std::string id = StartupScratch::hkcu_id(name);
  const auto answers = run_bridge(
      s.env.dir("bridge"), {request("get_startup_items"), request("set_startup_enabled", {id, 0}),
                            request("set_startup_enabled", {"file|" + link, false}),
                            request("get_startup_items"), request("set_startup_enabled", {id, "0"}),
                            request("set_startup_enabled", {"file|" + link + ".velmodisabled", 1}),
                            request("set_startup_enabled", {"reg|HKCU|256|Software\\Evil|x", true}),
                            request("get_startup_items")});
  ASSERT_EQ(answers.size(), 8u);

  auto find = [](const Json& items, const std::string& item_id) {
    for (const auto& i : items)
      if (i["id"] == item_id) return i;
    return Json();
  };
  ASSERT_EQ(answers[0]["ok"], true) << answers[0].dump();
  EXPECT_EQ(find(answers[0]["data"], id)["command"], "%SystemRoot%\\notepad.exe");
  EXPECT_EQ(find(answers[0]["data"], "file|" + link)["enabled"], true);

  EXPECT_EQ(answers[1]["data"]["message"], "Wyłączono z autostartu.");
  EXPECT_EQ(answers[2]["data"]["path"], link + ".velmodisabled");
  EXPECT_EQ(find(answers[3]["data"], id)["enabled"], false);
  EXPECT_EQ(find(answers[3]["data"], "file|" + link + ".velmodisabled")["name"], "Notes.lnk");
  // "0" is a non-empty text, so it switches on.
  EXPECT_EQ(answers[4]["data"]["message"], "Włączono w autostarcie.");
  EXPECT_EQ(answers[5]["data"]["path"], link);
  EXPECT_EQ(answers[6]["ok"], false);
  EXPECT_EQ(answers[6]["error"], "Nieznany element autostartu.");
  EXPECT_EQ(find(answers[7]["data"], id)["enabled"], true);

  // The bridge wrote the stand-in's file; a fresh stand-in reads what it holds now.
  MemoryRegistry after(registry_file);
  Registry& check = IS_WINDOWS ? real_registry() : after;
  const auto back =
      check.open(RegistryHive::current_user, RUN, REGKEY_READ | REGKEY_WOW64_64KEY)->query(name);
  EXPECT_EQ(back.type, REGTYPE_EXPAND_SZ);
  EXPECT_EQ(back.data, "%SystemRoot%\\notepad.exe");
  EXPECT_EQ(StartupScratch::read(s.backup_path()), "{}");
  check.open(RegistryHive::current_user, RUN, REGKEY_SET_VALUE | REGKEY_WOW64_64KEY)->remove(name);
}

}  // namespace
}  // namespace velmo

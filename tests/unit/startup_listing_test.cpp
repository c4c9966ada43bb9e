// The listing: its three sources, what each item holds, what it skips, and the sort.
#include <gtest/gtest.h>

#include "tests/fakes/fault_registry.h"
#include "tests/fakes/startup_scratch.h"

namespace velmo {
namespace {

// Builds one expected listing record with the seven fields every item carries. Name and command
// take Json because a switched-off value's command is its stored data, which need not be a string.
Json item(const std::string& id, const Json& name, const Json& command, const Json& source,
          const Json& location, bool enabled, const char* type) {
  Json r = Json::object();
  r["id"] = id;
  r["name"] = name;
  r["command"] = command;
  r["source"] = source;
  r["location"] = location;
  r["enabled"] = enabled;
  r["type"] = type;
  return r;
}

// Reduces a listing to its names in order, with "-" appended to switched-off items, so one vector
// shows both order and state.
std::vector<std::string> names(const Json& items) {
  std::vector<std::string> out;
  for (const auto& i : items)
    out.push_back(i["name"].get<std::string>() + (i["enabled"] ? "" : "-"));
  return out;
}

class StartupListing : public ::testing::Test {
 protected:
  StartupScratch s;
};

// With no registry values, no folder entries and no backup, the result is an empty JSON array, not
// null.
TEST_F(StartupListing, NothingAnywhereGivesAnEmptyArray) {
  EXPECT_EQ(s.service()->list_items(), Json::array());
}

// Covers all three sources: live Run and RunOnce values under both hives and views, backup entries
// for switched-off values, and entries of the user and all-users Startup folders.
TEST_F(StartupListing, EverySourceGivesItsOwnRecord) {
  s.put(RegistryHive::current_user, RUN, 256, "Notes", REGTYPE_SZ, "notes.exe");
  s.put(RegistryHive::current_user, RUN_ONCE, 256, "Once", REGTYPE_EXPAND_SZ, "%TEMP%\\once.exe");
  s.put(RegistryHive::local_machine, RUN, 256, "Machine", REGTYPE_DWORD, 1);
  // A value in the machine's 32-bit view (512) is reported with scope "HKLM32".
  s.put(RegistryHive::local_machine, RUN, 512, "Old", REGTYPE_QWORD, 1099511627781ull);
  const auto svc = s.service();
  // A backup entry is listed as a switched-off registry item. Its command is the stored value as
  // it is, here an array, and its location is its subkey even though "x" is not a Run key.
  StartupScratch::write(svc->backup_file, R"({"reg|HKLM|256|x|Off": {"scope": "HKLM",
      "view": 256, "subkey": "x", "name": "Off", "value": ["a", "b"], "value_type": 7}})");
  const std::string user = s.user_startup(), common = s.common_startup();
  // The ".velmodisabled" suffix marks a switched-off file. The shown name drops the suffix, while
  // id and command keep the full path.
  StartupScratch::touch(StartupScratch::in(user, "User.lnk.velmodisabled"));
  std::filesystem::create_directory(StartupScratch::in(common, "Shared"));

  const std::string u = StartupScratch::in(user, "User.lnk.velmodisabled");
  const std::string c = StartupScratch::in(common, "Shared");
  // Switched-on items come first by lower-cased name (Machine, Notes, Old, Once, Shared), then
  // switched-off ones (Off, User.lnk). DWORD and QWORD data become decimal text.
  const Json expected = {
      item("reg|HKLM|256|" + RUN + "|Machine", "Machine", "1", "HKLM", RUN, true, "registry"),
      item("reg|HKCU|256|" + RUN + "|Notes", "Notes", "notes.exe", "HKCU", RUN, true, "registry"),
      item("reg|HKLM32|512|" + RUN + "|Old", "Old", "1099511627781", "HKLM32", RUN, true,
           "registry"),
      item("reg|HKCU|256|" + RUN_ONCE + "|Once", "Once", "%TEMP%\\once.exe", "HKCU", RUN_ONCE, true,
           "registry"),
      item("file|" + c, "Shared", c, "Startup wszystkich użytkowników", common, true, "file"),
      item("reg|HKLM|256|x|Off", "Off", {"a", "b"}, "HKLM", "x", false, "registry"),
      item("file|" + u, "User.lnk", u, "Startup użytkownika", user, false, "file"),
  };
  EXPECT_EQ(svc->list_items(), expected);
}

// Each type turns into text: multi-string parts joined by spaces, binary as lower-case hex bytes
// separated by spaces, no data as empty, and a string cut at its first NUL.
TEST_F(StartupListing, DataOfEveryTypeHasAReadableCommand) {
  s.put_hkcu("", REGTYPE_SZ, "default.exe");
  s.put_hkcu("multi", REGTYPE_MULTI_SZ, {"a.exe", "--b"});
  s.put_hkcu("raw", REGTYPE_BINARY, Json::binary({0x0a, 0xff}));
  s.put_hkcu("none", REGTYPE_NONE, nullptr);
  s.put_hkcu("text0", REGTYPE_SZ, std::string("cut\0here", 8));
  const Json items = s.service()->list_items();
  std::map<std::string, Json> by_name;
  for (const auto& i : items) by_name[i["name"]] = i;
  // The default value is shown under a placeholder name, yet its id keeps the empty name.
  EXPECT_EQ(by_name["(domyślna)"]["id"], StartupScratch::hkcu_id(""));
  EXPECT_EQ(by_name["(domyślna)"]["command"], "default.exe");
  EXPECT_EQ(by_name["multi"]["command"], "a.exe --b");
  EXPECT_EQ(by_name["raw"]["command"], "0a ff");
  EXPECT_EQ(by_name["none"]["command"], "");
  EXPECT_EQ(by_name["text0"]["command"], "cut");
}

// Once switched off, the default value is listed from its backup entry. That keeps the empty name
// and the stored array unchanged as the command.
TEST_F(StartupListing, ASwitchedOffDefaultValueHasAnEmptyNameAndItsStoredValue) {
  s.put_hkcu("", REGTYPE_MULTI_SZ, {"x"});
  const auto svc = s.service();
  svc->set_enabled(StartupScratch::hkcu_id(""), false);
  const Json items = svc->list_items();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0]["name"], "");
  EXPECT_EQ(items[0]["command"], Json::array({"x"}));
  EXPECT_FALSE(items[0]["enabled"]);
}

// After the switch-off, the value is written back live. The live value then wins over the stale
// backup entry, so one enabled item appears with the new data.
TEST_F(StartupListing, AValueBackInItsKeyIsListedOnceWithTheRegistryData) {
  s.put_hkcu("Notes", REGTYPE_SZ, "old.exe");
  const auto svc = s.service();
  svc->set_enabled(StartupScratch::hkcu_id("Notes"), false);
  s.put_hkcu("Notes", REGTYPE_SZ, "new.exe");
  const Json items = svc->list_items();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0]["command"], "new.exe");
  EXPECT_TRUE(items[0]["enabled"]);
}

// A current-user value written through the 32-bit view is still listed once as HKCU, while the
// machine's 32-bit view is a source of its own. By lower-cased name the order is Narrow, User,
// Wide.
TEST_F(StartupListing, TheTwoMachineViewsAreSeparateAndTheUserViewsShared) {
  s.put(RegistryHive::local_machine, RUN, 256, "Wide", REGTYPE_SZ, "64.exe");
  s.put(RegistryHive::local_machine, RUN, 512, "Narrow", REGTYPE_SZ, "32.exe");
  s.put(RegistryHive::current_user, RUN, 512, "User", REGTYPE_SZ, "u.exe");
  const Json items = s.service()->list_items();
  std::vector<std::string> got;
  for (const auto& i : items)
    got.push_back(i["source"].get<std::string>() + ":" + i["name"].get<std::string>());
  EXPECT_EQ(got, (std::vector<std::string>{"HKLM32:Narrow", "HKCU:User", "HKLM:Wide"}));
}

// Names beginning with a dot are not listed, including a bare ".velmodisabled". Only the
// lower-case suffix marks an item off, so "Caps.VELMODISABLED" is on. Plain files such as
// desktop.ini and sub-folders are listed.
TEST_F(StartupListing, FolderEntriesByName) {
  const std::string user = s.user_startup();
  for (const char* n : {"Notes.lnk.velmodisabled", ".hidden", ".velmodisabled",
                        "Caps.VELMODISABLED", "desktop.ini"})
    StartupScratch::touch(StartupScratch::in(user, n));
  std::filesystem::create_directory(StartupScratch::in(user, "Folder"));
  EXPECT_EQ(
      names(s.service()->list_items()),
      (std::vector<std::string>{"Caps.VELMODISABLED", "desktop.ini", "Folder", "Notes.lnk-"}));
}

// "Notes", "notes" and "NOTES" are equal once lower-cased and keep gathering order: registry, then
// user folder, then all-users folder. The one switched-off item sorts after all switched-on ones.
TEST_F(StartupListing, SortPutsSwitchedOnFirstThenLowerCasedNamesKeepingGatheringOrder) {
  s.put_hkcu("beta", REGTYPE_SZ, "b");
  s.put_hkcu("Alpha", REGTYPE_SZ, "a");
  s.put_hkcu("aaa", REGTYPE_SZ, "a");
  s.put_hkcu("Notes", REGTYPE_SZ, "n");
  s.put_hkcu("Żółw", REGTYPE_SZ, "z");
  s.put_hkcu("zebra", REGTYPE_SZ, "z");
  const auto svc = s.service();
  svc->set_enabled(StartupScratch::hkcu_id("aaa"), false);
  StartupScratch::touch(StartupScratch::in(s.user_startup(), "notes"));
  StartupScratch::touch(StartupScratch::in(s.common_startup(), "NOTES"));
  // Code point order of the lower-cased names: "ż" (U+017C) comes after every ASCII letter.
  EXPECT_EQ(names(svc->list_items()), (std::vector<std::string>{"Alpha", "beta", "Notes", "notes",
                                                                "NOTES", "zebra", "Żółw", "aaa-"}));
}

// Failures hit separate parts: RunOnce fails to open, the second value read (index 1) fails and so
// drops "b", and the 32-bit machine Run key is removed. The listing still returns "a" and "m"
// without throwing.
TEST_F(StartupListing, UnreadableRegistryPartsAreSkippedAndTheRestRemains) {
  s.put_hkcu("a", REGTYPE_SZ, "1");
  s.put_hkcu("b", REGTYPE_SZ, "2");
  s.put(RegistryHive::current_user, RUN_ONCE, 256, "once", REGTYPE_SZ, "3");
  s.put(RegistryHive::local_machine, RUN, 256, "m", REGTYPE_SZ, "4");
  FaultRegistry faulty(s.registry);
  faulty.fail_open = [](const std::string& subkey, uint32_t) { return subkey == RUN_ONCE; };
  int reads = 0;
  faulty.fail_value_at = [&](uint32_t index) { return ++reads == 2 && index == 1; };
  s.registry.remove_key("HKLM\\Software\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Run");
  EXPECT_EQ(names(s.service_on(faulty)->list_items()), (std::vector<std::string>{"a", "m"}));
}

// A path that is a plain file where the all-users folder should be is skipped. With APPDATA unset
// the user folder is gone too, so nothing is left.
TEST_F(StartupListing, MissingOrUnlistableFoldersAreSkipped) {
  StartupScratch::touch(StartupScratch::in(s.user_startup(), "x.lnk"));
  std::filesystem::remove_all(s.common_startup());
  StartupScratch::touch(s.common_startup());  // a file where the folder should be
  EXPECT_EQ(names(s.service()->list_items()), (std::vector<std::string>{"x.lnk"}));
  ScratchEnv::unset("APPDATA");
  EXPECT_EQ(s.service()->list_items(), Json::array());
}

// A backup that parses but is not an object of well-shaped entries fails the listing: a non-object
// file, a non-object entry, a missing value or subkey, or a non-string name. The entry at the end
// lacks view and value_type and still lists as "n-".
TEST_F(StartupListing, MalformedBackupsMakeTheListingFail) {
  s.put_hkcu("a", REGTYPE_SZ, "1");
  const auto svc = s.service();
  const std::string entry = R"({"scope": "HKCU", "subkey": "x", "name": "n", "value": 1})";
  for (const char* doc : {"[]", "5", "{\"id\": []}", "{\"id\": null}",
                          R"({"id": {"scope": "HKCU", "subkey": "x", "name": "n"}})",
                          R"({"id": {"scope": "HKCU", "name": "n", "value": 1}})",
                          R"({"id": {"scope": "HKCU", "subkey": "x", "name": 7, "value": 1}})"}) {
    StartupScratch::write(svc->backup_file, doc);
    EXPECT_THROW(svc->list_items(), RuntimeFailure) << doc;
  }
  StartupScratch::write(svc->backup_file, "{\"id\": " + entry + "}");
  EXPECT_EQ(names(svc->list_items()), (std::vector<std::string>{"a", "n-"}));
}

}  // namespace
}  // namespace velmo

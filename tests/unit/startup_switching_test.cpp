// Switching items off and on: round trips of every kind of data, each row of the outcome
// table, file renames, and the failures that must leave everything as it was.
#include <gtest/gtest.h>

#include "tests/fakes/fault_registry.h"
#include "tests/fakes/startup_scratch.h"

namespace velmo {
namespace {

// Switching returns a JSON object whose message is compared in full; file switches also add the
// new path.
const Json OFF = {{"message", "Wyłączono z autostartu."}};
const Json ON = {{"message", "Włączono w autostarcie."}};
const Json NOTHING_SAVED = {{"message", "Element jest już włączony lub brak kopii zapasowej."}};

// The backup is read both as raw text and as parsed JSON. Raw text lets tests check that a failure
// left the file byte for byte as it was.
class StartupSwitching : public ::testing::Test {
 protected:
  StartupScratch s;
  std::unique_ptr<StartupService> svc = s.service();

  std::string backup() { return StartupScratch::read(svc->backup_file); }
  Json backup_doc() { return Json::parse(backup()); }
};

// One round-trip case: where the value lives, the scope and view its id names, and the name, type
// and data to restore.
struct RoundTrip {
  const char* label;
  RegistryHive hive;
  uint32_t view;
  const char* scope;
  std::string name;
  uint32_t type;
  Json data;
};

// Off deletes the value and stores an entry under the id holding scope, view, subkey, name, value
// and value_type. On writes the value back and removes the entry, leaving "{}". Cases include the
// largest DWORD and QWORD, no data, the default value and bars in the name.
TEST_F(StartupSwitching, OffAndOnAgainRestoresNameTypeAndDataExactly) {
  const RoundTrip cases[] = {
      {"sz", RegistryHive::current_user, 256, "HKCU", "Notes", REGTYPE_SZ, "C:\\notes.exe /tray"},
      {"expand", RegistryHive::current_user, 256, "HKCU", "Exp", REGTYPE_EXPAND_SZ,
       "%ProgramFiles%\\x.exe"},
      {"multi", RegistryHive::local_machine, 256, "HKLM", "Multi", REGTYPE_MULTI_SZ, {"a", "ż b"}},
      {"dword", RegistryHive::local_machine, 512, "HKLM32", "Dw", REGTYPE_DWORD, 4294967295u},
      {"qword", RegistryHive::current_user, 256, "HKCU", "Qw", REGTYPE_QWORD,
       18446744073709551615ull},
      {"raw without data", RegistryHive::current_user, 256, "HKCU", "None", REGTYPE_NONE, nullptr},
      {"binary without data", RegistryHive::current_user, 256, "HKCU", "Bin", REGTYPE_BINARY,
       nullptr},
      {"default value", RegistryHive::current_user, 256, "HKCU", "", REGTYPE_SZ, "d.exe"},
      {"bars in the name", RegistryHive::local_machine, 512, "HKLM32", "A|B|", REGTYPE_SZ, "ab"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case uses its own name or view, so cases sharing the one fixture and backup file do not
    // disturb each other.
    s.put(c.hive, RUN, c.view, c.name, c.type, c.data);
    const std::string id = StartupService::_reg_item_id(c.scope, RUN, c.name, c.view);

    EXPECT_EQ(svc->set_enabled(id, false), OFF);
    EXPECT_FALSE(s.get(c.hive, RUN, c.view, c.name));
    Json entry = Json::object();
    entry["scope"] = c.scope;
    entry["view"] = c.view;
    entry["subkey"] = RUN;
    entry["name"] = c.name;
    entry["value"] = c.data;
    entry["value_type"] = c.type;
    EXPECT_EQ(backup_doc()[id], entry);

    EXPECT_EQ(svc->set_enabled(id, true), ON);
    const auto back = s.get(c.hive, RUN, c.view, c.name);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->name, c.name);
    EXPECT_EQ(back->type, c.type);
    EXPECT_EQ(back->data, c.data);
    EXPECT_EQ(backup(), "{}");
  }
}

// Binary data with bytes cannot be switched off. The error comes before anything changes, so the
// value stays and the existing entry for "Keep" is not rewritten. Binary with no data still
// round-trips above.
TEST_F(StartupSwitching, BinaryDataFailsAndLeavesRegistryAndFileAsTheyWere) {
  s.put_hkcu("Keep", REGTYPE_SZ, "k");
  svc->set_enabled(StartupScratch::hkcu_id("Keep"), false);
  const std::string before = backup();
  s.put_hkcu("Bin", REGTYPE_BINARY, Json::binary({1, 2, 3}));
  EXPECT_THROW(svc->set_enabled(StartupScratch::hkcu_id("Bin"), false), InvalidValueFailure);
  EXPECT_EQ(s.get_hkcu("Bin")->data, Json::binary({1, 2, 3}));
  EXPECT_EQ(backup(), before);
}

// The outcome table, row by row: (value present?, entry present?) x (off, on).
TEST_F(StartupSwitching, EveryRegistryStateAnswersAsTheTableSays) {
  const std::string id = StartupScratch::hkcu_id("V");
  // The entry the service writes for V; value_type 1 is what it stores for the REGTYPE_SZ data
  // that seed writes.
  auto entry_of = [](const Json& value) {
    return Json{{"scope", "HKCU"}, {"view", 256},    {"subkey", RUN},
                {"name", "V"},     {"value", value}, {"value_type", 1}};
  };
  // Resets to one table row. It removes V if present (the RegistryError for a missing value is
  // ignored), optionally writes it live, and writes a backup with "first" and "last" neighbours so
  // any change of position shows.
  auto seed = [&](bool value, bool entry) {
    try {
      s.registry.open(RegistryHive::current_user, RUN, REGKEY_SET_VALUE | 256)->remove("V");
    } catch (const RegistryError&) {
    }
    if (value) s.put_hkcu("V", REGTYPE_SZ, "live");
    Json doc = Json::object();
    doc["first"] = Json::object();
    if (entry) doc[id] = entry_of("saved");
    doc["last"] = Json::object();
    StartupScratch::write(svc->backup_file, doc.dump());
  };
  auto value = [&]() -> Json {
    const auto v = s.get_hkcu("V");
    return v ? v->data : Json();
  };
  // Backup keys in file order, which the assertions below rely on to see where an entry was put.
  auto keys = [&]() {
    std::vector<std::string> k;
    const Json doc = backup_doc();
    for (const auto& [key, _] : doc.items()) k.push_back(key);
    return k;
  };

  // present, no entry
  seed(true, false);
  // Value present, no entry: off deletes the value and appends the new entry after the existing
  // keys.
  EXPECT_EQ(svc->set_enabled(id, false), OFF);
  EXPECT_EQ(value(), Json());
  EXPECT_EQ(keys(), (std::vector<std::string>{"first", "last", id}));
  seed(true, false);
  // Same state, on: nothing is saved, so the live value stays as it is.
  EXPECT_EQ(svc->set_enabled(id, true), NOTHING_SAVED);
  EXPECT_EQ(value(), "live");

  // absent, entry present
  seed(false, true);
  const std::string saved = backup();
  // Value absent, entry present: off fails in the registry and the file stays exactly as seeded.
  // On then restores the saved data and drops only that entry.
  EXPECT_THROW(svc->set_enabled(id, false), RegistryError);
  EXPECT_EQ(backup(), saved);
  EXPECT_EQ(svc->set_enabled(id, true), ON);
  EXPECT_EQ(value(), "saved");
  EXPECT_EQ(keys(), (std::vector<std::string>{"first", "last"}));

  // present, entry present: off replaces the entry in its place, on overwrites the value
  seed(true, true);
  // Both present, off: the entry is overwritten at its old position with the live data. Both
  // present, on: the live value is overwritten with the saved one.
  EXPECT_EQ(svc->set_enabled(id, false), OFF);
  EXPECT_EQ(keys(), (std::vector<std::string>{"first", id, "last"}));
  EXPECT_EQ(backup_doc()[id], entry_of("live"));
  EXPECT_EQ(value(), Json());
  seed(true, true);
  EXPECT_EQ(svc->set_enabled(id, true), ON);
  EXPECT_EQ(value(), "saved");
  EXPECT_EQ(keys(), (std::vector<std::string>{"first", "last"}));

  // absent, no entry
  seed(false, false);
  const std::string none = backup();
  // Neither present: off fails with not_found, and on reports nothing saved without rewriting the
  // file.
  try {
    svc->set_enabled(id, false);
    ADD_FAILURE();
  } catch (const RegistryError& e) {
    EXPECT_EQ(e.kind(), RegistryErrorKind::not_found);
  }
  EXPECT_EQ(svc->set_enabled(id, true), NOTHING_SAVED);
  EXPECT_EQ(backup(), none);
}

// The second off finds no value and throws, so the first entry, which holds the real data, is not
// overwritten.
TEST_F(StartupSwitching, SwitchingOffTwiceFailsTheSecondTimeAndKeepsTheFirstEntry) {
  s.put_hkcu("V", REGTYPE_SZ, "x");
  const std::string id = StartupScratch::hkcu_id("V");
  EXPECT_EQ(svc->set_enabled(id, false), OFF);
  const std::string first = backup();
  EXPECT_THROW(svc->set_enabled(id, false), RegistryError);
  EXPECT_EQ(backup(), first);
}

// Empty entries (empty object, null, false, 0, empty string) count as nothing saved. Malformed
// ones throw: arrays, strings, a value or type alone, a type that is text, negative or
// unsupported, or data not matching its type. In each case file, data and type stay unchanged.
TEST_F(StartupSwitching, EmptyOrMalformedEntries) {
  s.put_hkcu("V", REGTYPE_SZ, "live");
  const std::string id = StartupScratch::hkcu_id("V");
  for (const Json& empty : {Json::object(), Json(), Json(false), Json(0), Json("")}) {
    const std::string doc = Json{{id, empty}}.dump();
    StartupScratch::write(svc->backup_file, doc);
    EXPECT_EQ(svc->set_enabled(id, true), NOTHING_SAVED) << doc;
    EXPECT_EQ(backup(), doc);
  }
  for (const Json& bad :
       {Json::array({1}), Json("text"), Json{{"value", "x"}}, Json{{"value_type", 1}},
        Json{{"value", "x"}, {"value_type", "1"}}, Json{{"value", "x"}, {"value_type", -1}},
        Json{{"value", "x"}, {"value_type", 4}}, Json{{"value", 5}, {"value_type", 1}},
        Json{{"value", Json::array({1})}, {"value_type", 7}}}) {
    const std::string doc = Json{{id, bad}}.dump();
    StartupScratch::write(svc->backup_file, doc);
    EXPECT_ANY_THROW(svc->set_enabled(id, true)) << doc;
    EXPECT_EQ(backup(), doc);
    EXPECT_EQ(s.get_hkcu("V")->data, "live");
    EXPECT_EQ(s.get_hkcu("V")->type, REGTYPE_SZ);
  }
}

// A backup that parses to a non-object stops both directions with RuntimeFailure before the
// registry is touched.
TEST_F(StartupSwitching, ABackupThatIsNotAnObjectStopsBothDirections) {
  s.put_hkcu("V", REGTYPE_SZ, "live");
  StartupScratch::write(svc->backup_file, "[]");
  for (bool on : {false, true})
    EXPECT_THROW(svc->set_enabled(StartupScratch::hkcu_id("V"), on), RuntimeFailure);
  EXPECT_EQ(backup(), "[]");
  EXPECT_EQ(s.get_hkcu("V")->data, "live");
}

// Text that does not parse reads as an empty backup. On finds nothing saved, and the next off
// writes a fresh file holding only its own entry.
TEST_F(StartupSwitching, ADamagedBackupReadsEmptyAndIsReplacedByTheNextSwitchOff) {
  s.put_hkcu("V", REGTYPE_SZ, "live");
  StartupScratch::write(svc->backup_file, "{broken");
  EXPECT_EQ(svc->set_enabled(StartupScratch::hkcu_id("V"), true), NOTHING_SAVED);
  EXPECT_EQ(svc->set_enabled(StartupScratch::hkcu_id("V"), false), OFF);
  EXPECT_EQ(backup_doc().size(), 1u);
}

// The first off runs with rights, so an entry exists. Without rights, restoring it and switching
// off a 32-bit machine value both fail with access_denied, and neither registry nor backup
// changes.
TEST_F(StartupSwitching, WithoutAdministratorRightsMachineKeysAreRefusedAndNothingChanges) {
  s.put(RegistryHive::local_machine, RUN, 256, "M", REGTYPE_SZ, "m");
  const std::string id = StartupService::_reg_item_id("HKLM", RUN, "M", 256);
  EXPECT_EQ(svc->set_enabled(id, false), OFF);
  s.put(RegistryHive::local_machine, RUN, 512, "M32", REGTYPE_SZ, "m32");
  s.registry.set_administrator(false);
  const std::string before = backup();
  for (const auto& [target, on] :
       {std::pair{id, true}, {StartupService::_reg_item_id("HKLM32", RUN, "M32", 512), false}}) {
    try {
      svc->set_enabled(target, on);
      ADD_FAILURE() << target;
    } catch (const RegistryError& e) {
      EXPECT_EQ(e.kind(), RegistryErrorKind::access_denied);
    }
  }
  EXPECT_EQ(backup(), before);
  EXPECT_TRUE(s.get(RegistryHive::local_machine, RUN, 512, "M32"));
  EXPECT_FALSE(s.get(RegistryHive::local_machine, RUN, 256, "M"));
}

// The value is put straight under the WOW6432Node path. The 64-bit HKLM id cannot see it and
// fails, while the HKLM32 id with view 512 reaches it.
TEST_F(StartupSwitching, TheThirtyTwoBitIdReachesTheRedirectedKeyOnly) {
  s.registry
      .open(RegistryHive::local_machine,
            "Software\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Run",
            REGKEY_SET_VALUE | 256)
      ->set("Old", REGTYPE_SZ, "32.exe");
  EXPECT_THROW(svc->set_enabled(StartupService::_reg_item_id("HKLM", RUN, "Old", 256), false),
               RegistryError);
  EXPECT_EQ(svc->set_enabled(StartupService::_reg_item_id("HKLM32", RUN, "Old", 512), false), OFF);
}

// Deletion fails after the entry is written, so both the entry and the value remain. The listing
// shows one enabled item because the live value wins, and switching on overwrites the value and
// clears the entry.
TEST_F(StartupSwitching, AFailedDeletionLeavesBothAndSwitchingOnRepairsIt) {
  FaultRegistry faulty(s.registry);
  faulty.fail_remove = [](const std::string&) { return true; };
  // A second service over the faulty wrapper; svc shares the same scratch registry and backup
  // file.
  const auto on_faulty = s.service_on(faulty);
  s.put_hkcu("V", REGTYPE_SZ, "data");
  const std::string id = StartupScratch::hkcu_id("V");
  EXPECT_THROW(on_faulty->set_enabled(id, false), RegistryError);
  EXPECT_EQ(backup_doc()[id]["value"], "data");
  EXPECT_EQ(s.get_hkcu("V")->data, "data");
  const Json items = svc->list_items();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_TRUE(items[0]["enabled"]);
  EXPECT_EQ(svc->set_enabled(id, true), ON);
  EXPECT_EQ(backup(), "{}");
}

// Off renames by appending ".velmodisabled" and returns the new path. Giving that path back
// switches on, returns the original path and keeps the contents.
TEST_F(StartupSwitching, FileItemsRenameBothWaysAndReturnTheNewPath) {
  const std::string folder = s.user_startup();
  const std::string path = StartupScratch::in(folder, "Notes.lnk");
  StartupScratch::write(path, "shortcut");
  const Json off = svc->set_enabled("file|" + path, false);
  const std::string disabled = path + ".velmodisabled";
  EXPECT_EQ(off, (Json{{"message", "Zmieniono stan autostartu."}, {"path", disabled}}));
  EXPECT_FALSE(StartupScratch::exists(path));
  const Json on = svc->set_enabled("file|" + off["path"].get<std::string>(), true);
  EXPECT_EQ(on["path"], path);
  EXPECT_EQ(StartupScratch::read(path), "shortcut");

  // A folder is renamed like a file; so is an entry of the all-users folder.
  const std::string sub = StartupScratch::in(s.common_startup(), "Sub");
  std::filesystem::create_directory(sub);
  EXPECT_EQ(svc->set_enabled("file|" + sub, false)["path"], sub + ".velmodisabled");
  EXPECT_TRUE(std::filesystem::is_directory(sub + ".velmodisabled"));
}

// The state is judged by the name alone: a lower-case suffix means off, anything else on, even
// when no file exists. Then nothing is renamed. An upper-case suffix counts as on, so off appends
// a second suffix.
TEST_F(StartupSwitching, FileItemsAlreadyInTheWantedStateTouchNothing) {
  const std::string folder = s.user_startup();
  EXPECT_EQ(svc->set_enabled("file|" + StartupScratch::in(folder, "Gone.lnk.velmodisabled"), false),
            (Json{{"message", "Element jest już wyłączony."}}));
  EXPECT_EQ(svc->set_enabled("file|" + StartupScratch::in(folder, "Gone.lnk"), true),
            (Json{{"message", "Element jest już włączony."}}));
  const std::string caps = StartupScratch::in(folder, "A.VELMODISABLED");
  StartupScratch::touch(caps);
  EXPECT_EQ(svc->set_enabled("file|" + caps, true),
            (Json{{"message", "Element jest już włączony."}}));
  EXPECT_EQ(svc->set_enabled("file|" + caps, false)["path"], caps + ".velmodisabled");
}

// A rename never overwrites: an existing target makes off throw a system error and keeps both
// files. A missing source also throws.
TEST_F(StartupSwitching, FileRenamesNeverReplaceAndFailWhenTheEntryIsGone) {
  const std::string folder = s.user_startup();
  const std::string a = StartupScratch::in(folder, "A.lnk");
  StartupScratch::write(a, "new");
  StartupScratch::write(a + ".velmodisabled", "old");
  EXPECT_THROW(svc->set_enabled("file|" + a, false), std::system_error);
  EXPECT_EQ(StartupScratch::read(a), "new");
  EXPECT_EQ(StartupScratch::read(a + ".velmodisabled"), "old");
  EXPECT_THROW(svc->set_enabled("file|" + StartupScratch::in(folder, "Missing.lnk"), false),
               std::system_error);
}

// In Windows mode the all-users folder is built from the "programdata" scratch directory with
// backslash separators.
TEST(StartupSwitchingWindowsPaths, PathsUseBackslashesWhenPlayingWindows) {
  StartupScratch s;
  const auto svc = s.service(true);
  const std::string folder = svc->_startup_folders()[1].path;
  EXPECT_EQ(folder,
            s.env.dir("programdata") + "\\Microsoft\\Windows\\Start Menu\\Programs\\Startup");
  // On Linux the backslashes are part of one name beside the scratch folder, which is
  // enough to rename it; on Windows they are separators and the folder must exist.
  std::filesystem::create_directories(
      std::filesystem::path(std::u8string(folder.begin(), folder.end())));
  StartupScratch::touch(folder + "\\x.lnk");
  EXPECT_EQ(svc->set_enabled("file|" + folder + "\\x.lnk", false)["path"],
            folder + "\\x.lnk.velmodisabled");
}

}  // namespace
}  // namespace velmo

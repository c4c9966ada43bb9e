// The startup manager against the system's own registry and folders (run under Wine): the
// same round trips as with the stand-in, through RegEnumValueW, RegQueryValueExW,
// RegSetValueExW, RegDeleteValueW and the 32-bit view.
#include <windows.h>

#include <gtest/gtest.h>

#include "tests/fakes/startup_scratch.h"

namespace velmo {
namespace {

// Every value these tests write starts with this prefix, and TearDown deletes only such values.
const std::string PREFIX = "VelmoWinTest ";

class StartupWin : public ::testing::Test {
 protected:
  // The four keys are the user's Run and RunOnce and the machine's Run in both the 64-bit and
  // 32-bit views.
  void SetUp() override {
    // A fresh prefix may lack the Run keys; the service only opens keys, so make them here.
    for (const auto& [root, sub, view] : {std::tuple{HKEY_CURRENT_USER, RUN, KEY_WOW64_64KEY},
                                          {HKEY_CURRENT_USER, RUN_ONCE, KEY_WOW64_64KEY},
                                          {HKEY_LOCAL_MACHINE, RUN, KEY_WOW64_64KEY},
                                          {HKEY_LOCAL_MACHINE, RUN, KEY_WOW64_32KEY}}) {
      HKEY key = nullptr;
      // RegCreateKeyExW opens the key if it exists and creates it otherwise, so SetUp can run
      // again without error.
      ASSERT_EQ(RegCreateKeyExW(root, utf8_to_wide(sub).c_str(), 0, nullptr, 0,
                                KEY_ALL_ACCESS | view, nullptr, &key, nullptr),
                ERROR_SUCCESS);
      RegCloseKey(key);
    }
  }
  // Failures are swallowed so that cleanup of one key cannot stop cleanup of the others or fail
  // the test.
  void TearDown() override {
    for (const auto& row : RUN_KEYS) {
      try {
        auto key = reg.open(row.hive, row.subkey, REGKEY_READ | REGKEY_SET_VALUE | row.view);
        // The index advances only past values that are kept, because removing value i shifts the
        // next value into slot i; value_at throws past the last value, which ends the loop.
        for (uint32_t i = 0;;) {
          RegistryValue v;
          try {
            v = key->value_at(i);
          } catch (const RegistryError&) {
            break;
          }
          if (v.name.starts_with(PREFIX))
            key->remove(v.name);
          else
            ++i;
        }
      } catch (const RegistryError&) {
      }
    }
  }

  // svc is built from s and reg, so it must be declared after them; members are initialised in
  // declaration order.
  StartupScratch s;
  Registry& reg = real_registry();
  std::unique_ptr<StartupService> svc = s.service_on(reg);
};

// Each value is written straight into the registry, found in the list, disabled (the value
// disappears), then enabled, and must come back with the same type and data.
TEST_F(StartupWin, EveryTypeRoundTripsThroughTheRealRegistry) {
  const struct {
    const char* scope;
    RegistryHive hive;
    uint32_t view;
    std::string name;
    uint32_t type;
    Json data;
  } cases[] = {
      {"HKCU", RegistryHive::current_user, 256, PREFIX + "sz Zażółć", REGTYPE_SZ, "C:\\a.exe"},
      {"HKCU", RegistryHive::current_user, 256, PREFIX + "expand", REGTYPE_EXPAND_SZ,
       "%SystemRoot%\\notepad.exe"},
      {"HKLM", RegistryHive::local_machine, 256, PREFIX + "multi", REGTYPE_MULTI_SZ, {"a", "b"}},
      {"HKLM32", RegistryHive::local_machine, 512, PREFIX + "dword|bar", REGTYPE_DWORD, 1},
      {"HKCU", RegistryHive::current_user, 256, PREFIX + "qword", REGTYPE_QWORD, 1ull << 40},
      {"HKCU", RegistryHive::current_user, 256, PREFIX + "none", REGTYPE_NONE, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // In the Win32 flags 256 is KEY_WOW64_64KEY and 512 is KEY_WOW64_32KEY, which is why the
    // "HKLM32" case uses 512.
    reg.open(c.hive, RUN, REGKEY_SET_VALUE | c.view)->set(c.name, c.type, c.data);
    // The "dword|bar" name holds '|', the same character that separates the parts of the "file|"
    // ids, so ids must stay unambiguous.
    const std::string id = StartupService::_reg_item_id(c.scope, RUN, c.name, c.view);
    bool listed = false;
    for (const auto& item : svc->list_items()) listed = listed || item["id"] == id;
    EXPECT_TRUE(listed);
    EXPECT_EQ(svc->set_enabled(id, false)["message"], "Wyłączono z autostartu.");
    EXPECT_THROW(reg.open(c.hive, RUN, REGKEY_READ | c.view)->query(c.name), RegistryError);
    EXPECT_EQ(svc->set_enabled(id, true)["message"], "Włączono w autostarcie.");
    const auto back = reg.open(c.hive, RUN, REGKEY_READ | c.view)->query(c.name);
    EXPECT_EQ(back.type, c.type);
    EXPECT_EQ(back.data, c.data);
  }
  // After every value has been enabled again, the backup file is left as an empty object.
  EXPECT_EQ(StartupScratch::read(svc->backup_file), "{}");
}

// A machine-wide value written in the 32-bit view is invisible in the 64-bit view, while the
// user's Run key is shared, so its value is seen from both views.
TEST_F(StartupWin, TheThirtyTwoBitViewIsRedirected) {
  reg.open(RegistryHive::local_machine, RUN, REGKEY_SET_VALUE | 512)->set(PREFIX + "32", 1, "x");
  EXPECT_THROW(reg.open(RegistryHive::local_machine, RUN, REGKEY_READ | 256)->query(PREFIX + "32"),
               RegistryError);
  reg.open(RegistryHive::current_user, RUN, REGKEY_SET_VALUE | 512)->set(PREFIX + "u", 1, "y");
  EXPECT_EQ(reg.open(RegistryHive::current_user, RUN, REGKEY_READ | 256)->query(PREFIX + "u").data,
            "y");
}

// Binary data is refused with InvalidValueFailure before anything changes: the value keeps its
// bytes and no backup file is created.
TEST_F(StartupWin, BinaryDataStaysWhereItIs) {
  reg.open(RegistryHive::current_user, RUN, REGKEY_SET_VALUE | 256)
      ->set(PREFIX + "bin", REGTYPE_BINARY, Json::binary({1, 2, 3}));
  EXPECT_THROW(svc->set_enabled(StartupScratch::hkcu_id(PREFIX + "bin"), false),
               InvalidValueFailure);
  EXPECT_EQ(
      reg.open(RegistryHive::current_user, RUN, REGKEY_READ | 256)->query(PREFIX + "bin").data,
      Json::binary({1, 2, 3}));
  EXPECT_FALSE(StartupScratch::exists(svc->backup_file));
}

// A 600-character name and 70000 bytes of data must still be listed whole and unchanged.
TEST_F(StartupWin, LongNamesAndDataGrowTheBuffers) {
  const std::string name = PREFIX + std::string(600, 'n');
  const std::string data(70000, 'd');
  reg.open(RegistryHive::current_user, RUN, REGKEY_SET_VALUE | 256)->set(name, 1, data);
  bool found = false;
  for (const auto& item : svc->list_items())
    found = found || (item["name"] == name && item["command"] == data);
  EXPECT_TRUE(found);
}

// A shortcut in the user's Startup folder gets the id "file|" plus its backslash path; disabling
// renames it with the .velmodisabled suffix, and enabling that renamed path gives back the
// original path.
TEST_F(StartupWin, FolderEntriesUseBackslashPaths) {
  const std::string folder = s.user_startup();
  StartupScratch::touch(StartupScratch::in(folder, "Notatka.lnk"));
  const Json items = svc->list_items();
  const std::string path = folder + "\\Notatka.lnk";
  bool found = false;
  for (const auto& i : items) found = found || i["id"] == "file|" + path;
  EXPECT_TRUE(found);
  const Json off = svc->set_enabled("file|" + path, false);
  EXPECT_EQ(off["path"], path + ".velmodisabled");
  EXPECT_EQ(svc->set_enabled("file|" + off["path"].get<std::string>(), true)["path"], path);
}

}  // namespace
}  // namespace velmo

// The state folder and the backup file: where they are, how the file reads back when it is
// missing or damaged, and its exact bytes.
#include <gtest/gtest.h>

#include "tests/fakes/startup_scratch.h"

namespace velmo {
namespace {

std::string fixture(const std::string& name) {
  return StartupScratch::read(std::string(VELMO_FIXTURES_DIR) + "/" + name);
}

TEST(StartupState, StateFolderBelowAppDataIsCreatedAndMayExistAlready) {
  StartupScratch s;
  const auto a = s.service();
  EXPECT_EQ(a->state_dir, join_path(s.env.dir("roaming"), "Velmorastine", NATIVE_SEP));
  EXPECT_EQ(a->backup_file, s.backup_path());
  EXPECT_TRUE(std::filesystem::is_directory(a->state_dir));
  EXPECT_FALSE(StartupScratch::exists(a->backup_file));
  EXPECT_NO_THROW(s.service());
}

TEST(StartupState, WithoutAppDataTheFolderIsBelowHome) {
  StartupScratch s;
  ScratchEnv::unset("APPDATA");
  const auto svc = s.service();
  EXPECT_EQ(svc->state_dir,
            join_path(s.env.dir("home"), "AppData/Roaming/Velmorastine", NATIVE_SEP));
  EXPECT_TRUE(std::filesystem::is_directory(svc->state_dir));
}

TEST(StartupState, AnEmptyAppDataMeansTheWorkingFolder) {
  // The C runtime of Windows removes a variable that is set to an empty text.
  if (IS_WINDOWS) GTEST_SKIP() << "an empty variable cannot be set here";
  StartupScratch s;
  ScratchEnv::set("APPDATA", "");
  const auto old = std::filesystem::current_path();
  std::filesystem::current_path(s.env.dir("cwd"));
  std::unique_ptr<StartupService> svc;
  EXPECT_NO_THROW(svc = s.service());
  std::filesystem::current_path(old);
  EXPECT_EQ(svc->state_dir, "Velmorastine");
  EXPECT_TRUE(std::filesystem::is_directory(s.env.dir("cwd") + "/Velmorastine"));
}

TEST(StartupState, AFileInTheWayStopsConstruction) {
  StartupScratch s;
  StartupScratch::touch(s.env.dir("roaming") + "/Velmorastine");
  EXPECT_THROW(s.service(), std::filesystem::filesystem_error);
}

TEST(StartupBackup, MissingEmptyDamagedOrUndecodableFilesReadAsEmpty) {
  StartupScratch s;
  const auto svc = s.service();
  EXPECT_EQ(svc->_load_backup(), Json::object());
  for (const std::string text :
       {"", "{", "{\"a\": 1,}", "\xff\xfe{}", "{\"a\": \"\xc3\x28\"}", "null x"}) {
    StartupScratch::write(svc->backup_file, text);
    EXPECT_EQ(svc->_load_backup(), Json::object()) << text;
  }
  StartupScratch::write(svc->backup_file, "[]");
  EXPECT_EQ(svc->_load_backup(), Json::array());
  StartupScratch::write(svc->backup_file, "{\"b\": 1, \"a\": 2}");
  EXPECT_EQ(svc->_load_backup().dump(), "{\"b\":1,\"a\":2}");  // order kept
}

// A damaged backup still reads as empty and is replaced at the next save, but the values it
// held are moved aside instead of being lost; a readable backup is simply replaced.
TEST(StartupBackup, ADamagedFileIsKeptAsideWhenReplaced) {
  StartupScratch s;
  const auto svc = s.service();
  StartupScratch::write(svc->backup_file, "{\"reg|HKCU|256|x|A\": {\"value\": \"C:\\\\a.exe\"");
  svc->_save_backup(Json{{"k", 1}});
  const std::string le = IS_WINDOWS ? "\r\n" : "\n";
  EXPECT_EQ(StartupScratch::read(svc->backup_file), "{" + le + "  \"k\": 1" + le + "}");
  EXPECT_EQ(StartupScratch::read(svc->backup_file + ".damaged"),
            "{\"reg|HKCU|256|x|A\": {\"value\": \"C:\\\\a.exe\"");
  StartupScratch::write(svc->backup_file, "###");
  svc->_save_backup(Json::object());
  EXPECT_EQ(StartupScratch::read(svc->backup_file + ".damaged-2"), "###");
  svc->_save_backup(Json{{"k", 2}});  // the file is sound now: nothing more is set aside
  EXPECT_FALSE(std::filesystem::exists(svc->backup_file + ".damaged-3"));
}

TEST(StartupBackup, AnEmptyDocumentIsTwoBracesWithoutLineEnd) {
  StartupScratch s;
  for (bool windows : {false, true}) {
    const auto svc = s.service(windows);
    svc->_save_backup(Json::object());
    EXPECT_EQ(StartupScratch::read(svc->backup_file), "{}");
  }
}

// Switching values off one by one writes exactly what an independent JSON writer writes:
// two-space indentation, letters as themselves, escapes only where JSON needs them.
TEST(StartupBackup, BytesMatchTheGoldenFilesForBothLineEnds) {
  for (bool windows : {false, true}) {
    StartupScratch s;
    auto put = [&](RegistryHive hive, uint32_t view, const std::string& name, uint32_t type,
                   const Json& data) { s.put(hive, RUN, view, name, type, data); };
    put(RegistryHive::current_user, 256, "Zażółć", REGTYPE_SZ,
        "\"C:\\Program Files\\Gęślą\\jaźń.exe\" --tray\t\x01");
    put(RegistryHive::local_machine, 512, "A|B", REGTYPE_MULTI_SZ, {"%ProgramFiles%\\x.exe", "b"});
    put(RegistryHive::local_machine, 256, "", REGTYPE_DWORD, 4294967295u);
    put(RegistryHive::current_user, 256, "Nic", REGTYPE_MULTI_SZ, Json::array());
    put(RegistryHive::current_user, 256, "Pusta", REGTYPE_BINARY, nullptr);
    const auto svc = s.service(windows);
    for (const auto& [scope, view, name] : {std::tuple{"HKCU", 256, "Zażółć"},
                                            {"HKLM32", 512, "A|B"},
                                            {"HKLM", 256, ""},
                                            {"HKCU", 256, "Nic"},
                                            {"HKCU", 256, "Pusta"}}) {
      EXPECT_EQ(svc->set_enabled(StartupService::_reg_item_id(scope, RUN, name, view), false),
                Json({{"message", "Wyłączono z autostartu."}}));
    }
    EXPECT_EQ(StartupScratch::read(svc->backup_file),
              fixture(windows ? "startup_backup_crlf.json" : "startup_backup_lf.json"));
  }
}

TEST(StartupBackup, RawBytesCannotBeSavedAndLeaveTheFileAlone) {
  StartupScratch s;
  const auto svc = s.service();
  StartupScratch::write(svc->backup_file, "{\"kept\": {}}");
  Json doc = {{"x", {{"value", Json::binary({1, 2})}}}};
  EXPECT_THROW(svc->_save_backup(doc), InvalidValueFailure);
  EXPECT_EQ(StartupScratch::read(svc->backup_file), "{\"kept\": {}}");
}

TEST(StartupBackup, AFailedWriteKeepsTheEarlierContent) {
  StartupScratch s;
  const auto svc = s.service();
  StartupScratch::write(svc->backup_file, "{\"kept\": {}}");
  // Text that is not UTF-8 cannot be encoded: the failure comes before the file is opened.
  EXPECT_ANY_THROW(svc->_save_backup(Json{{"x", std::string("\xff")}}));
  EXPECT_EQ(StartupScratch::read(svc->backup_file), "{\"kept\": {}}");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(svc->state_dir),
                          std::filesystem::directory_iterator()),
            1);
}

}  // namespace
}  // namespace velmo

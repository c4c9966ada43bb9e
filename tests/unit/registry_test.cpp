// The registry seam's data conversions and the in-memory registry that stands in for Windows.
#include <gtest/gtest.h>

#include "core/failure.h"
#include "platform/registry_data.h"
#include "platform/registry_memory.h"
#include "tests/fakes/startup_scratch.h"

namespace velmo {
namespace {

// Builds a string from byte values, so test data can hold NUL and bytes above 127 that a string
// literal would stop at or make hard to read.
std::string bytes(std::initializer_list<int> b) {
  std::string s;
  for (int c : b) s += static_cast<char>(c);
  return s;
}

// Each case is checked both ways: encoding gives exactly these bytes, and decoding them gives back
// the same Json with exact set. Text is little-endian UTF-16 with a closing NUL unit, so 'ż'
// (U+017C) is 0x7c 0x01, and U+10400 becomes the pair D801 DC00. A list adds one more empty string
// at its end, so an empty list is just 0,0; numbers are stored lowest byte first.
TEST(RegistryData, EncodesInWindowsFormAndDecodesBack) {
  const struct {
    uint32_t type;
    Json data;
    std::string encoded;
  } cases[] = {
      {REGTYPE_SZ, "Aż", bytes({'A', 0, 0x7c, 0x01, 0, 0})},
      {REGTYPE_EXPAND_SZ, "%X%", bytes({'%', 0, 'X', 0, '%', 0, 0, 0})},
      {REGTYPE_SZ, "𐐀", bytes({0x01, 0xd8, 0x00, 0xdc, 0, 0})},
      {REGTYPE_MULTI_SZ, {"a", "b"}, bytes({'a', 0, 0, 0, 'b', 0, 0, 0, 0, 0})},
      {REGTYPE_MULTI_SZ, Json::array(), bytes({0, 0})},
      {REGTYPE_DWORD, 0x01020304, bytes({4, 3, 2, 1})},
      {REGTYPE_QWORD, 0x0102030405060708ull, bytes({8, 7, 6, 5, 4, 3, 2, 1})},
      {REGTYPE_BINARY, nullptr, ""},
      {REGTYPE_BINARY, Json::binary({0, 255}), bytes({0, 255})},
      {5, nullptr, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(encode_registry_data(c.type, c.data), c.encoded) << c.data.dump();
    const auto d = decode_registry_data(c.type, c.encoded);
    EXPECT_EQ(d.data, c.data);
    EXPECT_TRUE(d.exact);
  }
}

TEST(RegistryData, DecodingToleratesWhatOtherProgramsStore) {
  // Text stops at its first NUL and needs none at the end; an odd last byte is dropped.
  EXPECT_EQ(decode_registry_data(REGTYPE_SZ, bytes({'a', 0, 0, 0, 'b', 0})).data, "a");
  // The pair 'a',0 gives "a"; the lone 'b' cannot form a UTF-16 unit and is dropped, and no
  // closing NUL is needed.
  EXPECT_EQ(decode_registry_data(REGTYPE_SZ, bytes({'a', 0, 'b'})).data, "a");
  EXPECT_EQ(decode_registry_data(REGTYPE_SZ, "").data, "");
  // A list ends at its first empty string.
  EXPECT_EQ(decode_registry_data(REGTYPE_MULTI_SZ, bytes({'a', 0, 0, 0, 0, 0, 'b', 0})).data,
            Json::array({"a"}));
  EXPECT_EQ(decode_registry_data(REGTYPE_MULTI_SZ, bytes({'a', 0})).data, Json::array({"a"}));
  // Short numbers are read as far as they go.
  EXPECT_EQ(decode_registry_data(REGTYPE_DWORD, bytes({1})).data, 1);
  EXPECT_EQ(decode_registry_data(REGTYPE_QWORD, "").data, 0);
  // A lone surrogate cannot be UTF-8: repaired, and marked so it is never written back.
  const auto lone = decode_registry_data(REGTYPE_SZ, bytes({0x00, 0xd8, 'a', 0}));
  // The unpaired unit 0xD800 becomes U+FFFD, written here as its three UTF-8 bytes, and the 'a'
  // after it survives.
  EXPECT_EQ(lone.data,
            "\xef\xbf\xbd"
            "a");
  EXPECT_FALSE(lone.exact);
}

// Each type is paired with data of the wrong shape or range, and encoding must throw
// InvalidValueFailure: a DWORD must be an unsigned integer below 2^32, so -1, 4294967296, a text
// and 1.5 all fail, and binary data must be Json binary rather than hex text.
TEST(RegistryData, DataThatDoesNotSuitItsTypeIsRefused) {
  const std::pair<uint32_t, Json> cases[] = {
      {REGTYPE_SZ, 5},
      {REGTYPE_SZ, nullptr},
      {REGTYPE_EXPAND_SZ, {"a"}},
      {REGTYPE_MULTI_SZ, "a"},
      {REGTYPE_MULTI_SZ, {"a", 1}},
      {REGTYPE_DWORD, -1},
      {REGTYPE_DWORD, 4294967296ull},
      {REGTYPE_DWORD, "1"},
      {REGTYPE_DWORD, 1.5},
      {REGTYPE_QWORD, nullptr},
      {REGTYPE_BINARY, "00"},
      {REGTYPE_NONE, 0},
  };
  for (const auto& [type, data] : cases)
    EXPECT_THROW(encode_registry_data(type, data), InvalidValueFailure) << type << data.dump();
}

// Each test gets a fresh ScratchEnv and an empty MemoryRegistry; open() reaches the RUN subkey of
// a hive with the given access flags.
class MemoryRegistryTest : public ::testing::Test {
 protected:
  ScratchEnv env;
  MemoryRegistry reg;
  std::unique_ptr<RegistryKey> open(RegistryHive hive, uint32_t access) {
    return reg.open(hive, RUN, access);
  }
};

// Under HKLM the 32-bit and 64-bit views are separate keys, so one name holds two values; under
// HKCU both views share the key, so a value set through one is read through the other.
TEST_F(MemoryRegistryTest, ViewsBehaveAsOnSixtyFourBitWindows) {
  open(RegistryHive::local_machine, REGKEY_SET_VALUE | REGKEY_WOW64_32KEY)->set("v", 1, "32");
  open(RegistryHive::local_machine, REGKEY_SET_VALUE | REGKEY_WOW64_64KEY)->set("v", 1, "64");
  EXPECT_EQ(open(RegistryHive::local_machine, REGKEY_READ | REGKEY_WOW64_32KEY)->query("v").data,
            "32");
  EXPECT_EQ(open(RegistryHive::local_machine, REGKEY_READ | REGKEY_WOW64_64KEY)->query("v").data,
            "64");
  open(RegistryHive::current_user, REGKEY_SET_VALUE | REGKEY_WOW64_32KEY)->set("u", 1, "x");
  EXPECT_EQ(open(RegistryHive::current_user, REGKEY_READ | REGKEY_WOW64_64KEY)->query("u").data,
            "x");
}

// Names match regardless of case, Polish letters included, so setting "ŻÓŁW" replaces the data of
// "Żółw" while the stored name and position stay as first set. value_at counts from 0 in insertion
// order, and removing "BETA" deletes "Beta" and shifts the rest down.
TEST_F(MemoryRegistryTest, NamesIgnoreCaseAndValuesKeepTheirOrder) {
  auto key = open(RegistryHive::current_user, REGKEY_READ | REGKEY_SET_VALUE);
  key->set("Beta", 1, "b");
  key->set("Żółw", 1, "z");
  key->set("alpha", 1, "a");
  key->set("ŻÓŁW", 1, "z2");
  EXPECT_EQ(key->query("beta").data, "b");
  EXPECT_EQ(key->value_at(1).name, "Żółw");
  EXPECT_EQ(key->value_at(1).data, "z2");
  EXPECT_EQ(key->value_at(2).name, "alpha");
  try {
    key->value_at(3);
    ADD_FAILURE();
  } catch (const RegistryError& e) {
    EXPECT_EQ(e.kind(), RegistryErrorKind::other);
  }
  key->remove("BETA");
  EXPECT_EQ(key->value_at(0).name, "Żółw");
}

TEST_F(MemoryRegistryTest, FailuresHaveTheirKinds) {
  // Returns the kind of the RegistryError that f throws; if f throws nothing, a failure is
  // recorded and other is returned.
  auto kind_of = [](const std::function<void()>& f) {
    try {
      f();
    } catch (const RegistryError& e) {
      return e.kind();
    }
    ADD_FAILURE();
    return RegistryErrorKind::other;
  };
  const auto nf = RegistryErrorKind::not_found, ad = RegistryErrorKind::access_denied;
  EXPECT_EQ(kind_of([&] { reg.open(RegistryHive::current_user, "Software\\Nope", REGKEY_READ); }),
            nf);
  auto reader = open(RegistryHive::current_user, REGKEY_READ);
  EXPECT_EQ(kind_of([&] { reader->query("nope"); }), nf);
  // A key opened only for reading refuses set, and one opened only for setting refuses query, both
  // as access_denied.
  EXPECT_EQ(kind_of([&] { reader->set("x", 1, "x"); }), ad);
  auto writer = open(RegistryHive::current_user, REGKEY_SET_VALUE);
  EXPECT_EQ(kind_of([&] { writer->query("x"); }), ad);
  EXPECT_EQ(kind_of([&] { writer->remove("nope"); }), nf);
  // Without administrator rights HKLM can still be read but not opened for setting, while HKCU
  // stays writable.
  reg.set_administrator(false);
  EXPECT_EQ(kind_of([&] { open(RegistryHive::local_machine, REGKEY_SET_VALUE); }), ad);
  EXPECT_NO_THROW(open(RegistryHive::local_machine, REGKEY_READ));
  EXPECT_NO_THROW(open(RegistryHive::current_user, REGKEY_SET_VALUE)->set("x", 1, "x"));
  reg.remove_key("HKCU\\" + RUN);
  EXPECT_EQ(kind_of([&] { writer->set("y", 1, "y"); }), nf);  // a key removed while open
}

// The seed gives binary data as hex text and an empty binary value as null. A second
// MemoryRegistry reading the same file must see the removal and the addition, and since the file
// says no administrator, HKLM cannot be opened for setting; RUN_ONCE is absent because only the
// listed keys exist.
TEST(MemoryRegistryFile, LoadsSeedsAndWritesEveryChangeBack) {
  ScratchEnv env;
  const std::string file = env.dir("reg") + "/registry.json";
  StartupScratch::write(file, R"({"administrator": false, "keys": {
    "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run": [
      {"name": "Notes", "type": 1, "data": "notes.exe"},
      {"name": "Raw", "type": 3, "data": "0aff"},
      {"name": "Empty", "type": 3, "data": null}],
    "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Run": []}})");
  {
    MemoryRegistry reg(file);
    auto key = reg.open(RegistryHive::current_user, RUN, REGKEY_READ | REGKEY_SET_VALUE);
    EXPECT_EQ(key->query("Raw").data, Json::binary({0x0a, 0xff}));
    EXPECT_EQ(key->query("Empty").data, nullptr);
    key->remove("Notes");
    key->set("Multi", 7, {"a", "b"});
    EXPECT_THROW(reg.open(RegistryHive::local_machine, RUN, REGKEY_SET_VALUE), RegistryError);
    EXPECT_THROW(reg.open(RegistryHive::local_machine, RUN_ONCE, REGKEY_READ), RegistryError);
  }
  MemoryRegistry again(file);
  const Json doc = again.document();
  EXPECT_EQ(doc["administrator"], false);
  EXPECT_EQ(doc["keys"]["HKCU\\" + RUN], Json::parse(R"([{"name": "Raw", "type": 3, "data": "0aff"},
              {"name": "Empty", "type": 3, "data": null},
              {"name": "Multi", "type": 7, "data": ["a", "b"]}])"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(env.dir("reg")),
                          std::filesystem::directory_iterator()),
            1);  // no temporary file left behind
}

// A missing file still yields the run keys, and reading alone does not create the file. Each
// unusable text, from broken JSON and a non-object top level to data unfit for its type and hex
// text with a non-hex digit, makes open throw RegistryError.
TEST(MemoryRegistryFile, AMissingFileStartsWithTheRunKeysAndAnUnusableOneFailsEveryCall) {
  ScratchEnv env;
  const std::string file = env.dir("reg") + "/registry.json";
  {
    MemoryRegistry reg(file);
    EXPECT_NO_THROW(reg.open(RegistryHive::local_machine, RUN, REGKEY_READ | REGKEY_WOW64_32KEY));
    EXPECT_FALSE(StartupScratch::exists(file));
  }
  for (const char* bad :
       {"{", "[]", R"({"keys": {"HKCU\\x": [{"name": "a", "type": 4, "data": "x"}]}})",
        R"({"keys": {"HKCU\\x": [{"name": "a", "type": 3, "data": "0g"}]}})"}) {
    StartupScratch::write(file, bad);
    MemoryRegistry reg(file);
    EXPECT_THROW(reg.open(RegistryHive::current_user, RUN, REGKEY_READ), RegistryError) << bad;
  }
}

}  // namespace
}  // namespace velmo

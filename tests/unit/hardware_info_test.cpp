/*
 * Tests SystemInfo::get_hardware_info and its helpers with fake readings and a fake process
 * runner. An instance built with the flag true starts PowerShell with the inventory script and
 * merges the returned JSON into a fallback record made from the readings. With false, only the
 * fallback is built and no process starts. The first returned record is stored and handed back
 * without new readings or a second process, while a call that throws stores nothing. Further tests
 * fix the merge rules, the shaping of the memory, GPU and disk lists, the memory type names, and
 * _run_powershell_json's parsing and time-outs.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/inventory_script.h"
#include "core/system_info.h"
#include "tests/fakes/fake_process_runner.h"
#include "tests/fakes/fake_system_readings.h"
#include "tests/fakes/scratch_env.h"

namespace velmo {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// The key order every record is expected to have; the fallback, the merged result and the script's
// output assignments all follow it.
const std::vector<std::string> RECORD_KEYS = {"computer",
                                              "manufacturer",
                                              "model",
                                              "system_type",
                                              "os_caption",
                                              "os_version",
                                              "os_build",
                                              "os_arch",
                                              "cpu_name",
                                              "cpu_max_mhz",
                                              "cpu_socket",
                                              "cpu_cores",
                                              "cpu_threads",
                                              "motherboard_manufacturer",
                                              "motherboard_product",
                                              "motherboard_version",
                                              "bios_manufacturer",
                                              "bios_version",
                                              "bios_date",
                                              "memory",
                                              "gpus",
                                              "physical_disks"};

// Lists keys in the object's own iteration order, so tests can check member order as well as
// content.
std::vector<std::string> keys_of(const Json& object) {
  std::vector<std::string> keys;
  for (const auto& [k, v] : object.items()) keys.push_back(k);
  return keys;
}

// The fallback record the default fake readings give.
Json expected_fallback() {
  // Values come from the default fake readings: host name, OS text, processor and core counts.
  // Fields the readings do not supply are empty text, 0 or empty lists.
  return Json::parse(R"({"computer":"HOST","manufacturer":"","model":"","system_type":"x86_64",
    "os_caption":"Linux 6.1","os_version":"#1 SMP","os_build":"","os_arch":"x86_64",
    "cpu_name":"Test CPU","cpu_max_mhz":0,"cpu_socket":"","cpu_cores":4,"cpu_threads":8,
    "motherboard_manufacturer":"","motherboard_product":"","motherboard_version":"",
    "bios_manufacturer":"","bios_version":"","bios_date":"","memory":[],"gpus":[],
    "physical_disks":[]})");
}

class HardwareInfoTest : public ::testing::Test {
 protected:
  ScratchEnv env_;
  FakeSystemReadings readings_;
  FakeProcessRunner runner_;
  CpuLoadMeter meter_;
  // Both instances share the same readings, runner and load meter and differ only in the flag, so
  // one fixture covers both paths.
  SystemInfo windows_{readings_, runner_, true, meter_};
  SystemInfo other_{readings_, runner_, false, meter_};

  // Sets what the fake PowerShell run returns for every later query through runner_.
  void query_writes(const std::string& out, std::int64_t exit_code = 0) {
    runner_.result.out = out;
    runner_.result.exit_code = exit_code;
  }
};

TEST_F(HardwareInfoTest, ElsewhereTheFallbackIsTheRecordAndNothingIsStarted) {
  const Json first = other_.get_hardware_info();
  EXPECT_EQ(first, expected_fallback());
  EXPECT_EQ(keys_of(first), RECORD_KEYS);
  // The fallback is read in this order. machine_type appears twice, matching the two fields
  // system_type and os_arch, which both hold x86_64.
  EXPECT_THAT(readings_.calls,
              ElementsAre("host_name", "machine_type", "os_name", "os_release", "os_version",
                          "machine_type", "processor_text", "physical_cores", "logical_cores"));
  readings_.calls.clear();
  EXPECT_EQ(other_.get_hardware_info(), first);
  EXPECT_TRUE(readings_.calls.empty()) << "the stored record is returned without new readings";
  EXPECT_TRUE(runner_.requests.empty());
}

TEST_F(HardwareInfoTest, ProcessorNameFallsBackToTheEnvironmentThenToAFixedWord) {
  // Empty processor text from the readings sends the name to PROCESSOR_IDENTIFIER, and then to the
  // fixed word when that is unset. A fresh SystemInfo is built each time because a used instance
  // would return its stored record.
  readings_.processor = "";
  ScratchEnv::set("PROCESSOR_IDENTIFIER", "Intel64 Family 6");
  EXPECT_EQ(SystemInfo(readings_, runner_, false, meter_).get_hardware_info()["cpu_name"],
            "Intel64 Family 6");
  ScratchEnv::unset("PROCESSOR_IDENTIFIER");
  EXPECT_EQ(SystemInfo(readings_, runner_, false, meter_).get_hardware_info()["cpu_name"],
            "Procesor");
}

TEST_F(HardwareInfoTest, AFailingFallbackReadingFailsTheCallAndStoresNothing) {
  // A throwing reading propagates runtime_error. The next call reads everything again, showing
  // that the failed call stored nothing.
  readings_.fail_on = "os_version";
  EXPECT_THROW(other_.get_hardware_info(), std::runtime_error);
  readings_.fail_on.clear();
  readings_.calls.clear();
  EXPECT_EQ(other_.get_hardware_info(), expected_fallback());
  EXPECT_FALSE(readings_.calls.empty()) << "computed anew after the failed call";
}

TEST_F(HardwareInfoTest, StartsPowerShellWithTheExactCommandLine) {
  query_writes("{}");
  windows_.get_hardware_info();
  ASSERT_EQ(runner_.requests.size(), 1u);
  const ProcessRequest& r = runner_.requests[0];
  EXPECT_EQ(r.program, "powershell.exe");
  // Everything after -Command is one argument: the output-encoding and progress prefix joined
  // directly to the script text.
  EXPECT_THAT(r.args, ElementsAre("-NoProfile", "-NonInteractive", "-Command",
                                  "[Console]::OutputEncoding=[System.Text.UTF8Encoding]::new();"
                                  "$ProgressPreference='SilentlyContinue';" +
                                      std::string(INVENTORY_SCRIPT)));
  EXPECT_EQ(r.creation_flags, 0x08000000u);
  // Output is captured and the call waits for the process, with a default limit of 8000 ms.
  EXPECT_TRUE(r.capture);
  EXPECT_TRUE(r.wait);
  EXPECT_EQ(r.timeout, std::chrono::milliseconds(8000));
}

TEST_F(HardwareInfoTest, InventoryScriptWritesOneCompactDocument) {
  const std::string script(INVENTORY_SCRIPT);
  for (const char* part :
       {"Get-CimInstance -ClassName Win32_Processor -ErrorAction SilentlyContinue | Select-Object "
        "-First 1",
        "$memory = @(", "$gpus = @(", "$disks = @(", "ToString('yyyy-MM-dd'",
        "ConvertTo-Json -Depth 6 -Compress", "} catch {"}) {
    EXPECT_NE(script.find(part), std::string::npos) << part;
  }
  // The output keys of the document stand in the record's order.
  size_t at = 0;
  // Each key is searched from where the previous one was found, so a key written out of order is
  // not found and the assertion names it. Keys are matched as two-space-indented assignment lines.
  for (const auto& key : RECORD_KEYS) {
    const size_t found = script.find("\n  " + key + " = ", at);
    ASSERT_NE(found, std::string::npos) << key;
    at = found;
  }
}

TEST_F(HardwareInfoTest, EveryQueryFailureGivesTheFallbackAndIsNotTriedAgain) {
  struct Case {
    const char* name;
    std::string out;
    std::int64_t exit_code = 0;
    bool timed_out = false;
    bool start_fails = false;
  } cases[] = {
      {"start failure", "", 0, false, true},
      {"time-out", R"({"computer":"PC"})", 0, true},
      {"exit 1 with valid JSON", R"({"computer":"PC"})", 1},
      {"empty output", ""},
      {"blank output", " \r\n\t "},
      {"invalid JSON", R"({"computer":)"},
      {"array", R"([{"computer":"PC"}])"},
      {"text", R"("PC")"},
      {"number", "42"},
      {"null", "null"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh runner per case, so its request count covers this case alone.
    FakeProcessRunner runner;
    runner.result.out = c.out;
    runner.result.exit_code = c.exit_code;
    runner.result.timed_out = c.timed_out;
    runner.start_fails = c.start_fails;
    SystemInfo info(readings_, runner, true, meter_);
    const Json record = info.get_hardware_info();
    EXPECT_EQ(record, expected_fallback());
    EXPECT_EQ(keys_of(record), RECORD_KEYS);
    EXPECT_EQ(info.get_hardware_info(), record);
    // The second call reuses the stored fallback, so the runner saw only the first request.
    EXPECT_EQ(runner.requests.size(), 1u) << "no second attempt after a fallback";
  }
}

TEST_F(HardwareInfoTest, MergeKeepsQueryValuesAndFillsOnlyMissingNullAndEmptyOnes) {
  // Missing or null fields take the fallback value. Empty text also does, which gives the host
  // name for computer but stays empty for model because the fallback is empty there. Blanks, 0,
  // false and an empty object are kept as values. The unknown key extra is kept and placed after
  // the record keys.
  query_writes(R"({"computer":"","manufacturer":"Dell Inc.","model":"","system_type":null,
    "os_caption":"Microsoft Windows 11 Pro","os_build":"   ","cpu_max_mhz":0,"cpu_cores":0,
    "cpu_threads":false,"cpu_socket":{},"bios_date":"2023-05-01","extra":[1],
    "memory":{"manufacturer":"Kingston","memory_type":26},"gpus":null,"physical_disks":{}})");
  const Json r = windows_.get_hardware_info();
  EXPECT_EQ(r["computer"], "HOST");           // empty text: the host name
  EXPECT_EQ(r["manufacturer"], "Dell Inc.");  // a value stays
  EXPECT_EQ(r["model"], "");                  // empty text: the fallback's empty text
  EXPECT_EQ(r["system_type"], "x86_64");      // null: the fallback
  EXPECT_EQ(r["os_version"], "#1 SMP");       // missing: the fallback
  EXPECT_EQ(r["os_build"], "   ");            // blanks are a value
  EXPECT_EQ(r["cpu_max_mhz"], 0);
  EXPECT_EQ(r["cpu_cores"], 0) << "0 stays although the machine has cores";
  EXPECT_EQ(r["cpu_threads"], false);
  EXPECT_EQ(r["cpu_socket"], Json::object());  // an empty object is a value
  EXPECT_EQ(r["bios_date"], "2023-05-01");
  // A single memory object is wrapped in a one-element list and gains type DDR4 from memory_type
  // 26.
  EXPECT_EQ(r["memory"], Json::parse(R"([{"manufacturer":"Kingston","memory_type":26,
    "type":"DDR4"}])"));
  // Null gpus and an empty physical_disks object both become empty lists, unlike the non-empty
  // memory object above.
  EXPECT_EQ(r["gpus"], Json::array());
  EXPECT_EQ(r["physical_disks"], Json::array());
  EXPECT_EQ(r["extra"], Json::array({1}));
  std::vector<std::string> keys = RECORD_KEYS;
  keys.push_back("extra");
  EXPECT_EQ(keys_of(r), keys) << "the record's own order, then what else the query wrote";
}

TEST_F(HardwareInfoTest, ListsAreShapedAndMemoryModulesGetTheirTypeName) {
  // The memory list mixes full and partial modules, a bare number, and a memory_type given as
  // text.
  query_writes(R"({
    "memory":[{"manufacturer":"A","part_number":"X","capacity":17179869184,"speed":3200,
               "bank":"BANK 0","memory_type":34},
              {"manufacturer":"B"}, 7, {"memory_type":"24"}],
    "gpus":[{"name":"GPU","driver_version":"31.0","video_processor":"VP"}, "junk"],
    "physical_disks":[{"model":"SSD","size":1000204886016,"interface":"SCSI","media_type":"Fixed"}]})");
  const Json r = windows_.get_hardware_info();
  ASSERT_EQ(r["memory"].size(), 3u) << "elements that are not objects are dropped";
  EXPECT_THAT(keys_of(r["memory"][0]), ElementsAre("manufacturer", "part_number", "capacity",
                                                   "speed", "bank", "memory_type", "type"));
  // 17179869184 exceeds 32 bits and is read back as int64, showing the capacity survives without
  // narrowing.
  EXPECT_EQ(r["memory"][0]["capacity"].get<std::int64_t>(), 17179869184);
  // Code 34 names DDR5, and type is appended after the module's original keys.
  EXPECT_EQ(r["memory"][0]["type"], "DDR5");
  EXPECT_EQ(r["memory"][0]["memory_type"], 34) << "the code stays beside its name";
  EXPECT_EQ(r["memory"][1]["type"], "RAM") << "no memory_type";
  // The text "24" is read as code 24, giving DDR3; the bare 7 before it was dropped, so this is
  // index 2.
  EXPECT_EQ(r["memory"][2]["type"], "DDR3");
  EXPECT_EQ(r["gpus"], Json::parse(R"([{"name":"GPU","driver_version":"31.0",
    "video_processor":"VP"}])"));
  EXPECT_THAT(keys_of(r["physical_disks"][0]),
              ElementsAre("model", "size", "interface", "media_type"));
  EXPECT_EQ(r["physical_disks"][0]["size"].get<std::int64_t>(), 1000204886016);
  // Only memory modules gain a type field; GPU entries keep their own keys.
  EXPECT_FALSE(r["gpus"][0].contains("type"));
}

TEST_F(HardwareInfoTest, EmptyishListValuesBecomeEmptyLists) {
  // None of these values is a non-empty list or object, and each gives an empty list for all three
  // fields.
  for (const char* value : {"null", "false", "0", "\"\"", "[]", "{}", "\"text\"", "5"}) {
    SCOPED_TRACE(value);
    FakeProcessRunner runner;
    runner.result.out = std::string(R"({"memory":)") + value + R"(,"gpus":)" + value +
                        R"(,"physical_disks":)" + value + "}";
    const Json r = SystemInfo(readings_, runner, true, meter_).get_hardware_info();
    EXPECT_EQ(r["memory"], Json::array());
    EXPECT_EQ(r["gpus"], Json::array());
    EXPECT_EQ(r["physical_disks"], Json::array());
  }
}

TEST(RamType, NamesTheSmbiosCodes) {
  // Listed codes map to names; anything else gives RAM. Numbers are truncated, so 26.9 gives DDR4,
  // while -26 gives RAM. Text may have surrounding blanks or a leading +, but "26.0" and "26a"
  // fail. Null, arrays, objects, booleans, out-of-range text and 1e300 all give RAM.
  const std::pair<const char*, const char*> cases[] = {
      {"20", "DDR"},        {"21", "DDR2"},
      {"24", "DDR3"},       {"26", "DDR4"},
      {"30", "LPDDR4"},     {"34", "DDR5"},
      {"35", "LPDDR5"},     {"0", "RAM"},
      {"27", "RAM"},        {"26.9", "DDR4"},
      {"-26", "RAM"},       {"\"26\"", "DDR4"},
      {"\" 34 \"", "DDR5"}, {"\"+26\"", "DDR4"},
      {"\"26.0\"", "RAM"},  {"\"26a\"", "RAM"},
      {"\"\"", "RAM"},      {"null", "RAM"},
      {"[26]", "RAM"},      {"{\"a\":26}", "RAM"},
      {"true", "RAM"},      {"\"99999999999999999999999\"", "RAM"},
      {"1e300", "RAM"},
  };
  for (const auto& [code, name] : cases) {
    // _ram_type is static and is called on parsed JSON values without an instance.
    EXPECT_EQ(SystemInfo::_ram_type(Json::parse(code)), name) << code;
  }
}

TEST_F(HardwareInfoTest, RunPowerShellJsonReturnsAnyParsedValue) {
  // Any parsed value is returned, not only objects. A byte-order mark alone gives an empty object,
  // leading and trailing blanks are ignored, and an invalid byte is replaced before parsing.
  const std::pair<std::string, Json> cases[] = {
      {"\xEF\xBB\xBF", Json::object()},  // a byte-order mark alone is no document
      {"  [1,2]\r\n", Json::array({1, 2})},
      {"\"x\"\r\n", "x"},
      {"12", 12},
      {"true", true},
      {"null", nullptr},
      {"{\"a\":\"\xC5\x82\xFF\"}", Json::parse("{\"a\":\"\xC5\x82\xEF\xBF\xBD\"}")},
  };
  for (const auto& [out, value] : cases) {
    query_writes(out);
    EXPECT_EQ(windows_._run_powershell_json("Write-Output 1"), value) << out;
  }
  // The command is wrapped with POWERSHELL_PREFIX; without a second argument the limit is 8000 ms.
  EXPECT_EQ(runner_.requests.back().args.back(), std::string(POWERSHELL_PREFIX) + "Write-Output 1");
  EXPECT_EQ(runner_.requests.back().timeout, std::chrono::milliseconds(8000));
  // A second argument of 3 sets the time limit to 3000 ms.
  windows_._run_powershell_json("x", 3);
  EXPECT_EQ(runner_.requests.back().timeout, std::chrono::milliseconds(3000));
}

TEST_F(HardwareInfoTest, RunPowerShellJsonStartsNothingElsewhere) {
  query_writes("[1]");
  // With the flag false, the call returns an empty object and starts nothing, even though the fake
  // would have answered [1].
  EXPECT_EQ(other_._run_powershell_json("x"), Json::object());
  EXPECT_TRUE(runner_.requests.empty());
}

}  // namespace
}  // namespace velmo

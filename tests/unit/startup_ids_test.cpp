// Item ids: how they are built and taken apart, and which ids switching accepts at all.
#include <gtest/gtest.h>

#include "tests/fakes/startup_scratch.h"

namespace velmo {
namespace {

// Message every unrecognised id must produce; tests compare against it to tell an unknown id apart
// from other invalid-value failures.
const std::string UNKNOWN = "Nieznany element autostartu.";

// The view is written in decimal before the subkey, and the name goes last without escaping. So an
// empty name leaves a trailing bar, and a name such as "A|B" simply adds bars.
TEST(StartupIds, RegistryIdsAreBuiltFieldByField) {
  EXPECT_EQ(StartupService::_reg_item_id("HKCU", RUN, "Notes", 256),
            "reg|HKCU|256|Software\\Microsoft\\Windows\\CurrentVersion\\Run|Notes");
  EXPECT_EQ(StartupService::_reg_item_id("HKCU", RUN, "", 256),
            "reg|HKCU|256|Software\\Microsoft\\Windows\\CurrentVersion\\Run|");
  EXPECT_EQ(StartupService::_reg_item_id("HKLM32", RUN, "A|B", 512),
            "reg|HKLM32|512|Software\\Microsoft\\Windows\\CurrentVersion\\Run|A|B");
}

// Because the name is the last field, parsing splits on the first four bars only and gives the
// rest, bars included, to the name. In the third case "reg|x|1|y|||" yields scope "x", view 1,
// subkey "y" and name "||".
TEST(StartupIds, TakingApartKeepsBarsInTheNameAndTheEmptyDefaultName) {
  struct Case {
    std::string id, scope, subkey, name;
    long long view;
  } cases[] = {
      {"reg|HKCU|256|" + RUN + "|", "HKCU", RUN, "", 256},
      {"reg|HKLM32|512|" + RUN + "|A|B", "HKLM32", RUN, "A|B", 512},
      {"reg|x|1|y|||", "x", "y", "||", 1},
  };
  for (const auto& c : cases) {
    const auto p = StartupService::_parse_reg_id(c.id);
    // ASSERT rather than EXPECT, so a failed parse stops before the empty result is dereferenced.
    ASSERT_TRUE(p) << c.id;
    EXPECT_EQ(p->scope, c.scope);
    EXPECT_EQ(p->view, c.view);
    EXPECT_EQ(p->subkey, c.subkey);
    EXPECT_EQ(p->name, c.name);
  }
}

// These shapes return an empty result rather than throwing: fewer than five fields, a first field
// that is not exactly lower-case "reg", an empty string, or "reg" not at the start.
TEST(StartupIds, OtherShapesAreNotRegistryIds) {
  for (const std::string& id :
       std::vector<std::string>{"reg|HKCU|256|Software", "REG|HKCU|256|" + RUN + "|x", "",
                                "file|reg|HKCU|256|a|b", "Reg|a|1|b|c", "reg"})
    EXPECT_FALSE(StartupService::_parse_reg_id(id)) << id;
}

// A well-shaped id whose view is not plain decimal (hex, a space inside, a decimal point, empty)
// throws instead of returning empty, and its message is not the unknown-item one.
TEST(StartupIds, ANonDecimalViewIsAnInvalidValueOfItsOwn) {
  for (const std::string view : {"abc", "", "0x100", "25 6", "256.0"}) {
    try {
      StartupService::_parse_reg_id("reg|HKCU|" + view + "|" + RUN + "|x");
      // Reached only if parsing returned without throwing.
      ADD_FAILURE() << view;
    } catch (const InvalidValueFailure& e) {
      EXPECT_NE(e.what(), UNKNOWN) << view;
    }
  }
}

// Members initialise in declaration order, so the service is built from the scratch environment
// after it exists.
class StartupIdSwitching : public ::testing::Test {
 protected:
  StartupScratch s;
  std::unique_ptr<StartupService> svc = s.service();

  // The failure message of a switch in both directions; both must fail alike.
  std::string refused(const Json& id) {
    // Indexed by the switch direction: slot 0 holds the message for off, slot 1 for on.
    std::string messages[2];
    for (bool on : {false, true}) {
      try {
        svc->set_enabled(id, on);
        // A switch that does not throw ends the check at once with a marker string that differs
        // from every failure message.
        return "accepted";
      } catch (const InvalidValueFailure& e) {
        messages[on] = e.what();
      }
    }
    EXPECT_EQ(messages[0], messages[1]);
    return messages[0];
  }
};

// The decoys are what a refused id might otherwise reach: a value x under a non-Run key, an HKCU
// Run value x, x.lnk in the Startup folder and another x.lnk elsewhere. After every refusal all of
// them must remain, and no backup file may exist.
TEST_F(StartupIdSwitching, IdsTheListingCannotProduceAreUnknownAndTouchNothing) {
  s.registry.add_key("HKCU\\Software\\Evil");
  s.put(RegistryHive::current_user, "Software\\Evil", 256, "x", REGTYPE_SZ, "keep");
  s.put_hkcu("x", REGTYPE_SZ, "keep");
  const std::string folder = s.user_startup();
  StartupScratch::touch(StartupScratch::in(folder, "x.lnk"));
  const std::string elsewhere = s.env.dir("elsewhere");
  StartupScratch::touch(StartupScratch::in(elsewhere, "x.lnk"));
  // Non-string JSON (a number, null, an array holding a valid id) must be refused the same way as
  // malformed strings.
  const Json ids[] = {
      "reg|HKCU|256|Software",                           // four fields
      "REG|HKCU|256|" + RUN + "|x",                      // first field in capitals
      "",                                                // empty
      "reg|HKCU|256|Software\\Evil|x",                   // not a Run location
      "reg|HKLM32|256|" + RUN + "|x",                    // scope and view of different rows
      "reg|HKXX|256|" + RUN + "|x",                      // no such scope
      "reg|HKCU|256|" + RUN + "Extra|x",                 // sub-key must match exactly
      "reg|HKCU|512|" + RUN_ONCE + "|x",                 // RunOnce is read through the 64-bit view
      "file|" + StartupScratch::in(elsewhere, "x.lnk"),  // not a Startup folder
      "file|" + StartupScratch::in(folder, ""),          // no name
      "file|" + StartupScratch::in(folder, ".."),
      "file|" + StartupScratch::in(folder, "."),
      "file|" + StartupScratch::in(StartupScratch::in(folder, ".."), "x.lnk"),
      "file|" + StartupScratch::in(StartupScratch::in(folder, "sub"), "x.lnk"),
      "file|x.lnk",
      "file|",
      Json(42),
      Json(),
      Json::array({"reg|HKCU|256|" + RUN + "|x"}),
  };
  for (const auto& id : ids) EXPECT_EQ(refused(id), UNKNOWN) << id.dump();
  EXPECT_EQ(s.get(RegistryHive::current_user, "Software\\Evil", 256, "x")->data, "keep");
  EXPECT_EQ(s.get_hkcu("x")->data, "keep");
  EXPECT_TRUE(StartupScratch::exists(StartupScratch::in(elsewhere, "x.lnk")));
  EXPECT_TRUE(StartupScratch::exists(StartupScratch::in(folder, "x.lnk")));
  // Nothing was switched, so the backup file must not even have been created.
  EXPECT_FALSE(StartupScratch::exists(s.backup_path()));
}

// Through switching too, a non-decimal view keeps its own message instead of the unknown-item one.
TEST_F(StartupIdSwitching, ANonNumericViewFailsWithItsOwnMessage) {
  const std::string m = refused("reg|HKCU|abc|" + RUN + "|x");
  EXPECT_NE(m, UNKNOWN);
  EXPECT_NE(m, "accepted");
}

// service(true) makes the service act as on Windows. There a name after the folder that has a
// colon or either slash is refused, whether or not anything exists at that path.
TEST(StartupIdsWindows, ColonsAndEitherSlashAreRefusedInWindowsNames) {
  StartupScratch s;
  const auto svc = s.service(true);
  const std::string folder = svc->_startup_folders()[0].path;
  for (const std::string name : {"a.lnk:stream", "sub/x.lnk", "sub\\x.lnk"}) {
    EXPECT_THROW(svc->set_enabled("file|" + folder + "\\" + name, false), InvalidValueFailure)
        << name;
  }
}

}  // namespace
}  // namespace velmo

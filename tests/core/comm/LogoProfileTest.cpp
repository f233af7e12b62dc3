/*
 * Checks which projects the LOGO! profile accepts. LogoProfile::check() goes through a project
 * built with LogoProject and returns two lists: errors for blocks the device cannot run, and
 * warnings for wired signals its base module does not have. The tests compare whole lists, so the
 * order and the Czech wording count too. The rule for a single block and the test of the profile
 * name are also tried without a project.
 */
#include "comm/LogoProfile.h"

#include "LogoProjectFixture.h"
#include "catalog/BlockDef.h"
#include "catalog/PlcProfiles.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using testing_support::LogoProject;

TEST(LogoProfileTest, UnsupportedBlocksAreErrors) {
    LogoProject fixture;
    fixture.add("Logger", "Zapis");
    fixture.add("Servo", "Motor");
    // A Logger again, but on a macro's inner page: the expected list names only the two blocks on
    // the normal page.
    fixture.add("Logger", "Uvnitr", "*makro");
    QvnModule io = fixture.add("Macro IO", "Rozhrani", "List 1");
    // The value comes first and the attribute's name second.
    io.node->setAttribute("1", "KIND");
    fixture.add("And", "A");
    const LogoProfile::CheckResult result = LogoProfile::check(fixture.project);
    EXPECT_EQ(result.errors,
              (std::vector<std::string>{
                  "Blok Zapis [Logger] potřebuje hardware, který LOGO! nemá – v projektu LOGO! "
                  "ho nahraď jiným blokem",
                  "Blok Motor [Servo] potřebuje hardware, který LOGO! nemá – v projektu LOGO! "
                  "ho nahraď jiným blokem"}));
    EXPECT_TRUE(result.warnings.empty());
}

TEST(LogoProfileTest, SignalsBeyondTheBaseModuleAreWarnings) {
    LogoProject fixture;
    const QvnModule gate = fixture.add("And", "A");
    const QvnModule outputs = fixture.add("8xDO", "Vystupy");
    const QvnModule analog = fixture.add("8xAI", "Analog");
    // Both sides of the limit are wired: DO4 is Q5 and is warned about, while DO3 is Q4, the last
    // one on the base module. In the same way AI5 is reported and AI2 is not.
    fixture.wire(gate, 0, outputs, fixture.pin(outputs, "DO4", false));
    fixture.wire(gate, 0, outputs, fixture.pin(outputs, "DO3", false));
    fixture.wire(analog, fixture.pin(analog, "AI5", true), gate, 0);
    fixture.wire(analog, fixture.pin(analog, "AI2", true), gate, 1);
    const LogoProfile::CheckResult result = LogoProfile::check(fixture.project);
    EXPECT_TRUE(result.errors.empty());
    EXPECT_EQ(result.warnings,
              (std::vector<std::string>{
                  "Vystupy.DO4 = Q5: LOGO! 12/24RCE má jen Q1–Q4, další výstupy potřebují "
                  "rozšiřující modul",
                  "Analog.AI5: LOGO! 12/24RCE má jen AI1–AI4 (svorky I7, I8, I1, I2)"}));
}

TEST(LogoProfileTest, ProfileNamesAndBlockRules) {
    EXPECT_TRUE(LogoProfile::isLogo("Siemens LOGO! 8"));
    EXPECT_TRUE(LogoProfile::isLogo("LOGO!"));
    // The name has to match exactly; one trailing space is enough to refuse it.
    EXPECT_FALSE(LogoProfile::isLogo("Siemens LOGO! 8 "));
    EXPECT_FALSE(LogoProfile::isLogo("Braxo-P"));
    EXPECT_EQ(LogoProfile::unsupportedBlockTypes().size(), 19u);

    // Category and type are judged separately, and either can refuse: "And" fails once its
    // category is Communication, and "Segment" fails even in the accepted category Bool.
    BlockDef def;
    def.type = "And";
    def.category = "Bool";
    EXPECT_TRUE(LogoProfile::isSupported(def));
    def.category = "Communication";
    EXPECT_FALSE(LogoProfile::isSupported(def));
    def.category = "Tarvik/Senzory";
    EXPECT_FALSE(LogoProfile::isSupported(def));
    def.category = "Bool";
    def.type = "Segment";
    EXPECT_FALSE(LogoProfile::isSupported(def));
}

} // namespace
} // namespace tarvik

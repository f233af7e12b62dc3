/*
 * Builds small projects by hand and checks what ProjectFacts reports about them: which output
 * drives a pin, what a fixed value reads as, and how outputs, sources and threads are worded. Each
 * test fills a CheckFixture with blocks, wires and pin values, calls factsOf once the project is
 * complete, then looks blocks up by ID and queries them. The expected wording is Czech and
 * compared literally, so a change to a display text has to be repeated here.
 */
#include "checking/ProjectFacts.h"

#include "CheckFixture.h"
#include "catalog/BlockCatalog.h"
#include "catalog/BoardPinout.h"
#include "catalog/PlcProfiles.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tarvik {
namespace {

using testing::CheckFixture;

// Only the thread test passes profiles of its own; the other calls fall back to the shared ones.
ProjectFacts factsOf(CheckFixture& fixture, const PlcProfiles& profiles = PlcProfiles::shared()) {
    return ProjectFacts(fixture.project, BlockCatalog::shared(), profiles);
}

TEST(ProjectFactsTest, WiresAreIndexedAsTheProjectStoresThem) {
    CheckFixture f;
    f.add("And", 5, "A");
    f.add("Or", 5, "B"); // the same ID: the first block keeps it
    f.add("Or", 2, "D");
    f.add("And", 3, "C");
    f.add("SystemCmd", 4, "S");
    // The arguments run from source to target: block 5, output 0, into block 3, pin 1.
    f.wire(5, 0, 3, 1);
    f.wire(2, 0, 3, 1);  // a later wire into the same pin drives it
    f.wire(99, 0, 3, 2); // from a deleted block
    // Pin 2 has both a dangling wire and a stored value, so the checks below can tell that the
    // value wins.
    f.value(3, 2, "1");
    f.wire(2, 0, 4, 0, true); // into parameter 0 only
    const ProjectFacts facts = factsOf(f);
    const QvnModule c = *facts.module(3);

    EXPECT_EQ(facts.module(5)->name(), "A");
    EXPECT_FALSE(facts.module(99));

    const auto driver = facts.source(c, 1, false);
    ASSERT_TRUE(driver);
    EXPECT_EQ(driver->module.name(), "D");
    // Looking forward from an output lists both wires into pin 1 of C, although looking back from
    // that pin yields only D, the later one. The two directions are therefore not mirror images
    // when a pin is wired twice.
    for (const std::int64_t from : {5, 2}) {
        const auto targets = facts.consumers(*facts.module(from), 0);
        ASSERT_FALSE(targets.empty()) << from;
        EXPECT_EQ(targets.front().module.name(), "C") << from;
        EXPECT_EQ(targets.front().index, 1) << from;
        EXPECT_FALSE(targets.front().isParam) << from;
    }

    EXPECT_FALSE(facts.source(c, 2, false)) << "a wire from a deleted block is no wire";
    EXPECT_EQ(facts.constantValue(c, 2, false), 1.0);
    EXPECT_EQ(facts.sourceText(c, 2, false), "1");

    const QvnModule s = *facts.module(4);
    EXPECT_TRUE(facts.source(s, 0, true));
    EXPECT_FALSE(facts.source(s, 0, false)) << "an input is not the parameter of its index";
    // Block 2 feeds input 1 of C and parameter 0 of S, so inputs and parameters both count as
    // consumers.
    EXPECT_EQ(facts.consumers(*facts.module(2), 0).size(), 2u);
    EXPECT_TRUE(facts.consumers(*facts.module(2), 1).empty());
}

TEST(ProjectFactsTest, FixedValuesReadOnlyWholeNumbers) {
    struct Case {
        std::optional<std::string> value;
        std::optional<double> expected;
    };
    // The whole text has to be a finite number, with either a comma or a point as the decimal
    // mark. A leading space or a trailing unit rejects it. An absent value reads as 0, while an
    // empty one reads as no number at all.
    const Case cases[] = {
        {"2,5", 2.5},          {"2.5", 2.5},          {"-3", -3.0},
        {" 2", std::nullopt},  {"2 V", std::nullopt}, {"", std::nullopt},
        {"inf", std::nullopt}, {"nan", std::nullopt}, {std::nullopt, 0.0},
    };
    for (const Case& c : cases) {
        CheckFixture f;
        f.add("And", 1);
        f.value(1, 1, c.value);
        const ProjectFacts facts = factsOf(f);
        const QvnModule block = *facts.module(1);
        EXPECT_EQ(facts.constantValue(block, 1, false), c.expected) << c.value.value_or("(none)");
        // An index outside the block's pins gives no value, unlike an existing pin with nothing
        // stored, which gives 0.
        EXPECT_EQ(facts.constantValue(block, 40, false), std::nullopt);
        EXPECT_EQ(facts.constantValue(block, -1, false), std::nullopt);
    }
}

TEST(ProjectFactsTest, OutputsAreNamedByWhatTheyAre) {
    struct Case {
        const char* type;
        std::optional<const char*> simulMode;
        int output;
        const char* expected;
    };
    // SimulMode changes the wording only for BoolVar, and only for "1" (switch) and "2" (push
    // button); "3" falls back to the plain variable, and an IntVar ignores "2". And has one output
    // and shows just its name, while Timer output 1 adds the pin label: "N.Q".
    const Case cases[] = {
        {"BoolVar", std::nullopt, 0, "proměnná „N“"},
        {"BoolVar", "1", 0, "přepínač „N“"},
        {"BoolVar", "2", 0, "tlačítko „N“"},
        {"BoolVar", "3", 0, "proměnná „N“"},
        {"IntVar", "2", 0, "proměnná „N“"},
        {"FloatVar", std::nullopt, 0, "proměnná „N“"},
        {"8xDI", std::nullopt, 2, "digitální vstup PLC DI2"},
        {"8xAI", std::nullopt, 1, "analogový vstup PLC AI1"},
        {"And", std::nullopt, 0, "N"},
        {"Timer", std::nullopt, 1, "N.Q"},
        {"Comparator", std::nullopt, 2, "N.ALtB"},
    };
    for (const Case& c : cases) {
        CheckFixture f;
        XmlNodePtr node = f.add(c.type, 1, "N");
        if (c.simulMode) {
            // setAttribute takes the value first and the attribute name second; swapping them
            // would still compile.
            node->setAttribute(std::string(*c.simulMode), "SimulMode");
        }
        const ProjectFacts facts = factsOf(f);
        EXPECT_EQ(facts.outputText(*facts.module(1), c.output), c.expected) << c.type;
    }
}

TEST(ProjectFactsTest, BoardBlocksAndMacrosNameTheBoardsPin) {
    CheckFixture f("ESP32-DevKit");
    f.add("8xDI", 1, "DI");
    XmlNodePtr macro = f.add("Macro", 2, "M");
    // The macro's output gets its text from PIN_NAME in the project, so the pin must be appended
    // before the facts are built.
    macro->child("OUT_PINS")->append(XmlNode::make("OUT_PIN", {{"PIN_NAME", "Hotovo"}}));
    f.add("Tajný", 3, "U");
    // The catalogue does not know this type, so its single output has to come from the project's
    // own OUT_PINS.
    f.module(3)->child("OUT_PINS")->append(XmlNode::make("OUT_PIN"));
    const ProjectFacts facts = factsOf(f);
    // The expected text is put together from the board's pinout, so it follows the pinout table;
    // output 3 is looked up as channel "DI3".
    EXPECT_EQ(facts.outputText(*facts.module(1), 3),
              "digitální vstup PLC " + BoardPinout::esp32().channelDescription("8xDI", "DI3"));
    EXPECT_EQ(facts.outputText(*facts.module(2), 0), "výstup Hotovo makra „M“");
    EXPECT_EQ(facts.typeName(*facts.module(3)), "?");
    EXPECT_EQ(facts.outputText(*facts.module(3), 0), "U") << "one output: the name alone";
    // An output the block does not have is labelled with its bare index.
    EXPECT_EQ(facts.outputLabel(*facts.module(3), 7), "7");
}

TEST(ProjectFactsTest, SourceTextsTellWiresConstantsAndStoredValues) {
    CheckFixture f;
    f.add("BoolVar", 1, "Start")->setAttribute("2", "SimulMode");
    f.add("And", 2, "A");
    f.wire(1, 0, 2, 1);
    f.pin(2, 1)->setAttribute("True", "INVERTED");
    f.value(2, 2, "1");
    f.pin(2, 2)->setAttribute("True", "INVERTED");
    f.add("Or", 3, "B");
    f.pin(3, 1)->setAttribute("3", "CONSTANT_ID");
    f.pin(3, 2)->setAttribute("77", "CONSTANT_ID"); // names no constant
    // Because constant 77 does not exist, the text falls back to this stored value and keeps its
    // comma instead of being reformatted as a number.
    f.value(3, 2, "2,5");
    f.pin(3, 0)->setAttribute("true", "INVERTED"); // only "True" inverts
    f.project.constantsSection()->append(
        XmlNode::make("CONSTANT", {{"ID", "3"}, {"NAME", "Limit"}, {"VALUE", "40"}}));
    const ProjectFacts facts = factsOf(f);
    const QvnModule a = *facts.module(2);
    const QvnModule b = *facts.module(3);
    EXPECT_EQ(facts.sourceText(a, 1, false), "tlačítko „Start“ (negovaný)");
    EXPECT_EQ(facts.sourceText(a, 2, false), "1 (negovaný)");
    EXPECT_EQ(facts.sourceText(a, 9, false), "0");
    EXPECT_EQ(facts.sourceText(b, 1, false), "konstanta „Limit“ = 40");
    EXPECT_EQ(facts.sourceText(b, 2, false), "2,5") << "shown as stored";
    EXPECT_EQ(facts.sourceText(b, 0, false), "1");
}

TEST(ProjectFactsTest, ThreadsTakeTheProfilesNamesAndIntervals) {
    // Thread 1 has a name but an unreadable interval, thread 2 an interval with a decimal comma,
    // and thread 3 a whole one. Only the last is accepted, giving 20; the other two read as 100,
    // although fixed pin values do accept a comma. Threads without a name become "vlákno" and
    // their number.
    const PlcProfiles profiles = PlcProfiles::fromBytes(
        "[Braxo-P]\nThread1Name=Rychle\nThread1Interval=abc\nThread2Interval=2,5\n"
        "Thread3Interval=20\n",
        "test.ini");
    struct Case {
        std::optional<const char*> thread;
        const char* name;
        double interval;
    };
    // A missing or non-numeric THREAD_ID counts as thread 0, which this profile does not describe,
    // so both the name and the interval are defaults.
    const Case cases[] = {
        {"1", "Rychle", 100.0},   {"2", "vlákno 2", 100.0},
        {"3", "vlákno 3", 20.0},  {std::nullopt, "vlákno 0", 100.0},
        {"x", "vlákno 0", 100.0},
    };
    for (const Case& c : cases) {
        CheckFixture f;
        // Both arms of the conditional need the same type, hence the explicit optional string
        // around the C string.
        f.add("And", 1)->setAttribute(
            c.thread ? std::optional<std::string>(*c.thread) : std::nullopt, "THREAD_ID");
        const ProjectFacts facts = factsOf(f, profiles);
        const ProjectFacts::Thread thread = facts.thread(*facts.module(1));
        EXPECT_EQ(thread.name, c.name);
        EXPECT_EQ(thread.interval, c.interval) << c.name;
    }

    CheckFixture school;
    school.add("And", 1);
    // No profiles are passed here, so the name and interval below are checked against the shared
    // profiles, not the text above.
    const ProjectFacts facts = factsOf(school);
    const ProjectFacts::Thread idle = facts.thread(*facts.module(1));
    EXPECT_EQ(idle.name, "Idle");
    EXPECT_EQ(idle.interval, 50.0);
}

} // namespace
} // namespace tarvik

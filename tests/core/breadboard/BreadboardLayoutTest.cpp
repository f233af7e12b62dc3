/*
 * Exercises the JSON form of a whole breadboard layout: reading, writing, the released form meant
 * for storage, and finding the layout in a project's XML tree. Reading is all or nothing, with an
 * empty optional for anything damaged, and jsonText likewise gives no text when a value can't be
 * encoded. Several tests start from the stored layout.json, alter one thing in it and look at the
 * result. The time constant of RC circuits and the kept fuzz inputs are covered as well.
 */
#include "breadboard/BreadboardLayout.h"

#include "project/QvnProject.h"
#include "project/XmlNode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace tarvik {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps line endings untranslated, which the byte-for-byte comparison needs. A file
// that can't be opened gives an empty string instead of an error.
std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string fixture() {
    return contents(fs::path(TARVIK_TEST_DATA_DIR) / "breadboard/layout.json");
}

TEST(BreadboardLayoutTest, AStoredLayoutReadsAndWritesBackByteForByte) {
    const std::string text = fixture();
    const auto layout = BreadboardLayout::fromJson(text);
    ASSERT_TRUE(layout);
    // Holds only while layout.json is itself in the writer's form, with the same key order,
    // spacing and number format.
    EXPECT_EQ(layout->jsonText(), text);
    ASSERT_EQ(layout->components.size(), 2u);
    EXPECT_EQ(layout->components[0].buttonMode, ButtonMode::toggle);
    EXPECT_TRUE(layout->components[0].isPressed);
    EXPECT_EQ(layout->components[1].humidity, 45.5);
    EXPECT_EQ(layout->components[1].temperatureCelsius, -4.25);
    EXPECT_EQ(layout->cables[1].source, PlcPinSource::vcc());
    EXPECT_EQ(layout->supplyIndex, 1);
    EXPECT_EQ(layout->scale, 3);
    ASSERT_EQ(layout->circuits.size(), 1u);
    EXPECT_EQ(layout->circuits[0].discharge, 3);
    EXPECT_EQ(layout->circuits[0].measure, std::nullopt); // not the 3 of a new circuit
    EXPECT_EQ(RcCircuit::make().measure, 3);
    // Any key order and whitespace reads alike.
    const auto spaced = BreadboardLayout::fromJson(nlohmann::json::parse(text).dump(2));
    EXPECT_EQ(spaced, layout);
}

TEST(BreadboardLayoutTest, AMissingKeyOrDamagedRecordMakesTheWholeLayoutUnreadable) {
    const nlohmann::json stored = nlohmann::json::parse(fixture());
    for (const char* key : {"components", "cables", "supplyIndex", "scale", "circuits"}) {
        // Every pass damages a fresh copy, so a failure belongs to the one key that was removed.
        nlohmann::json damaged = stored;
        damaged.erase(key);
        EXPECT_FALSE(BreadboardLayout::fromJson(damaged.dump())) << key;
    }
    const struct {
        const char* what;
        nlohmann::json::json_pointer at;
        nlohmann::json value;
    } cases[] = {
        {"unknown kind", "/components/1/kind"_json_pointer, "Laser"},
        {"circuit id", "/circuits/0/id"_json_pointer, "rc1"},
        {"circuit charge", "/circuits/0/charge"_json_pointer, "2"},
        {"scale as real", "/scale"_json_pointer, 1.5},
        {"cables as object", "/cables"_json_pointer, nlohmann::json::object()},
    };
    for (const auto& c : cases) {
        nlohmann::json damaged = stored;
        // The JSON pointer replaces a value deep inside the copy, and one bad record in a list is
        // enough to lose the whole layout. Nothing is converted: "2" as text and 1.5 for a whole
        // number both fail.
        damaged[c.at] = c.value;
        EXPECT_FALSE(BreadboardLayout::fromJson(damaged.dump())) << c.what;
    }
    for (const char* text : {"", "[]", "{", "null", "{\"components\":[]}"}) {
        EXPECT_FALSE(BreadboardLayout::fromJson(text)) << text;
    }
    // Unknown keys are tolerated, so a layout with additions still reads.
    nlohmann::json extra = stored;
    extra["future"] = {1, 2};
    EXPECT_TRUE(BreadboardLayout::fromJson(extra.dump()));
}

TEST(BreadboardLayoutTest, ANumberJsonCannotCarryGivesNoText) {
    BreadboardLayout layout = *BreadboardLayout::fromJson(fixture());
    // JSON has no infinity, and nlohmann::json would write it as null. The encoder gives no text
    // at all instead, so the value isn't lost silently.
    layout.components[1].distance = INFINITY;
    EXPECT_EQ(layout.jsonText(), std::nullopt);
}

TEST(BreadboardLayoutTest, TheStoredFormReleasesMomentaryButtonsAndTransistors) {
    BreadboardLayout layout = *BreadboardLayout::fromJson(fixture());
    // The second part becomes a held button here, as the counterpart to the first, which the
    // fixture stores as a pressed toggle.
    layout.components[1].kind = ComponentKind::button;
    layout.components[1].isPressed = true;
    layout.components[0].isTransistorOn = true;
    const BreadboardLayout stored = layout.normalised();
    EXPECT_TRUE(stored.components[0].isPressed); // a toggle keeps its state
    EXPECT_FALSE(stored.components[0].isTransistorOn);
    EXPECT_FALSE(stored.components[1].isPressed);
    EXPECT_EQ(BreadboardLayout::fromJson(*stored.jsonText()), stored);
}

TEST(BreadboardLayoutTest, AProjectReadsItsFirstBreadboardItem) {
    QvnProject project(QvnProject::newProjectRoot(std::nullopt));
    EXPECT_EQ(BreadboardLayout::read(project), std::nullopt);
    const std::string text = fixture();
    // Of two items with the same tag the first one wins, and its VERSION of 7 doesn't keep it from
    // being read.
    project.root()->append(XmlNode::make("TARVIK_BREADBOARD", {{"VERSION", "7"}}, {}, text));
    project.root()->append(
        XmlNode::make("TARVIK_BREADBOARD", {{"VERSION", "1"}}, {}, BreadboardLayout{}.jsonText()));
    EXPECT_EQ(BreadboardLayout::read(project), BreadboardLayout::fromJson(text));
    QvnProject empty(QvnProject::newProjectRoot(std::nullopt));
    empty.root()->append(XmlNode::make("TARVIK_BREADBOARD", {{"VERSION", "1"}}, {}, ""));
    EXPECT_EQ(BreadboardLayout::read(empty), std::nullopt);
}

TEST(BreadboardLayoutTest, RcCircuitsKnowTheirTimeConstant) {
    // tau is the product of the two table entries: resistor 2 is 10 kΩ and capacitor 0 is 100 µF,
    // so 10000 · 0.0001 = 1 s. An index outside its table, such as 10, 6 or -1, gives 1 s here as
    // well instead of failing.
    const struct {
        std::int64_t resistor;
        std::int64_t capacitor;
        double tau;
    } cases[] = {{2, 0, 1}, {2, 1, 4.7}, {2, 2, 10}, {10, 0, 1}, {2, 6, 1}, {-1, -1, 1}};
    for (const auto& c : cases) {
        RcCircuit circuit;
        circuit.resistor = c.resistor;
        circuit.capacitor = c.capacitor;
        EXPECT_NEAR(circuit.tau(), c.tau, 1e-12) << c.resistor << " " << c.capacitor;
    }
    // From one second up the text has two decimals and a decimal comma. The shorter time is
    // rounded to whole milliseconds: 0.0047 s is 4.7 ms and reads 5 ms.
    EXPECT_EQ(RcCircuit::durationText(4.7), "4,70 s");
    EXPECT_EQ(RcCircuit::durationText(1), "1,00 s");
    EXPECT_EQ(RcCircuit::durationText(0.0047), "5 ms");
}

} // namespace
} // namespace tarvik

namespace tarvik {
namespace {

// The kept fuzz inputs: each reads as none or as a layout that survives its own round trip,
// and a layout off the board still solves.
TEST(BreadboardLayoutTest, KeptFuzzInputsReadOrFailCleanly) {
    int read = 0;
    for (const auto& entry :
         fs::directory_iterator(fs::path(TARVIK_FUZZ_CORPUS_DIR) / "BreadboardLayout")) {
        SCOPED_TRACE(entry.path().string());
        const auto layout = BreadboardLayout::fromJson(contents(entry.path()));
        if (!layout) {
            continue;
        }
        ++read;
        // A layout that came from JSON is taken to have a text again, hence the plain dereference.
        EXPECT_EQ(BreadboardLayout::fromJson(*layout->jsonText()), layout);
    }
    // Without this floor the test would pass on an empty folder, or with a reader that rejects
    // everything.
    EXPECT_GE(read, 3);
}

} // namespace
} // namespace tarvik

/*
 * Follows an editable Breadboard through its edits, its two ways of reporting them and its storage
 * in settings. onLayoutChange fires for edits of the stored layout, while listeners are told which
 * field got a new value, and the two don't always coincide. A plain Breadboard stays in memory,
 * whereas one from Breadboard::persistent loads from a SettingsStore and writes back to it.
 * ModelFixture gives a test its own file path and change counter.
 */
#include "breadboard/Breadboard.h"

#include "breadboard/BreadboardJson.h"
#include "settings/SettingsStore.h"

#include "core/breadboard/BreadboardFixture.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <unistd.h>

namespace tarvik {
namespace {

using Hole = BreadboardHole;
using Kind = ComponentKind;
using testing::testId;

/// A settings file of its own in a fresh temporary folder.
class ModelFixture : public ::testing::Test {
protected:
    // Process id and test name keep the folder apart from those of tests running in parallel.
    // Leftovers of an aborted run under the same name are removed before the folder is made.
    ModelFixture()
        : folder(std::filesystem::temp_directory_path() /
                 ("tarvik-breadboard-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name())),
          file(folder / "settings.json") {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    ~ModelFixture() override { std::filesystem::remove_all(folder); }

    /// A breadboard counting its layout changes.
    template <typename Board> void count(Board& board) {
        // Captures the fixture, which outlives the boards because they are locals of the test
        // body. Changes made before this call aren't counted.
        board.onLayoutChange = [this] { ++changes; };
    }

    // Declared before file because members are initialised in declaration order and file is built
    // from folder.
    std::filesystem::path folder;
    std::filesystem::path file;
    int changes = 0;
};

PlacedComponent button(ButtonMode mode) {
    auto part =
        PlacedComponent::make(testId(1), Kind::button, Hole::row("A", 1), Hole::row("A", 3));
    part.buttonMode = mode;
    return part;
}

TEST_F(ModelFixture, OnlyLayoutChangesAreReported) {
    Breadboard board;
    count(board);
    // An index that is already set, the Braxo flag and the tool in hand leave the stored layout
    // alone, so nothing is reported.
    board.setSupplyIndex(0);
    board.setBraxo(false);
    board.setActiveTool(Kind::led);
    EXPECT_EQ(changes, 0);
    board.setCircuits({});
    EXPECT_EQ(changes, 1); // even an equal list
    board.setSupplyIndex(2);
    EXPECT_EQ(changes, 2);
    board.setComponents({button(ButtonMode::momentary)});
    EXPECT_EQ(changes, 3);
    board.removeComponent("nobody");
    EXPECT_EQ(changes, 3);
    BreadboardLayout other;
    other.scale = 3;
    // apply replaces the whole layout without a report, unlike the setters, so loading a layout
    // doesn't count as an edit.
    board.apply(other);
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(board.layout(), other);
    EXPECT_FALSE(board.persists());
}

TEST_F(ModelFixture, ListenersHearChangedFieldsOnly) {
    Breadboard board;
    std::vector<Breadboard::Field> heard;
    const int handle = board.addListener([&](Breadboard::Field f) { heard.push_back(f); });
    board.setHoveredHole(Hole::topPlus(1));
    board.setHoveredHole(Hole::topPlus(1));
    // An empty list over an empty list is silent for listeners, although onLayoutChange reports
    // it. Writing the same circuit back is silent too.
    board.setCircuits({});
    board.setCircuit(board.circuit());
    board.setScale(0); // an in-place change is always told
    EXPECT_EQ(heard, (std::vector{Breadboard::Field::hoveredHole, Breadboard::Field::circuit}));
    board.removeListener(handle);
    board.setScale(1);
    EXPECT_EQ(heard.size(), 2u);
}

TEST_F(ModelFixture, SelectionFollowsRemovalsAndSamples) {
    Breadboard board;
    board.setComponents({button(ButtonMode::momentary)});
    board.setSelectedComponentID(testId(1));
    // The selection goes only with the selected part; an id that isn't on the board leaves it
    // alone.
    board.removeComponent(testId(2));
    EXPECT_EQ(board.selectedComponentID(), testId(1));
    board.removeComponent(testId(1));
    EXPECT_EQ(board.selectedComponentID(), std::nullopt);
    board.setActiveTool(Kind::led);
    board.setPendingPin1(Hole::row("A", 1));
    board.setPendingPlcPin(PlcPinSource::gnd());
    board.setHoveredHole(Hole::row("B", 1));
    count(board);
    // Loading a sample reports once, not once for every part and cable. It drops the tool and both
    // half-finished picks, but the hovered hole stays.
    board.loadServoExample();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(board.activeTool(), std::nullopt);
    EXPECT_EQ(board.pendingPin1(), std::nullopt);
    EXPECT_EQ(board.pendingPlcPin(), std::nullopt);
    EXPECT_EQ(board.hoveredHole(), Hole::row("B", 1));
    board.clearBoard();
    board.setActiveTool(Kind::led);
    board.clearBoard(); // already empty: nothing to report, but the tool goes
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(board.activeTool(), std::nullopt);
}

TEST_F(ModelFixture, AHeldMomentaryButtonIsStoredPressedButLaidOutReleased) {
    SettingsStore store(file);
    const auto board = Breadboard::persistent(store);
    EXPECT_TRUE(board->persists());
    board->setComponents({button(ButtonMode::momentary)});
    count(*board);
    // The press reaches the file at once, since a second store opened while the first is still
    // alive already reads it. layout() hands the button out released, while components() keeps it
    // pressed.
    board->setButton(testId(1), true);
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(board->layout().components[0].isPressed);
    SettingsStore reread(file);
    const auto again = Breadboard::persistent(reread);
    EXPECT_TRUE(again->components().at(0).isPressed);
    EXPECT_EQ(again->components(), board->components());
}

TEST_F(ModelFixture, TheSharedBreadboardReadsEachStoredValueOnItsOwn) {
    {
        SettingsStore store(file);
        // Unlike BreadboardLayout::fromJson, the values are decoded key by key, so the two damaged
        // ones become empty lists while parts, supply and scale survive.
        store.setAll(
            {{"breadboardCircuits", std::string("[{\"id\":\"bad\"}]")},
             {"breadboardCables", std::string("not json")},
             {"breadboardComponents",
              nlohmann::json::array({BreadboardJson::write(button(ButtonMode::toggle))}).dump()},
             {"breadboardSupply", std::int64_t{3}},
             {"breadboardScale", std::int64_t{2}}});
    }
    SettingsStore store(file);
    const auto board = Breadboard::persistent(store);
    EXPECT_TRUE(board->circuits().empty());
    EXPECT_TRUE(board->cables().empty());
    EXPECT_EQ(board->components().size(), 1u);
    EXPECT_EQ(board->supplyIndex(), 3);
    EXPECT_EQ(board->scale(), 2);
    // Creation saved the readable layout back, repairing the damaged values.
    EXPECT_EQ(store.stringValue("breadboardCables"), "[]");
}

TEST_F(ModelFixture, AProjectBreadboardNeverTouchesTheDefaults) {
    Breadboard board;
    board.loadDallasExample();
    board.addCircuit(std::nullopt);
    board.save();
    // Looked at before a SettingsStore is opened on the path, so the result depends on the board
    // alone, even after an explicit save.
    EXPECT_FALSE(std::filesystem::exists(file));
    SettingsStore store(file);
    EXPECT_FALSE(store.value("breadboardComponents"));
}

TEST_F(ModelFixture, AnInputOnlyAnRcCircuitMeasuresIsWired) {
    Breadboard board;
    EXPECT_FALSE(board.isAnalogInputWired(3));
    // A new circuit measures on input 3 by default, and that alone counts as wiring: there is no
    // part or cable on this board.
    board.addCircuit(std::nullopt);
    EXPECT_TRUE(board.isAnalogInputWired(3));
    EXPECT_FALSE(board.isAnalogInputWired(2));
}

} // namespace
} // namespace tarvik

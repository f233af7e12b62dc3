#include "CanvasViewSupport.h"

#include "project/XmlNode.h"

namespace tarvik::test {
namespace {

/// A block with one input and two outputs at (70, 70): frame 65 x 57, its outputs at
/// (135, 105) and (135, 119).
TestBlock variable(std::int64_t id, std::int64_t x, std::int64_t y) {
    return {.id = id, .x = x, .y = y, .inputs = pins("i", 1), .outputs = pins("q", 2, "O")};
}

class LivePressTest : public CanvasViewFixture {
protected:
    void SetUp() override {
        addBlock(project(), variable(1, 70, 70));
        addBlock(project(), variable(2, 140, 70));
        live.simulating = true;
    }
    /// A button object with a name the fake session reports.
    XmlNodePtr addButton(std::vector<PagePoint> points, std::vector<XmlAttribute> attributes,
                         std::optional<std::pair<int, int>> input = std::nullopt) {
        XmlNodePtr node = project().newGraphic(GraphicKind::button, "List 1", points).node;
        for (const auto& [key, value] : attributes) {
            node->setAttribute(value, key);
        }
        if (input) {
            node->append(XmlNode::make("INPUT", {{"IN_MODULE_ID", std::to_string(input->first)},
                                                 {"IN_PIN_ID", std::to_string(input->second)}}));
        }
        return node;
    }
};

TEST_F(LivePressTest, ABlockIsOperatedFromThePressToTheReleaseWithItsClickedOutput) {
    showView();
    state.setSelection({2});
    dragThrough({{130, 119}, {400, 400}});
    EXPECT_EQ(live.calls, (std::vector<std::string>{"click 1 1", "release 1"}));
    EXPECT_EQ(state.selectedModuleID(), 1);
    EXPECT_EQ(state.selection(), std::set<std::int64_t>{2});
    EXPECT_EQ(position(1), Spot(70, 70));
    EXPECT_EQ(undoCount(), 0);

    // A press in the header clicks no pin; one just outside the frame operates the block whose
    // pin it reaches. Block 1's output lies within reach of a press inside block 2, yet block 2
    // clicks no pin of another block.
    ASSERT_EQ(layout().pin({141, 119}, 10)->pin, (PinRef{1, PinRef::Side::output, 1}));
    live.calls.clear();
    click({100, 80});
    click({138, 119});
    click({141, 119});
    EXPECT_EQ(live.calls, (std::vector<std::string>{"click 1 -", "release 1", "click 1 1",
                                                    "release 1", "click 2 -", "release 2"}));
}

TEST_F(LivePressTest, EmptySpaceDoesNothingButCloseTheSlider) {
    showView();
    state.setSelection({1});
    state.setSlider(1);
    click({600, 600});
    EXPECT_TRUE(live.calls.empty());
    EXPECT_EQ(state.selection(), std::set<std::int64_t>{1});
    EXPECT_FALSE(state.slider());
    EXPECT_FALSE(state.marquee());

    live.opensSlider = true;
    click({100, 80});
    EXPECT_EQ(state.slider(), 1);
}

TEST_F(LivePressTest, ButtonObjectsHoldTheirInputOrOpenTheGraphPreset) {
    addButton({{400, 400}, {450, 420}}, {{"NAME", "held"}}, std::pair{1, 0});
    addButton({{500, 400}, {550, 420}}, {{"NAME", "graph"}, {"COMMAND", "Rychlost"}});
    addButton({{600, 400}, {650, 420}}, {{"NAME", "mode"}, {"COMMAND", "X"}, {"MODE", "1"}});
    addButton({{80, 75}, {120, 90}}, {{"NAME", "over block"}}, std::pair{2, 0});
    showView();

    dragThrough({{420, 410}, {900, 900}});
    EXPECT_EQ(live.calls, (std::vector<std::string>{"pressInput held", "releaseInput held"}));

    live.calls.clear();
    click({520, 410});
    EXPECT_TRUE(live.calls.empty());
    EXPECT_TRUE(state.showGraph());
    EXPECT_EQ(state.graphPresetName(), QStringLiteral("Rychlost"));
    EXPECT_EQ(state.graphPresetRequest(), 1);

    // A command in mode 1 is no command button, and without a link it presses nothing.
    click({620, 410});
    EXPECT_EQ(state.graphPresetRequest(), 1);
    EXPECT_TRUE(live.calls.empty());

    // The block under a button takes the press.
    click({100, 80});
    EXPECT_EQ(live.calls, (std::vector<std::string>{"click 1 -", "release 1"}));
}

TEST_F(LivePressTest, WatchingSelectsAndTogglesTheBlockAndMovesNothing) {
    live.simulating = false;
    live.watching = true;
    showView();
    dragThrough({{100, 80}, {300, 300}});
    EXPECT_EQ(live.calls, (std::vector<std::string>{"toggle 1 Gate"}));
    EXPECT_EQ(state.selectedModuleID(), 1);
    EXPECT_EQ(position(1), Spot(70, 70));

    // No wire is drawn and no rubber band either.
    dragThrough({{135, 105}, {147, 105}});
    dragThrough({{600, 600}, {700, 700}});
    EXPECT_TRUE(project().inputConnections().empty());
    EXPECT_FALSE(state.marquee());
    EXPECT_EQ(state.selectedModuleID(), 1);
    EXPECT_EQ(undoCount(), 0);
}

} // namespace
} // namespace tarvik::test

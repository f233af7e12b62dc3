/*
 * Checks how user input reaches a simulation, through mouse events on a shown canvas and through
 * direct calls to the controller. The canvas, the live session and the tests work on one
 * controller, which belongs to the editor state, and on one document that holds the blocks and
 * buttons. Each test calls run(), which starts the simulation, waits for a step and pauses it;
 * from then on a value changes only when input writes it. The tests read the simulator's pins for
 * the result and the controller's frame counter for the redraws.
 */
#include "SimulationSupport.h"

#include "app/ControlledEditorState.h"
#include "canvas/CanvasView.h"
#include "canvas/PageGeometry.h"
#include "settings/SettingsStore.h"
#include "shell/EditorOptions.h"
#include "shell/EditorState.h"
#include "shell/QvnDocument.h"
#include "simulation/SimulationController.h"
#include "simulation/SimulationLiveSession.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace tarvik::test {
namespace {

using testing::moduleXml;

/// The pin elements of a block with that many inputs and outputs.
std::string pins(int inputs, int outputs) {
    std::string text = "<IN_PINS>";
    for (int i = 0; i < inputs; ++i) {
        text += "<IN_PIN/>";
    }
    text += "</IN_PINS><OUT_PINS>";
    for (int i = 0; i < outputs; ++i) {
        text += "<OUT_PIN/>";
    }
    return text + "</OUT_PINS>";
}

/// Blocks of each kind a click operates, an adder whose inputs two page buttons drive, and a
/// button whose link lacks its pin.
QvnProject inputProject() {
    // Blocks 1 to 7 have a place on the page for the mouse to hit or a button to drive. Blocks 8
    // to 10 have none, as the tests write them only through setVariable.
    QvnProject project = simulationProject(
        moduleXml(1, "8xDI", pins(1, 8), R"(X="70" Y="70")") +
        moduleXml(2, "BoolVar", pins(0, 1), R"(X="300" Y="70" SimulMode="1")") +
        moduleXml(3, "IntVar", pins(0, 1),
                  R"(X="500" Y="70" SimulMode="2" LowValue="0" HighValue="100")") +
        moduleXml(4, "IntVar", pins(0, 1), R"(X="70" Y="350" SimulMode="3")") +
        moduleXml(5, "IntVar", pins(0, 1), R"(X="300" Y="350" SimulMode="0")") +
        moduleXml(6, "IntVar", pins(0, 1), R"(X="500" Y="350" SimulMode="7")") +
        moduleXml(7, "IAdd", pins(3, 1), R"(X="70" Y="550")") +
        moduleXml(8, "LongVar", pins(0, 1)) + moduleXml(9, "FloatVar", pins(0, 1)) +
        moduleXml(10, "BoolVar", pins(0, 1)));
    // Builds a button 50 wide and 20 high whose link to an input pin sits in an INPUT child. Note
    // that setAttribute takes the value first and the name second. "True" makes the button a
    // switch, "False" a push button.
    const auto button = [&](int x, std::vector<XmlAttribute> input, const char* bistable) {
        XmlNodePtr node =
            project.newGraphic(GraphicKind::button, "List 1", {{x, 550}, {x + 50, 570}}).node;
        node->setAttribute(bistable, "BISTABIL");
        node->append(XmlNode::make("INPUT", std::move(input)));
        return node;
    };
    button(400, {{"IN_MODULE_ID", "7"}, {"IN_PIN_ID", "1"}, {"LOW", "0"}, {"HIGH", "5"}}, "False");
    button(500, {{"IN_MODULE_ID", "7"}, {"IN_PIN_ID", "2"}, {"LOW", "0"}, {"HIGH", "5"}}, "True");
    // This link has no IN_PIN_ID. The button must stay the last graphic, because a test finds it
    // with graphics().back().
    button(600, {{"IN_MODULE_ID", "7"}, {"LOW", "0"}, {"HIGH", "5"}}, "False");
    return project;
}

/// The window's controller behind a shown canvas over the input project, paused after its
/// first steps so that only the user's input changes values.
class SimulationInputTest : public ::testing::Test {
protected:
    SimulationInputTest()
        : settings(dir.filePath("settings.json").toStdString()), options(settings),
          sim(state.sim()) {
        // The project and the page are set before the view is built, and the live session comes
        // after the view because it needs one to work on.
        document.project().replaceContents(*inputProject().root());
        state.setPage(QStringLiteral("List 1"));
        view = std::make_unique<CanvasView>(document, state, options, BlockCatalog::shared(),
                                            PageGeometry::forEditor());
        live = std::make_unique<SimulationLiveSession>(sim, *view);
        view->resize(1400, 1000);
        view->show();
    }
    // The session was given the view, so it goes first; the view goes while the document, state
    // and options it was built on still exist.
    ~SimulationInputTest() override {
        live.reset();
        view.reset();
    }

    // Pausing keeps the simulator and its values, so input can still write while no step runs in
    // between.
    void run() {
        sim.start(document.project());
        ASSERT_TRUE(eventually([&] { return sim.simulator()->sample() > 0; }));
        sim.pause();
    }
    QPoint at(const QPointF& page) const { return view->surfacePoint(page).toPoint(); }
    void press(const QPointF& page) {
        QTest::mousePress(view->surface(), Qt::LeftButton, Qt::NoModifier, at(page));
    }
    void release(const QPointF& page) {
        QTest::mouseRelease(view->surface(), Qt::LeftButton, Qt::NoModifier, at(page));
    }
    void click(const QPointF& page) {
        press(page);
        release(page);
    }
    /// In the block's header, away from its pins.
    QPointF body(std::int64_t id) {
        // The frame is copied because the layout it comes from is a temporary that ends with this
        // statement.
        const QRectF frame = layout().blocks.at(id).frame;
        return frame.topLeft() + QPointF(frame.width() / 2, 8);
    }
    PageLayout layout() { return PageGeometry::forEditor().page(document.project(), "List 1"); }
    double output(std::int64_t id, int pin = 0) const {
        return sim.simulator()->outputValue(id, pin)->value.number();
    }
    double input(std::int64_t id, int pin) const {
        return sim.simulator()->inputValue(id, pin, false)->value.number();
    }
    const Simulator::Module& module(std::int64_t id) const { return *sim.simulator()->module(id); }

    // The order of these members matters: settings needs the directory, options needs settings,
    // and sim refers to the controller inside state.
    QTemporaryDir dir;
    SettingsStore settings;
    EditorOptions options;
    QvnDocument document;
    test::ControlledEditorState state;
    SimulationController& sim;
    std::unique_ptr<CanvasView> view;
    std::unique_ptr<SimulationLiveSession> live;
};

TEST_F(SimulationInputTest, PressesOnBlocksActByTheirKindAndEachWriteRedrawsAtOnce) {
    run();
    // A point 3 units left of where the pin ends, so that the press counts as one on output 5 and
    // not on the block's body.
    const QPointF pin5 = layout().blocks.at(1).outputPoint(5) - QPointF(3, 0);
    // The graphics lie at x 400 to 450 and 500 to 550, y 550 to 570, so these two points are their
    // centres.
    const QPointF button = QPointF(425, 560);
    const QPointF toggle = QPointF(525, 560);
    // The cases run in order on the same simulation and build on each other: a release case ends
    // the press of the case before it. The first case leaves output 0 at 1, so in the second,
    // which reads output 5 times ten plus output 0, the toggles give 11 and then 1.
    const struct {
        const char* name;
        std::function<void()> act;
        std::function<double()> read;
        std::vector<double> values;
        /// Frames added by the whole sequence.
        int frames;
    } cases[] = {
        {"8xDI outside its pins toggles output 0",
         [&] { click(body(1)); },
         [&] { return output(1, 0); },
         {1, 0, 1},
         3},
        {"8xDI on output pin 5 toggles that output",
         [&] { click(pin5); },
         [&] { return output(1, 5) * 10 + output(1, 0); },
         {11, 1},
         2},
        {"a BoolVar switch without values alternates false and true",
         [&] { click(body(2)); },
         [&] { return output(2); },
         {1, 0, 1},
         3},
        {"an IntVar push button is HighValue while held",
         [&] { press(body(3)); },
         [&] { return output(3); },
         {100},
         1},
        {"and LowValue after the release",
         [&] { release(body(3)); },
         [&] { return output(3); },
         {0},
         1},
        {"SimulMode 0 writes nothing", [&] { click(body(5)); }, [&] { return output(5); }, {0}, 0},
        {"SimulMode 7 acts as 0", [&] { click(body(6)); }, [&] { return output(6); }, {0}, 0},
        {"a push-button graphic gives HIGH while pressed",
         [&] { press(button); },
         [&] { return input(7, 1); },
         {5},
         1},
        {"and LOW on release", [&] { release(button); }, [&] { return input(7, 1); }, {0}, 1},
        {"a switch graphic alternates and its releases change nothing",
         [&] { click(toggle); },
         [&] { return input(7, 2); },
         {5, 0, 5},
         3},
    };
    // Each case acts once for every expected value. The frame difference then shows that a write
    // redraws once, while a click that writes nothing, or the release of a switch, adds no frame.
    for (const auto& c : cases) {
        const std::int64_t before = sim.frame();
        std::vector<double> seen;
        for (std::size_t i = 0; i < c.values.size(); ++i) {
            c.act();
            seen.push_back(c.read());
        }
        EXPECT_EQ(seen, c.values) << c.name;
        EXPECT_EQ(sim.frame() - before, c.frames) << c.name;
    }
    EXPECT_FALSE(state.slider());
    click(body(4));
    EXPECT_EQ(state.slider(), 4) << "SimulMode 3 opens the slider";
    EXPECT_EQ(output(4), 0) << "and writes nothing";
}

TEST_F(SimulationInputTest, VariablesKeepTheLowBitsOfTheRoundedNumberAsTheirTypeHoldsThem) {
    run();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // Integers round halves away from zero and then keep the low bits. 70000 - 65536 = 4464;
    // 32767.5 rounds to 32768, which wraps to -32768; 3000000000 - 4294967296 = -1294967296. A
    // BoolVar does not round: everything but 0 is true, even 0.1 and NaN.
    const struct {
        std::int64_t module;
        double value;
        SimValue expected;
    } cases[] = {
        {3, 70000, SimValue(std::int16_t{4464})},
        {3, 2.5, SimValue(std::int16_t{3})},
        {3, -2.5, SimValue(std::int16_t{-3})},
        {3, 32767.5, SimValue(std::int16_t{-32768})},
        {8, 3000000000.0, SimValue(std::int32_t{-1294967296})},
        {8, -2.5, SimValue(std::int32_t{-3})},
        {9, 2.25, SimValue(2.25f)},
        {10, 0.1, SimValue(true)},
        {10, 0, SimValue(false)},
        {10, nan, SimValue(true)},
    };
    for (const auto& c : cases) {
        sim.setVariable(module(c.module), c.value);
        EXPECT_EQ(sim.simulator()->outputValue(c.module, 0)->value, c.expected)
            << "block " << c.module << " given " << c.value;
    }

    // An integer type cannot round these: the variable stays, and nothing redraws.
    sim.setVariable(module(3), 7);
    sim.setVariable(module(8), 7);
    // Taken after both variables are set to 7, so that only the values refused below could move
    // it.
    const std::int64_t frame = sim.frame();
    // The range is uneven: 2^63 is one past the largest signed 64-bit number and is refused, while
    // -2^63 is the smallest one and is accepted further down.
    for (const double value : {nan, infinity, -infinity, 1e19, -1e19, 0x1p63}) {
        sim.setVariable(module(3), value);
        sim.setVariable(module(8), value);
        EXPECT_EQ(output(3), 7) << value;
        EXPECT_EQ(output(8), 7) << value;
    }
    EXPECT_EQ(sim.frame(), frame);
    sim.setVariable(module(8), -0x1p63);
    EXPECT_EQ(output(8), 0) << "the lowest 64-bit number still rounds; its low 32 bits are 0";
}

TEST_F(SimulationInputTest, LowAndHighValuesReadPlainDecimalsOnly) {
    run();
    // Each side falls back on its own default, 0 for low and 1 for high. A decimal comma, a
    // leading space, trailing letters or an empty text all count as no number.
    const struct {
        std::optional<const char*> low;
        std::optional<const char*> high;
        std::pair<double, double> expected;
    } cases[] = {
        {std::nullopt, std::nullopt, {0, 1}},
        {"-2.5", "12", {-2.5, 12}},
        {"2,5", " 12", {0, 1}},
        {"abc", "12x", {0, 1}},
        {"", "", {0, 1}},
    };
    // The attributes are changed on the node of the block in the running simulation, so
    // lowHighValues has to read them anew at each call.
    const Simulator::Module& block = module(4);
    for (const auto& c : cases) {
        block.node->setAttribute(c.low ? std::optional<std::string>(*c.low) : std::nullopt,
                                 "LowValue");
        block.node->setAttribute(c.high ? std::optional<std::string>(*c.high) : std::nullopt,
                                 "HighValue");
        EXPECT_EQ(SimulationController::lowHighValues(block), c.expected)
            << c.low.value_or("-") << " / " << c.high.value_or("-");
    }
}

TEST_F(SimulationInputTest, WithoutASimulatorOrACompleteLinkNothingHappens) {
    // The button whose link lacks its pin; pressing and releasing it must neither write nor
    // redraw.
    const XmlNodePtr noPin = document.project().graphics().back().node;
    run();
    const std::int64_t frame = sim.frame();
    sim.pressInput(*noPin);
    sim.releaseInput(*noPin);
    EXPECT_FALSE(sim.click(99, std::nullopt)) << "an unknown block";
    EXPECT_FALSE(sim.click(7, std::nullopt)) << "a block that is no input";
    EXPECT_FALSE(sim.click(1, 12)) << "an 8xDI pin it does not have";
    EXPECT_EQ(sim.frame(), frame);

    // Holding the old simulator keeps the block reference below valid after the stop, and lets the
    // end of the test read its outputs.
    const std::shared_ptr<Simulator> old = sim.simulator();
    const Simulator::Module& variable = *old->module(2);
    sim.stop();
    // The stop adds a frame itself, so the count is taken after it.
    const std::int64_t stopped = sim.frame();
    click(body(1));
    click(body(2));
    click(QPointF(425, 560));
    EXPECT_FALSE(sim.click(4, std::nullopt));
    sim.setVariable(variable, 1);
    // Without a simulator the controller reports 0 for a variable.
    EXPECT_EQ(sim.outputValue(variable), 0);
    EXPECT_EQ(sim.frame(), stopped);
    // Both outputs are still false, so none of the clicks, nor the setVariable call, reached the
    // simulator of the ended run.
    EXPECT_FALSE(old->outputValue(1, 0)->value.isTrue());
    EXPECT_FALSE(old->outputValue(2, 0)->value.isTrue());
}

} // namespace
} // namespace tarvik::test

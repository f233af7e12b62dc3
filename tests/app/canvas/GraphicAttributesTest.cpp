/*
 * Checks how a GRAPHICS element of the project XML is read for drawing, and how an edited copy of
 * its settings is written back. The GraphicAttributes tests turn stored text into kinds, colours,
 * sizes and frames, with the fallbacks for text that cannot be read and the changes made by live
 * pin values. The GraphicSettings tests load settings, edit a copy and write it with the loaded
 * one as the baseline, so that what was not edited stays as the file had it. Many of them pick
 * their object by its position in loadedObjects().
 */
#include "canvas/GraphicAttributes.h"

#include "canvas/GraphicSettings.h"
#include "comm/LiveValues.h"
#include "project/XmlWriter.h"
#include "shell/EditorColors.h"

#include "CanvasTestSupport.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPalette>

#include <map>
#include <utility>

namespace tarvik::test {
namespace {

TEST(GraphicAttributesTest, Kinds) {
    // The numbers 0 and 6 sit just outside the known range 1 to 5, and an absent TYPE behaves like
    // one that is not a number: all of these give no kind instead of a default one.
    const std::pair<std::optional<std::string>, std::optional<GraphicKind>> cases[] = {
        {"1", GraphicKind::line}, {"2", GraphicKind::rectangle}, {"3", GraphicKind::ellipse},
        {"4", GraphicKind::text}, {"5", GraphicKind::button},    {"0", std::nullopt},
        {"6", std::nullopt},      {"x", std::nullopt},           {std::nullopt, std::nullopt},
    };
    for (const auto& [type, kind] : cases) {
        XmlNode node("GRAPHICS");
        // The value comes first and the name second. Passing nullopt leaves the element without
        // the attribute, which makes the last row of the table.
        node.setAttribute(type, "TYPE");
        EXPECT_EQ(GraphicAttributes::kind(node), kind) << type.value_or("(none)");
    }
}

// Stored colours hold blue, green and red from the high byte down: $FF8000 is blue 255, green 128,
// red 0. The text 255 is read as hexadecimal 000255, so red is 55, green 02 and blue 00. $FF000008
// and $FF000012 take the palette's text colour, while $FF000007, $20000000 and unreadable, empty
// or absent values give the caller's fallback.
TEST(GraphicAttributesTest, Colours) {
    // The colour 1, 2, 3 matches none of the fixed colours in the table, so a fallback cannot be
    // mistaken for a parsed value.
    const QColor fallback(1, 2, 3);
    const QColor text = QGuiApplication::palette().color(QPalette::WindowText);
    // Without "$" the text is still read as hexadecimal first.
    const std::pair<std::optional<std::string>, QColor> cases[] = {
        {"$0000FF", QColor(255, 0, 0)},
        {"$FF8000", QColor(0, 128, 255)},
        {"255", QColor(0x55, 0x02, 0)},
        {"$FF000008", text},
        {"$FF000012", text},
        {"$FF000007", fallback},
        {"$20000000", fallback},
        {"garbage", fallback},
        {"", fallback},
        {std::nullopt, fallback},
    };
    for (const auto& [stored, colour] : cases) {
        XmlNode pen("PEN");
        pen.setAttribute(stored, "COLOR");
        // rgba() compares the 8-bit channels. QColor's own comparison also looks at the colour
        // specification and wider channels, so colours that paint alike could differ there.
        EXPECT_EQ(GraphicAttributes::color(&pen, "COLOR", fallback).rgba(), colour.rgba())
            << stored.value_or("(none)");
    }
    // A null element counts as one without the attribute.
    EXPECT_EQ(GraphicAttributes::color(nullptr, "COLOR", fallback), fallback);
}

TEST(GraphicAttributesTest, PenBrushAndFont) {
    QvnProject project = emptyProject();
    const XmlNodePtr rectangle =
        project.newGraphic(GraphicKind::rectangle, "List 1", {{0, 0}, {1, 1}}).node;
    // Red is the fallback here. The new rectangle brings its own black pen, and the stored colour
    // wins.
    EXPECT_EQ(GraphicAttributes::penColor(*rectangle, Qt::red), QColor(Qt::black));
    EXPECT_EQ(GraphicAttributes::penWidth(*rectangle), 1);
    EXPECT_EQ(GraphicAttributes::brushColor(*rectangle), QColor(Qt::white));
    EXPECT_FALSE(GraphicAttributes::isHollow(*rectangle));
    // STYLE 1 on the brush is what makes the object hollow; its colour is left alone.
    rectangle->child("BRUSH")->setAttribute("1", "STYLE");
    rectangle->child("PEN")->setAttribute("3", "WIDTH");
    EXPECT_TRUE(GraphicAttributes::isHollow(*rectangle));
    EXPECT_EQ(GraphicAttributes::penWidth(*rectangle), 3);

    // With no PEN, BRUSH or FONT child the readers still answer: a fully transparent brush, a pen
    // 1 wide, and 8 points of font size, which is 8 * 96 / 72 = 10.67 pixels.
    XmlNode bare("GRAPHICS");
    EXPECT_EQ(GraphicAttributes::brushColor(bare).alpha(), 0);
    EXPECT_EQ(GraphicAttributes::penWidth(bare), 1);
    EXPECT_DOUBLE_EQ(GraphicAttributes::fontPixelSize(bare), 8 * 96.0 / 72);

    const XmlNodePtr text = project.newGraphic(GraphicKind::text, "List 1", {{0, 0}}).node;
    // Sizes are points converted at 96 pixels per 72 points: 12 gives 16 and 9.5 gives 12.67. The
    // word nan has its own row because common number parsers accept it as a value; it must end at
    // 8 points like other unreadable text.
    const std::pair<const char*, double> sizes[] = {
        {"12", 16}, {"9.5", 9.5 * 96 / 72}, {"big", 8 * 96.0 / 72}, {"nan", 8 * 96.0 / 72}};
    for (const auto& [size, pixels] : sizes) {
        text->child("FONT")->setAttribute(size, "SIZE");
        EXPECT_DOUBLE_EQ(GraphicAttributes::fontPixelSize(*text), pixels) << size;
    }
    // Flags are exactly "True".
    text->child("FONT")->setAttribute("True", "BOLD");
    text->child("FONT")->setAttribute("true", "ITALIC");
    EXPECT_TRUE(GraphicAttributes::isBold(*text));
    EXPECT_FALSE(GraphicAttributes::isItalic(*text));
}

TEST(GraphicAttributesTest, TextLineBreaks) {
    // The file ends lines with carriage return and newline, the editor with newline alone. A break
    // at the very end is kept, so the text does not lose its last, empty line.
    EXPECT_EQ(GraphicAttributes::editableText(QStringLiteral("a\r\nb\r\n")),
              QStringLiteral("a\nb\n"));
    EXPECT_EQ(GraphicAttributes::storedText(QStringLiteral("a\nb")), QStringLiteral("a\r\nb"));
}

// Zero of the types tried is inactive and other values are active, so -2 counts as on. Converting
// to an integer first would fail for 0.25, which would become 0. Negative zero equals zero and is
// inactive, as is a pin with no value.
TEST(GraphicAttributesTest, BitActivity) {
    EXPECT_TRUE(GraphicAttributes::isBitActive(PinState{SimValue(true)}));
    EXPECT_FALSE(GraphicAttributes::isBitActive(PinState{SimValue(false)}));
    EXPECT_TRUE(GraphicAttributes::isBitActive(PinState{SimValue(std::int16_t(-2))}));
    EXPECT_FALSE(GraphicAttributes::isBitActive(PinState{SimValue(std::int32_t(0))}));
    EXPECT_FALSE(GraphicAttributes::isBitActive(PinState{SimValue(-0.0f)}));
    EXPECT_TRUE(GraphicAttributes::isBitActive(PinState{SimValue(0.25f)}));
    EXPECT_FALSE(GraphicAttributes::isBitActive(std::nullopt));
}

TEST(GraphicAttributesTest, ActiveColours) {
    // The current state is hollow, so the check at the end of the loop proves that being active
    // turns the fill on, whichever colours are stored.
    const GraphicAttributes::LiveColors current{QColor(1, 1, 1), QColor(2, 2, 2), true};
    struct Case {
        const char* name;
        std::optional<std::string> pen;
        std::optional<std::string> brush;
        QColor activePen;
        QColor activeBrush;
    };
    // An absent BRUSH_COLOR and an unreadable one differ: with none the fill turns red, with zz
    // the current brush stays. The pen has no such default and keeps its current colour both
    // times. In the last row $FF0000 is blue and $000080 is red 128, by the same blue, green, red
    // order.
    const Case cases[] = {
        {"no colours: the pen stays, the fill turns red", std::nullopt, std::nullopt, current.pen,
         QColor(255, 0, 0)},
        {"the no-change colour keeps the pen", "$20000000", "$00FF00", current.pen,
         QColor(0, 255, 0)},
        {"so does any colour the editor cannot read", "$2000000", "zz", current.pen, current.brush},
        {"own colours", "$FF0000", "$000080", QColor(0, 0, 255), QColor(128, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XmlNode graphic("GRAPHICS");
        const XmlNodePtr input = graphic.append(XmlNode::make("INPUT"));
        input->setAttribute(c.pen, "PEN_COLOR");
        input->setAttribute(c.brush, "BRUSH_COLOR");
        const auto active = GraphicAttributes::activeColors(graphic, current);
        EXPECT_EQ(active.pen.rgba(), c.activePen.rgba());
        EXPECT_EQ(active.brush.rgba(), c.activeBrush.rgba());
        EXPECT_FALSE(active.hollow);
    }
}

// The third argument is the value at which the frame is empty and the fourth the one at which it
// is full, so the share is (value - third) / (fourth - third). For 25 between 100 and 0 that is
// -75 / -100 = 0.75, a width of 75; between 0 and 100 it is 0.25, a width of 25. The left edge
// stays at 10.
TEST(GraphicAttributesTest, ScaledFrames) {
    const QRectF wide(10, 10, 100, 20);
    const QRectF square(0, 0, 40, 40);
    const auto number = [](float value) {
        return std::optional<PinState>(PinState{SimValue(value)});
    };
    EXPECT_EQ(GraphicAttributes::scaledFrame(wide, number(25), 100, 0), QRectF(10, 10, 75, 20));
    EXPECT_EQ(GraphicAttributes::scaledFrame(wide, number(25), 0, 100), QRectF(10, 10, 25, 20));
    // A value beyond either limit gives the whole frame and is not clamped to an empty one: 150
    // between 100 and 0 is a share of -0.5 and still yields the full width.
    EXPECT_EQ(GraphicAttributes::scaledFrame(wide, number(150), 100, 0), wide);
    EXPECT_EQ(GraphicAttributes::scaledFrame(wide, number(-5), 100, 0), wide);
    // Equal limits would mean dividing by zero, and an absent value has no share at all. Both
    // leave the frame as it is.
    EXPECT_EQ(GraphicAttributes::scaledFrame(wide, number(5), 5, 5), wide);
    EXPECT_EQ(GraphicAttributes::scaledFrame(wide, std::nullopt, 0, 100), wide);
    // A square shrinks in height with its bottom edge fixed.
    EXPECT_EQ(GraphicAttributes::scaledFrame(square, number(25), 0, 100), QRectF(0, 30, 40, 10));
    // A bool scales as 0 or 1: true between 0 and 2 is one half, so the height becomes 20 and the
    // top edge moves down to 20.
    EXPECT_EQ(GraphicAttributes::scaledFrame(square, PinState{SimValue(true)}, 0, 2),
              QRectF(0, 20, 40, 20));
}

// Live input values by (block, pin).
class FakeLiveValues : public LiveValues {
public:
    // A pair missing from the map means that the pin has no value. Tests fill it directly before
    // they ask for colours or frames.
    std::map<std::pair<std::int64_t, int>, PinState> inputs;

    std::optional<PinState> outputValue(std::int64_t, int) const override { return std::nullopt; }
    std::optional<PinState> inputValue(std::int64_t module, int index,
                                       bool isParam) const override {
        // A request for a parameter gets no value even when an input of the same index is in the
        // map, so a caller that passed the wrong flag would not find these inputs.
        const auto found = inputs.find({module, index});
        if (isParam || found == inputs.end()) {
            return std::nullopt;
        }
        return found->second;
    }
    const SimDisplays* displays() const override { return nullptr; }
};

// INPUT and VALUE get the same binding, so one table checks both paths: INPUT drives the colours
// and VALUE the frame. Without a usable value the stored brush, the hollow flag and the full frame
// come back unchanged.
TEST(GraphicAttributesTest, LiveBindingsActOnlyThroughAValidBinding) {
    FakeLiveValues live;
    live.inputs[{3, 1}] = PinState{SimValue(true)};
    live.inputs[{3, 2}] = PinState{SimValue(25.0f)};
    const GraphicAttributes::LiveColors stored{QColor(1, 1, 1), QColor(2, 2, 2), true};
    const QRectF frame(0, 0, 100, 20);
    struct Case {
        const char* name;
        std::vector<XmlAttribute> binding;
        bool active;
        QRectF scaled;
    };
    // These bindings have no LOW or HIGH, so the limits are 0 and 100: true counts as 1 and gives
    // a width of 1, the number 25 a width of 25. Pin 4294967297 is 2^32 + 1. Cut to 32 bits it
    // would become pin 1, which holds true, so it must be rejected before any narrowing.
    const Case cases[] = {
        {"a true input: 1 of 100",
         {{"IN_MODULE_ID", "3"}, {"IN_PIN_ID", "1"}},
         true,
         {0, 0, 1, 20}},
        {"a number", {{"IN_MODULE_ID", "3"}, {"IN_PIN_ID", "2"}}, true, {0, 0, 25, 20}},
        {"no value", {{"IN_MODULE_ID", "3"}, {"IN_PIN_ID", "0"}}, false, frame},
        {"no pin", {{"IN_MODULE_ID", "3"}}, false, frame},
        {"a negative block", {{"IN_MODULE_ID", "-1"}, {"IN_PIN_ID", "1"}}, false, frame},
        {"a pin beyond every block",
         {{"IN_MODULE_ID", "3"}, {"IN_PIN_ID", "4294967297"}},
         false,
         frame},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XmlNode graphic("GRAPHICS", {{"TYPE", "2"}});
        graphic.append(XmlNode::make("INPUT", c.binding));
        graphic.append(XmlNode::make("VALUE", c.binding));
        const auto colours = GraphicAttributes::liveColors(graphic, stored, live);
        EXPECT_EQ(colours.hollow, !c.active);
        // The binding names no BRUSH_COLOR, hence the default red while active.
        EXPECT_EQ(colours.brush.rgba(), c.active ? QColor(255, 0, 0).rgba() : stored.brush.rgba());
        EXPECT_EQ(GraphicAttributes::liveFrame(graphic, frame, live), c.scaled);
    }
}

// A preset needs a button, a MODE that is 0 or absent, a COMMAND that is not empty, and no pin
// binding. Otherwise the result is nullopt and not an empty string, so a caller can tell that
// there is no graph to open.
TEST(GraphicAttributesTest, GraphPresetOfAButton) {
    struct Case {
        const char* name;
        std::vector<XmlAttribute> attributes;
        bool bound;
        std::optional<QString> preset;
    };
    const Case cases[] = {
        {"mode 0", {{"TYPE", "5"}, {"MODE", "0"}, {"COMMAND", "Teplota"}}, false, "Teplota"},
        {"no mode", {{"TYPE", "5"}, {"COMMAND", "Teplota"}}, false, "Teplota"},
        {"a pin binding wins", {{"TYPE", "5"}, {"COMMAND", "Teplota"}}, true, std::nullopt},
        {"no command", {{"TYPE", "5"}, {"COMMAND", ""}}, false, std::nullopt},
        {"mode 1 runs no graph",
         {{"TYPE", "5"}, {"MODE", "1"}, {"COMMAND", "x"}},
         false,
         std::nullopt},
        {"not a button", {{"TYPE", "2"}, {"COMMAND", "Teplota"}}, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XmlNode button("GRAPHICS", c.attributes);
        if (c.bound) {
            // No project or live value stands behind block 1 here: the binding alone is enough to
            // suppress the preset.
            button.append(XmlNode::make("INPUT", {{"IN_MODULE_ID", "1"}, {"IN_PIN_ID", "0"}}));
        }
        EXPECT_EQ(GraphicAttributes::graphPreset(button), c.preset);
    }
}

TEST(GraphicAttributesTest, ChoicesAndPinModes) {
    // ASSERT ends the test at once on a wrong size, before index 4 below could read past the end
    // of a shorter list.
    ASSERT_EQ(GraphicAttributes::penStyles().size(), 6u);
    EXPECT_STREQ(GraphicAttributes::penStyles()[4].label, "Dvojitě čerchovaná");
    EXPECT_STREQ(GraphicAttributes::buttonModes()[1].label, "Spustit příkaz");
    EXPECT_EQ(GraphicAttributes::commandLabel(0), QStringLiteral("Název grafu"));
    // A mode outside the known ones still gets a label, so a button with such a MODE has something
    // to show beside its command.
    EXPECT_EQ(GraphicAttributes::commandLabel(5), QStringLiteral("Klávesy"));
    XmlNode button("GRAPHICS");
    button.setAttribute("True", "BISTABIL");
    EXPECT_EQ(GraphicAttributes::pinMode(button), 1);
    // BISTABIL is still set at this point, so TRACKBAR takes precedence when both flags are
    // present.
    button.setAttribute("True", "TRACKBAR");
    EXPECT_EQ(GraphicAttributes::pinMode(button), 2);
}

// Objects as files hold them, with what the editor cannot show exactly: system colours, the
// no-change colour, fractional font sizes, both pin-mode flags, an unknown MODE, attributes
// and children nothing interprets.
QvnProject loadedObjects() {
    // Tests pick these objects by position: 0 line, 1 rectangle, 2 text, 3 button, 4 the unknown
    // kind. Another object belongs at the end, or those indexes would point at the wrong ones.
    QvnProject project = emptyProject();
    const XmlNodePtr line = project.newGraphic(GraphicKind::line, "List 1", {{0, 0}, {5, 5}}).node;
    line->child("PEN")->setAttribute("$FF000012", "COLOR");
    line->setAttribute("Foo", "CUSTOM");

    const XmlNodePtr rectangle =
        project.newGraphic(GraphicKind::rectangle, "List 1", {{0, 0}, {5, 5}}).node;
    rectangle->child("PEN")->setAttribute("$FF000005", "COLOR");
    rectangle->child("BRUSH")->setAttribute("$FF00000F", "COLOR");
    rectangle->append(XmlNode::make(
        "INPUT", {{"IN_MODULE_ID", "3"}, {"IN_PIN_ID", "1"}, {"PEN_COLOR", "$20000000"}}));
    rectangle->append(XmlNode::make("VALUE", {{"IN_MODULE_ID", "3"}, {"LOW", "abc"}}));
    rectangle->append(XmlNode::make("PICTURE", {}, {XmlNode::make("DATA", {}, {}, "AAAA")}));

    const XmlNodePtr text =
        project.newGraphic(GraphicKind::text, "List 1", {{0, 0}}, std::string("a\r\nb")).node;
    text->child("FONT")->setAttribute("9.5", "SIZE");
    text->setAttribute("yes", "TRANSPARENT");

    const XmlNodePtr button =
        project.newGraphic(GraphicKind::button, "List 1", {{0, 0}, {5, 5}}).node;
    button->setAttribute("5", "MODE");
    button->setAttribute("True", "BISTABIL");
    button->setAttribute("True", "TRACKBAR");
    button->append(XmlNode::make("INPUT", {{"IN_MODULE_ID", "3"}}));

    // newGraphic takes a GraphicKind, which has no entry for TYPE 9, so this element is built by
    // hand and appended to the section.
    XmlNodePtr unknown = XmlNode::make("GRAPHICS", {{"TYPE", "9"}, {"PAGE", "List 1"}});
    unknown->append(XmlNode::make("PEN", {{"COLOR", "$FF000008"}, {"WIDTH", "x"}}));
    project.graphicsSection()->append(unknown);
    return project;
}

// The loaded settings serve as both the new values and the baseline, which leaves no difference to
// write. A value written back from its loaded form would show up here, for example a font size of
// 9.5 saved as 8 or a system colour saved as a fixed one.
TEST(GraphicSettingsTest, WritingUnchangedSettingsLeavesEveryObjectByteIdentical) {
    QvnProject project = loadedObjects();
    const std::string before = XmlWriter::write(*project.root());
    for (const QvnGraphic& graphic : project.graphics()) {
        const GraphicSettings loaded = GraphicSettings::load(*graphic.node);
        loaded.write(*graphic.node, GraphicAttributes::kind(*graphic.node), loaded);
    }
    EXPECT_EQ(XmlWriter::write(*project.root()), before);
}

TEST(GraphicSettingsTest, OnlyChangedSettingsAreWritten) {
    QvnProject project = loadedObjects();
    const XmlNodePtr rectangle = project.graphics()[1].node;
    const GraphicSettings loaded = GraphicSettings::load(*rectangle);
    // The active pen counts as set because PEN_COLOR is present, even though it holds the
    // no-change colour.
    EXPECT_TRUE(loaded.activePenSet);
    GraphicSettings edited = loaded;
    edited.penWidth = 4;
    edited.inputPin = 2;
    // The last argument is the baseline. The pen width and the input pin differ from it, so those
    // two attributes change and their neighbours stay.
    edited.write(*rectangle, GraphicKind::rectangle, loaded);

    const XmlNodePtr pen = rectangle->child("PEN");
    EXPECT_EQ(pen->attribute("COLOR"), "$FF000005");
    EXPECT_EQ(pen->attribute("WIDTH"), "4");
    const XmlNodePtr input = rectangle->child("INPUT");
    // Comparing the whole list fixes the order too: the new pin replaces the old one in place,
    // between the block and the colour.
    EXPECT_EQ(input->attributes,
              (std::vector<XmlAttribute>{
                  {"IN_MODULE_ID", "3"}, {"IN_PIN_ID", "2"}, {"PEN_COLOR", "$20000000"}}));
    EXPECT_EQ(rectangle->child("VALUE")->attribute("LOW"), "abc");
}

TEST(GraphicSettingsTest, ChangedColoursAreWrittenAsBlueGreenRed) {
    QvnProject project = loadedObjects();
    const XmlNodePtr text = project.graphics()[2].node;
    const GraphicSettings loaded = GraphicSettings::load(*text);
    // The setting cannot hold the stored 9.5 and shows 8 instead. The baseline has the same 8, so
    // write sees no change and the file keeps 9.5.
    EXPECT_EQ(loaded.fontSize, 8);
    EXPECT_EQ(loaded.text, QStringLiteral("a\nb"));
    GraphicSettings edited = loaded;
    edited.fontColor = QColor(0x12, 0x34, 0x56);
    edited.bold = true;
    edited.write(*text, GraphicKind::text, loaded);
    const XmlNodePtr font = text->child("FONT");
    // Red 12, green 34 and blue 56 go out in reverse order.
    EXPECT_EQ(font->attribute("COLOR"), "$563412");
    EXPECT_EQ(font->attribute("BOLD"), "True");
    EXPECT_EQ(font->attribute("SIZE"), "9.5");
    EXPECT_EQ(text->attribute("TRANSPARENT"), "yes");
}

TEST(GraphicSettingsTest, TextsAreStoredWithCarriageReturns) {
    QvnProject project = loadedObjects();
    const XmlNodePtr text = project.graphics()[2].node;
    const GraphicSettings loaded = GraphicSettings::load(*text);
    GraphicSettings edited = loaded;
    edited.text = QStringLiteral("first\nsecond");
    // The stored yes is not the exact True, so it loads as off. Switching it on is therefore a
    // change, and True replaces the yes.
    edited.transparent = true;
    edited.write(*text, GraphicKind::text, loaded);
    EXPECT_EQ(text->attribute("TEXT"), "first\r\nsecond");
    EXPECT_EQ(text->attribute("TRANSPARENT"), "True");
    EXPECT_EQ(GraphicSettings::load(*text).text, QStringLiteral("first\nsecond"));
}

TEST(GraphicSettingsTest, ANewBindingStoresEveryValueItShows) {
    QvnProject project = emptyProject();
    const XmlNodePtr button =
        project.newGraphic(GraphicKind::button, "List 1", {{0, 0}, {5, 5}}).node;
    const GraphicSettings loaded = GraphicSettings::load(*button);
    EXPECT_EQ(loaded.low, QStringLiteral("0"));
    EXPECT_EQ(loaded.high, QStringLiteral("100"));
    GraphicSettings edited = loaded;
    // Just the block changes, yet the whole binding must be written. Pin, LOW and HIGH equal the
    // baseline, so a plain comparison would leave them out, although the settings had shown 0 and
    // 100.
    edited.inputModule = 7;
    edited.write(*button, GraphicKind::button, loaded);
    EXPECT_EQ(button->child("INPUT")->attributes,
              (std::vector<XmlAttribute>{
                  {"IN_MODULE_ID", "7"}, {"IN_PIN_ID", "0"}, {"LOW", "0"}, {"HIGH", "100"}}));

    // A binding without LOW and HIGH shows 0 and 1; choosing a block where the element names
    // none yet makes a whole binding too.
    QvnProject loadedProject = loadedObjects();
    const XmlNodePtr bound = loadedProject.graphics()[3].node;
    // The INPUT element stays but no longer names a block. That loads as -1, the same number that
    // stands for no block when settings are written.
    bound->child("INPUT")->setAttribute(std::nullopt, "IN_MODULE_ID");
    const GraphicSettings unbound = GraphicSettings::load(*bound);
    EXPECT_EQ(unbound.inputModule, -1);
    EXPECT_EQ(unbound.high, QStringLiteral("1"));
    GraphicSettings chosen = unbound;
    chosen.inputModule = 2;
    chosen.write(*bound, GraphicKind::button, unbound);
    EXPECT_EQ(bound->child("INPUT")->attributes,
              (std::vector<XmlAttribute>{
                  {"IN_MODULE_ID", "2"}, {"IN_PIN_ID", "0"}, {"LOW", "0"}, {"HIGH", "1"}}));
}

TEST(GraphicSettingsTest, ChoosingNoBlockRemovesTheBindings) {
    QvnProject project = loadedObjects();
    const XmlNodePtr rectangle = project.graphics()[1].node;
    // A second INPUT checks that removal does not stop at the first match: child() finding none
    // afterwards means that both are gone.
    rectangle->append(XmlNode::make("INPUT", {{"IN_MODULE_ID", "4"}}));
    const GraphicSettings loaded = GraphicSettings::load(*rectangle);
    GraphicSettings edited = loaded;
    edited.inputModule = -1;
    edited.valueModule = -1;
    edited.write(*rectangle, GraphicKind::rectangle, loaded);
    EXPECT_FALSE(rectangle->child("INPUT"));
    EXPECT_FALSE(rectangle->child("VALUE"));
    EXPECT_TRUE(rectangle->child("PICTURE"));
}

TEST(GraphicSettingsTest, SwitchingTheOwnPenColourOff) {
    QvnProject project = loadedObjects();
    const XmlNodePtr rectangle = project.graphics()[1].node;
    const GraphicSettings loaded = GraphicSettings::load(*rectangle);
    GraphicSettings edited = loaded;
    edited.activePenSet = false;
    edited.write(*rectangle, GraphicKind::rectangle, loaded);
    // INPUT itself stays, since its block is still chosen. BRUSH_COLOR was absent before, and the
    // red shown for it must not be written as a side effect.
    EXPECT_FALSE(rectangle->child("INPUT")->attribute("PEN_COLOR"));
    EXPECT_FALSE(rectangle->child("INPUT")->attribute("BRUSH_COLOR"));
}

TEST(GraphicSettingsTest, PinModeWritesBothFlags) {
    // Each row holds the chosen mode and the flags expected afterwards, BISTABIL first and
    // TRACKBAR second. The loaded button has both flags and so starts in mode 2; modes 0 and 1
    // must remove the flags they do not use.
    const std::pair<std::int64_t, std::pair<std::optional<std::string>, std::optional<std::string>>>
        cases[] = {{0, {std::nullopt, std::nullopt}},
                   {1, {"True", std::nullopt}},
                   {2, {std::nullopt, "True"}}};
    for (const auto& [mode, flags] : cases) {
        QvnProject project = loadedObjects();
        const XmlNodePtr button = project.graphics()[3].node;
        const GraphicSettings loaded = GraphicSettings::load(*button);
        EXPECT_EQ(loaded.pinMode, 2);
        EXPECT_EQ(loaded.mode, 5);
        GraphicSettings edited = loaded;
        edited.pinMode = mode;
        // A slider that stays a slider keeps its BISTABIL.
        edited.write(*button, GraphicKind::button, loaded);
        EXPECT_EQ(button->attribute("BISTABIL"), mode == 2 ? "True" : flags.first) << mode;
        EXPECT_EQ(button->attribute("TRACKBAR"), flags.second) << mode;
        EXPECT_EQ(button->attribute("MODE"), "5");
    }
}

// Changing one setting of an absent child creates it with its other attributes filled from the
// loaded defaults: style 2 brings black and width 1 along. BRUSH has no changed setting and is not
// created.
TEST(GraphicSettingsTest, AMissingChildIsMadeWholeWhenItsSettingsChange) {
    XmlNode line("GRAPHICS", {{"TYPE", "1"}});
    const GraphicSettings loaded = GraphicSettings::load(line);
    GraphicSettings edited = loaded;
    edited.penStyle = 2;
    edited.write(line, GraphicKind::line, loaded);
    ASSERT_TRUE(line.child("PEN"));
    EXPECT_EQ(line.child("PEN")->attributes,
              (std::vector<XmlAttribute>{{"COLOR", "$000000"}, {"STYLE", "2"}, {"WIDTH", "1"}}));
    EXPECT_FALSE(line.child("BRUSH"));

    // An object of no known kind is written as a rectangle.
    XmlNode unknown("GRAPHICS", {{"TYPE", "9"}});
    const GraphicSettings bare = GraphicSettings::load(unknown);
    GraphicSettings clear = bare;
    clear.brushClear = true;
    // kind() gives no value for TYPE 9, and write accepts that. Clearing the brush stores the
    // default white together with STYLE 1, the hollow style.
    clear.write(unknown, GraphicAttributes::kind(unknown), bare);
    EXPECT_EQ(unknown.child("BRUSH")->attributes,
              (std::vector<XmlAttribute>{{"COLOR", "$FFFFFF"}, {"STYLE", "1"}}));
    EXPECT_FALSE(unknown.child("PEN"));
}

TEST(GraphicSettingsTest, SystemColoursLoadAsTheirCurrentColour) {
    QvnProject project = loadedObjects();
    const GraphicSettings line = GraphicSettings::load(*project.graphics()[0].node);
    EXPECT_EQ(line.penColor, QGuiApplication::palette().color(QPalette::WindowText));
    const GraphicSettings rectangle = GraphicSettings::load(*project.graphics()[1].node);
    // The no-change colour names no system colour: the active pen shows as the text colour.
    EXPECT_EQ(rectangle.activePen, QGuiApplication::palette().color(QPalette::WindowText));
    // No BRUSH_COLOR is stored, so the active fill shows its default.
    EXPECT_EQ(rectangle.activeBrush, QColor(Qt::red));
    // A rectangle takes its limits from VALUE. LOW is kept as text even when it is no number, and
    // the absent HIGH shows 100, whereas a button's INPUT without HIGH shows 1.
    EXPECT_EQ(rectangle.low, QStringLiteral("abc"));
    EXPECT_EQ(rectangle.high, QStringLiteral("100"));
}

} // namespace
} // namespace tarvik::test

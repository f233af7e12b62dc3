/*
 * Draws small project pages into images with SheetRenderer, at ten pixels to the point, and
 * compares single pixels, run heights and inked boxes with the expected colours and sizes. The
 * sheet fixtures build a project, and each render lays the page out again, so a change to the
 * project or to the live values shows in the next picture. A SheetState carries what varies
 * between renders: selection, grid, printing, dark tones and a pointer to live values, which have
 * to outlive the render. Readings are taken in points from the image's corner, and most expected
 * colours are worked out as a tone laid over the white ground.
 */
#include "canvas/SheetRenderer.h"

#include "canvas/BlockPainter.h"
#include "canvas/GraphicPainter.h"
#include "canvas/WirePainter.h"
#include "comm/LiveValues.h"
#include "shell/EditorColors.h"
#include "shell/EditorFonts.h"

#include "CanvasTestSupport.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPicture>

#include <cmath>
#include <map>
#include <string>
#include <utility>

namespace tarvik::test {
namespace {

// Pictures are drawn at ten pixels per point, so that widths can be counted in pixels.
constexpr qreal zoom = 10;
// Sheet::render puts this in when a state names no valid accent. No grey comes within 40 of it on
// both red and green, so a grey border or a white ground cannot pass for the accent.
const QColor accent(0, 200, 0);

/// Live values set by the test; anything not set has no value.
class FakeLive : public LiveValues {
public:
    // Keyed by block id and output index: outputs[{1, 0}] is the first output of block 1.
    std::map<std::pair<std::int64_t, int>, PinState> outputs;
    // Keyed by block id and input index. The flag that inputValue also receives is no part of the
    // key, so one entry answers for both of its values.
    std::map<std::pair<std::int64_t, int>, PinState> inputs;

    std::optional<PinState> outputValue(std::int64_t module, int output) const override {
        // find rather than operator[], which would insert a default state and cannot be used in a
        // const method; a missing key has to come back as "no value".
        const auto found = outputs.find({module, output});
        return found != outputs.end() ? std::optional(found->second) : std::nullopt;
    }
    std::optional<PinState> inputValue(std::int64_t module, int index, bool) const override {
        const auto found = inputs.find({module, index});
        return found != inputs.end() ? std::optional(found->second) : std::nullopt;
    }
    const SimDisplays* displays() const override { return nullptr; }
};

// An empty project and the page it is drawn from. Tests add nodes to the project and call render
// as often as they need; nothing is kept between calls but the project itself.
struct Sheet {
    QvnProject project = emptyProject();
    QString page = QStringLiteral("List 1");

    // Draws the page area (0, 0) to the size, which may be moved by an origin.
    QImage render(SheetState state, QRectF area = QRectF(0, 0, 320, 160)) {
        // Laid out on each call, so nodes added or attributes changed since the last render are
        // taken into account.
        const PageLayout layout = testGeometry().page(project, page);
        // The default area of 320 by 160 points gives an image of 3200 by 1600 pixels.
        QImage image((area.size() * zoom).toSize(), QImage::Format_ARGB32);
        // A new QImage holds undefined pixels, and white is the ground that isWhite and overWhite
        // count on.
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.scale(zoom, zoom);
        // Set after the scale, so the shift is in points. The area's top left corner lands on
        // pixel (0, 0); with an area starting at -20, page point 14 is therefore read at 34.
        painter.translate(-area.topLeft());
        // A default QColor is invalid. The state came by value, so filling the accent in leaves
        // the caller's copy alone.
        if (!state.accent.isValid()) {
            state.accent = accent;
        }
        SheetRenderer(painter, layout, project, page, std::move(state)).draw(area);
        return image;
    }
};

QColor pixel(const QImage& image, qreal x, qreal y) {
    return image.pixelColor(static_cast<int>(x * zoom), static_cast<int>(y * zoom));
}

// Faint edges count as white down to 251 in each channel; one channel at 250 or below makes the
// pixel ink, so a light shadow is already seen as not white.
bool isWhite(const QColor& color) {
    return color.red() > 250 && color.green() > 250 && color.blue() > 250;
}

// Compares channel by channel, so a single channel beyond the tolerance decides against a match.
// Alpha is not looked at.
bool near(const QColor& a, const QColor& b, int tolerance = 12) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// The colour over white at that opacity.
QColor overWhite(const QColor& color, double opacity) {
    // Mixes one channel with the white below it. At 0.85 a channel of 0 becomes 38.25, rounded to
    // 38, and one of 255 stays 255, so red turns into (255, 38, 38).
    const auto mix = [opacity](int c) {
        return static_cast<int>(std::lround(c * opacity + 255 * (1 - opacity)));
    };
    return QColor(mix(color.red()), mix(color.green()), mix(color.blue()));
}

// The height of the coloured run through the point, in points.
qreal thickness(const QImage& image, qreal x, qreal y) {
    // Walks up and down from the given pixel until the next one is white or the image ends. The
    // starting pixel itself is not tested, so a point on bare ground measures 0.1, not 0.
    const int column = static_cast<int>(x * zoom);
    int top = static_cast<int>(y * zoom);
    int bottom = top;
    while (top > 0 && !isWhite(image.pixelColor(column, top - 1))) {
        --top;
    }
    while (bottom + 1 < image.height() && !isWhite(image.pixelColor(column, bottom + 1))) {
        ++bottom;
    }
    // Both end rows belong to the run, hence the 1: rows 343 to 356 are 14 pixels, or 1.4 points.
    return (bottom - top + 1) / zoom;
}

using Attributes = std::vector<XmlAttribute>;

// Gate 1 at the left drives gate 2 through one straight wire at y = 35 from x = 22 to 200.
struct WireSheet : Sheet {
    // The node inside the project, kept so that a test can change the wire's attributes before
    // rendering.
    XmlNodePtr wire;

    explicit WireSheet(std::vector<XmlAttribute> attributes = {}) {
        addBlock(project, {.id = 1, .outputs = pins("Q", 1)});
        addBlock(project, {.id = 2, .x = 200, .inputs = pins("A", 1)});
        attributes.insert(attributes.end(), {{"OUT_MODULE_ID", "1"},
                                             {"OUT_PIN_ID", "0"},
                                             {"IN_MODULE_ID", "2"},
                                             {"IN_PIN_ID", "0"}});
        wire = addWire(project, false, std::move(attributes));
    }
    // Takes the colour from the laid out wire, so it follows the type the layout gives it. Index 0
    // is right as long as the sheet holds this one wire.
    QColor typeColor() {
        return EditorColors::pinTypeColor(testGeometry().page(project, page).wires.at(0).type);
    }
};

constexpr qreal wireY = 35;
// About halfway between the two gates, away from both of their frames and shadows.
constexpr qreal wireMidX = 110;

TEST(SheetRendererTest, WireWidthsAndColours) {
    struct Case {
        const char* name;
        std::vector<XmlAttribute> attributes;
        // Id of the selected block, which also lifts the wires at its ends; 7 in the table is
        // neither end of this wire.
        std::optional<std::int64_t> selected;
        qreal width;
        // Opacity of the wire's own colour; none for a red COLOR.
        double opacity;
    };
    // The expected width is WIDTH plus 0.4, and 0.8 more when a block at either end is selected: 3
    // gives 3.4, or 4.2 selected, and a missing WIDTH gives 1.4 or 2.2. Widths of 0 and below
    // count as 1, and an unreadable COLOR leaves the type's colour in place.
    const Case cases[] = {
        {"plain", {}, std::nullopt, 1.4, 0.85},
        {"width 1", {{"WIDTH", "1"}}, std::nullopt, 1.4, 0.85},
        {"width 3", {{"WIDTH", "3"}}, std::nullopt, 3.4, 0.85},
        {"width 0", {{"WIDTH", "0"}}, std::nullopt, 1.4, 0.85},
        {"width -2", {{"WIDTH", "-2"}}, std::nullopt, 1.4, 0.85},
        {"source selected", {{"WIDTH", "3"}}, 1, 4.2, 1},
        {"target selected", {}, 2, 2.2, 1},
        {"other selected", {}, 7, 1.4, 0.85},
        {"unreadable colour", {{"COLOR", "$xyz"}}, std::nullopt, 1.4, 0.85},
    };
    for (const Case& c : cases) {
        WireSheet sheet(c.attributes);
        SheetState state;
        state.selected = c.selected;
        const QImage image = sheet.render(state);
        // The tolerance of 0.25 allows two pixel rows for soft edges, well below the 0.8 that a
        // selection adds.
        EXPECT_NEAR(thickness(image, wireMidX, wireY), c.width, 0.25) << c.name;
        EXPECT_TRUE(near(pixel(image, wireMidX, wireY), overWhite(sheet.typeColor(), c.opacity)))
            << c.name;
    }

    // The colour is written with blue first and red last, so $0000FF is pure red. It is drawn at
    // the same 0.85 as a type's colour.
    WireSheet red(Attributes{{"COLOR", "$0000FF"}});
    EXPECT_TRUE(near(pixel(red.render({}), wireMidX, wireY), overWhite(Qt::red, 0.85)));
}

TEST(SheetRendererTest, LiveWireStyles) {
    const QColor signal = EditorColors::signalRed();
    struct Case {
        const char* name;
        PinState state;
        qreal width;
        bool isRed;
    };
    // The second member of the state marks an error when it is not 0: the same number 7 is a plain
    // line with 0 and a red dashed one with 3.
    const Case cases[] = {
        {"true", {SimValue(true), 0}, 5, false},
        {"false", {SimValue(false), 0}, 1.4, false},
        {"number", {SimValue(std::int16_t(7)), 0}, 1.6, false},
        {"error", {SimValue(std::int16_t(7)), 3}, 1.6, true},
    };
    for (const Case& c : cases) {
        // Without live values this wire would be 3.4 wide, or 4.2 with its source selected. No
        // expected width in the table is either of these, so the live style has to replace both.
        WireSheet sheet(Attributes{{"WIDTH", "3"}});
        FakeLive live;
        live.outputs[{1, 0}] = c.state;
        SheetState state;
        state.live = &live;
        // The selected block's emphasis gives way to the live style.
        state.selected = 1;
        const QImage image = sheet.render(state);
        // Within a dash of a dashed line, clear of the source's shadow and value badge.
        const qreal x =
            testGeometry().page(sheet.project, sheet.page).wires.at(0).path.front().x() + 43.5;
        // 43.5 is six dash periods of 4 + 3 points and 1.5 more, which puts the column inside a
        // dash of the error line.
        EXPECT_NEAR(thickness(image, x, wireY), c.width, 0.25) << c.name;
        // Checked both ways: a wire without an error must not pass for pure red. This includes the
        // lit wire, whose signal colour has to stay more than 10 away from Qt::red in some
        // channel.
        EXPECT_EQ(near(pixel(image, x, wireY), Qt::red, 10), c.isRed) << c.name;
        if (c.isRed) {
            // Dashed 4 on, 3 off: some of the line is missing.
            int gaps = 0;
            // Takes 200 readings half a point apart. With 3 of each 7 points bare, some 85 of them
            // are white, while a solid line would give none.
            for (qreal x = 60; x < 160; x += 0.5) {
                gaps += isWhite(pixel(image, x, wireY)) ? 1 : 0;
            }
            EXPECT_GT(gaps, 40) << c.name;
        }
    }

    WireSheet sheet;
    FakeLive live;
    live.outputs[{1, 0}] = {SimValue(true), 0};
    SheetState state;
    state.live = &live;
    const QImage lit = sheet.render(state);
    EXPECT_TRUE(near(pixel(lit, wireMidX, wireY), signal));
    // The lit wire is 5 wide and so reaches 2.5 to each side. Two points above the middle lies in
    // its pale outer band, beyond the full-strength core.
    EXPECT_TRUE(near(pixel(lit, wireMidX, wireY - 2), overWhite(signal, 0.35)));

    // The state holds a pointer to these values, so changing them here is enough for the next
    // render.
    live.outputs[{1, 0}] = {SimValue(false), 0};
    EXPECT_TRUE(
        near(pixel(sheet.render(state), wireMidX, wireY), overWhite(sheet.typeColor(), 0.45)));

    // A source without a value for that output draws the wire as without live values.
    live.outputs.clear();
    live.outputs[{1, 1}] = {SimValue(true), 0};
    EXPECT_NEAR(thickness(sheet.render(state), wireMidX, wireY), 1.4, 0.25);
}

// Takes away just the output index. The wire still names block 1 and is looked up at output 0, so
// the value set for {1, 0} has to light it at the full width of 5.
TEST(SheetRendererTest, MissingSourceIdsAskForBlockZero) {
    WireSheet sheet;
    sheet.wire->removeAttribute("OUT_PIN_ID");
    FakeLive live;
    live.outputs[{1, 0}] = {SimValue(true), 0};
    SheetState state;
    state.live = &live;
    EXPECT_NEAR(thickness(sheet.render(state), wireMidX, wireY), 5, 0.25);
}

// The wire is given a name, a width and a selection, each of which would change a visible wire, to
// show that the stubs of a hidden one ignore them.
TEST(SheetRendererTest, HiddenWireShowsOnlyStubs) {
    WireSheet sheet(Attributes{{"HIDDEN", "True"}, {"NAME", "skryty"}, {"WIDTH", "4"}});
    SheetState state;
    // A wire is named by the pin it ends at: block 2, input side, first input.
    state.selectedWire = WireID{2, PinRef::Side::input, 0};
    const QImage image = sheet.render(state);
    EXPECT_TRUE(isWhite(pixel(image, wireMidX, wireY)));
    const PageLayout layout = testGeometry().page(sheet.project, sheet.page);
    const QPointF first = layout.wires.at(0).path.front();
    // The stub is dashed 3 on, 2 off from its start, 1.4 wide; no halo and no label around it.
    EXPECT_FALSE(isWhite(pixel(image, first.x() + 6.5, wireY)));
    // A visible wire with this WIDTH would measure 4.4, and a halo would make it wider still.
    EXPECT_NEAR(thickness(image, first.x() + 6.5, wireY), 1.4, 0.25);
    // Counted from the start, the dashes cover 0 to 3 and 5 to 8, so 4 falls in a gap and 6.5 in a
    // dash.
    EXPECT_TRUE(isWhite(pixel(image, first.x() + 4, wireY)));
    // The target end has a stub of its own, which runs up to the input at x = 200.
    EXPECT_FALSE(isWhite(pixel(image, 200 - 1, wireY)));
    // A longer stub would have its next dash from 10 to 13, so white at 12 shows that the stub has
    // ended.
    EXPECT_TRUE(isWhite(pixel(image, first.x() + 12, wireY)));
    // This row crosses the place of a visible wire's label, whose lower edge is 7 above the line.
    for (qreal x = first.x() + 6; x < first.x() + 30; x += 0.5) {
        EXPECT_TRUE(isWhite(pixel(image, x, wireY - 10)));
    }
}

TEST(SheetRendererTest, SelectedWireHaloAndHandles) {
    WireSheet sheet;
    SheetState state;
    state.selectedWire = WireID{2, PinRef::Side::input, 0};
    const QImage image = sheet.render(state);
    // The halo is 6 wide around the line.
    EXPECT_NEAR(thickness(image, wireMidX - 20, wireY), 6, 0.25);
    const PageLayout layout = testGeometry().page(sheet.project, sheet.page);
    const WireLayout& wire = layout.wires.at(0);
    // Route vertices are offsets from the first point of the path, not page positions, so the two
    // are added.
    const QPointF handle =
        wire.path.front() + QPointF(static_cast<qreal>(wire.routeVertices().at(0).x),
                                    static_cast<qreal>(wire.routeVertices().at(0).y));
    // The handle's white middle, ringed in the accent colour.
    EXPECT_TRUE(near(pixel(image, handle.x() + 4.5, handle.y()), accent, 40));

    // A printed page leaves the handles out although the wire is still selected in the state.
    state.printing = true;
    EXPECT_FALSE(near(pixel(sheet.render(state), handle.x() + 4.5, handle.y()), accent, 40));

    // The parameter side names another wire.
    state.printing = false;
    // Block and index are the same as before, but the side belongs to the wire's identity. The
    // halo goes and the width falls from 6 back to 1.4.
    state.selectedWire = WireID{2, PinRef::Side::parameter, 0};
    EXPECT_NEAR(thickness(sheet.render(state), wireMidX - 20, wireY), 1.4, 0.25);
}

TEST(SheetRendererTest, WireLabelFollowsItsOffset) {
    // True as soon as one pixel in the area is not white. Steps of 0.2 points look at every second
    // pixel each way, enough to meet the strokes of letters.
    const auto inkAbove = [](const QImage& image, QRectF area) {
        for (qreal y = area.top(); y < area.bottom(); y += 0.2) {
            for (qreal x = area.left(); x < area.right(); x += 0.2) {
                if (!isWhite(pixel(image, x, y))) {
                    return true;
                }
            }
        }
        return false;
    };
    WireSheet plain(Attributes{{"NAME", "MMM"}});
    const PageLayout layout = testGeometry().page(plain.project, plain.page);
    const QPointF first = layout.wires.at(0).path.front();
    // The label's bottom-left corner is 6 right of and 7 above the first point.
    const QRectF standard(first.x() + 6, first.y() - 15, 12, 7);
    // The area ends 8 above the line, one point inside the label's lower edge, so neither the wire
    // nor its soft border can count as ink here.
    EXPECT_TRUE(inkAbove(plain.render({}), standard));
    WireSheet moved(Attributes{{"NAME", "MMM"}, {"NAME_X", "40"}, {"NAME_Y", "-20"}});
    const QImage image = moved.render({});
    EXPECT_FALSE(inkAbove(image, standard));
    // The offsets are added to the standard place. With the line at y = 35 the area's top comes to
    // 35 - 15 - 20 = 0, the first row of the image, so a larger upward offset would be read
    // outside it.
    EXPECT_TRUE(inkAbove(image, standard.translated(40, -20)));
}

// One gate with two inputs and one parameter at (100, 40).
struct BlockSheet : Sheet {
    // The block's node in the project, through which a test can reach its pins and alter them.
    XmlNodePtr block;

    BlockSheet() {
        // The rows are counted through inputs and parameters together: A is row 0, B row 1 and P
        // row 2. The tests below use these numbers, and need A and P to have constants and B to
        // have none.
        block = addBlock(project, {.id = 5,
                                   .x = 100,
                                   .y = 40,
                                   .inputs = {{"A", "I", "4"}, {"B", "I", std::nullopt}},
                                   .params = {{"P", "I", "10"}},
                                   .outputs = pins("Q", 1)});
    }
    // Returned by value, since the page layout it is taken from is gone when the call ends. Adding
    // to the project does not update a copy that was taken earlier.
    BlockLayout layout() { return testGeometry().page(project, page).blocks.at(5); }
};

TEST(SheetRendererTest, BlockBorderShowsTheSelection) {
    // A block can be selected on its own or as a member of a set. Both ways have to give the same
    // border and shadow.
    for (const bool inSelection : {false, true}) {
        BlockSheet sheet;
        const QRectF frame = sheet.layout().frame;
        // On the left border, 3 points above its lower end.
        const QPointF edge(frame.left(), frame.bottom() - 3);
        EXPECT_TRUE(near(pixel(sheet.render({}), edge.x(), edge.y()),
                         QColor::fromRgbF(0.78f, 0.78f, 0.78f), 30));
        SheetState state;
        if (inSelection) {
            state.selection = {5};
        } else {
            state.selected = 5;
        }
        const QImage image = sheet.render(state);
        EXPECT_TRUE(near(pixel(image, edge.x(), edge.y()), accent, 30));
        // The wider shadow of a selected block reaches 5 points out.
        EXPECT_FALSE(isWhite(pixel(image, frame.left() - 5, frame.center().y())));
        // The unselected block is the check on the line before: its own shadow must end short of 5
        // points, or the reading would prove nothing.
        EXPECT_TRUE(isWhite(pixel(sheet.render({}), frame.left() - 5, frame.center().y())));
    }
}

TEST(SheetRendererTest, BlockHeaderParameterBandAndConstants) {
    BlockSheet sheet;
    const BlockLayout layout = sheet.layout();
    const QRectF& frame = layout.frame;
    const QImage image = sheet.render({});
    // Just inside the right end of the column that holds the input and parameter rows.
    const qreal bandX = frame.left() + layout.leftWidth - 1.5;
    // Comes to about (255, 246, 230). White differs from it by 25 in blue, far more than the
    // tolerance of 6 below.
    const QColor orange = overWhite(QColor(255, 165, 0), 0.1);
    // Row 2 is the parameter and carries the tint; row 1, an input, is read at the same place and
    // has to be bare.
    EXPECT_TRUE(near(pixel(image, bandX, BlockPainter::rowCentre(layout, 2) + 5), orange, 6));
    EXPECT_TRUE(isWhite(pixel(image, bandX, BlockPainter::rowCentre(layout, 1) + 5)));
    EXPECT_TRUE(near(pixel(image, frame.center().x(), frame.top() + 26),
                     EditorColors::categoryColor("Bool"), 20));

    // Input A and parameter P show their constants, input B has none.
    const qreal badgeX = frame.left() - 10;
    EXPECT_FALSE(isWhite(pixel(image, badgeX, BlockPainter::rowCentre(layout, 0) - 4)));
    EXPECT_TRUE(isWhite(pixel(image, badgeX, BlockPainter::rowCentre(layout, 1) - 4)));
    EXPECT_FALSE(isWhite(pixel(image, badgeX, BlockPainter::rowCentre(layout, 2) - 4)));

    // A wired input shows no constant though its node keeps a VALUE.
    addBlock(sheet.project, {.id = 6, .x = 0, .y = 200, .outputs = pins("Q", 1)});
    addWire(
        sheet.project, false,
        {{"OUT_MODULE_ID", "6"}, {"OUT_PIN_ID", "0"}, {"IN_MODULE_ID", "5"}, {"IN_PIN_ID", "0"}});
    EXPECT_TRUE(isWhite(pixel(sheet.render({}), badgeX, BlockPainter::rowCentre(layout, 0) - 4)));
}

TEST(SheetRendererTest, PaintsOnlyWhatCanReachTheArea) {
    Sheet sheet;
    // One block in the area; a wired pair far right of it; right of it, a block whose long
    // constant reaches back into the area.
    addBlock(sheet.project, {.id = 1, .outputs = pins("Q", 1)});
    // This pair and the wire between them stand far enough right that painting any of them would
    // push the recorded bounds well past block 4.
    addBlock(sheet.project, {.id = 2, .x = 700, .outputs = pins("Q", 1)});
    addBlock(sheet.project, {.id = 3, .x = 1000, .inputs = pins("A", 1)});
    addWire(
        sheet.project, false,
        {{"OUT_MODULE_ID", "2"}, {"OUT_PIN_ID", "0"}, {"IN_MODULE_ID", "3"}, {"IN_PIN_ID", "0"}});
    addBlock(sheet.project, {.id = 4, .x = 380, .inputs = {{"A", "I", "123456789012345678"}}});
    const QRectF area(0, 0, 320, 160);
    const PageLayout layout = testGeometry().page(sheet.project, sheet.page);
    const QRectF& reaching = layout.blocks.at(4).frame;
    // If the frame stood nearer, the block might be painted for its frame alone and the test would
    // say nothing about the constant. ASSERT stops the test in that case.
    ASSERT_GT(reaching.left() - 40, area.right()) << "beyond the reach of its frame alone";

    // A QPicture records what is drawn and keeps its bounds even outside the area. An image would
    // cut that off and hide needless painting.
    QPicture picture;
    QPainter painter(&picture);
    SheetRenderer(painter, layout, sheet.project, sheet.page, {}).draw(area);
    // The recording has to be finished before its bounds are read.
    painter.end();
    const QRect painted = picture.boundingRect();
    EXPECT_LT(painted.right(), reaching.right() + 30) << "the pair right of the area is left out";
    EXPECT_GT(painted.right(), reaching.left()) << "the block reaching in is painted whole";

    const QImage image = sheet.render({}, area);
    // The badge is read 2 points inside the area's right edge, at x = 318, where nothing but the
    // constant of block 4 should reach.
    const qreal y = BlockPainter::rowCentre(layout.blocks.at(4), 0) - 4;
    EXPECT_FALSE(isWhite(pixel(image, area.right() - 2, y))) << "its constant shows in the area";
}

TEST(SheetRendererTest, AnchoredTextStandsWhereATextBoxPutsIt) {
    // Texts from a project are plain: markup is drawn as it is written.
    const QString text = QStringLiteral("<b>B12</b> Ab");
    QFont font = EditorFonts::blockMedium();
    const Qt::Alignment alignments[] = {
        Qt::AlignLeft | Qt::AlignVCenter, Qt::AlignRight | Qt::AlignVCenter, Qt::AlignCenter,
        Qt::AlignHCenter | Qt::AlignTop,  Qt::AlignLeft | Qt::AlignBottom,
    };
    // The smallest rectangle around the pixels darker than grey 200, which leaves out the faintest
    // edge tones. It grows from a null rectangle, which adds nothing to a union, and stays null
    // for a blank image.
    const auto inked = [](const QImage& image) {
        QRect box;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (qGray(image.pixel(x, y)) < 200) {
                    box |= QRect(x, y, 1, 1);
                }
            }
        }
        return box;
    };
    for (const qreal scale : {1.0, 3.0}) {
        for (const Qt::Alignment alignment : alignments) {
            QImage cached(QSize(200, 80) * scale, QImage::Format_ARGB32);
            cached.fill(Qt::white);
            // Copied while still blank; painting on one image afterwards does not touch the other.
            QImage boxed = cached;
            const QPointF anchor(100.3, 40.6);
            {
                // The inner scope ends the painter before the image is read.
                QPainter painter(&cached);
                painter.scale(scale, scale);
                painter.setFont(font);
                drawAnchoredText(painter, anchor, alignment, text);
            }
            {
                QPainter painter(&boxed);
                painter.scale(scale, scale);
                painter.setFont(font);
                // A box of 1000 points centred on the anchor, then moved so that the side named by
                // the alignment passes through it. For right and vertically centred text the box
                // runs from -899.7 to 100.3 across, and its middle stays at 40.6. Being far larger
                // than the text, it never makes it wrap.
                QRectF box(anchor - QPointF(500, 500), QSizeF(1000, 1000));
                // Centred directions match none of these branches and keep the box in the middle.
                if (alignment & Qt::AlignLeft) {
                    box.moveLeft(anchor.x());
                } else if (alignment & Qt::AlignRight) {
                    box.moveRight(anchor.x());
                }
                if (alignment & Qt::AlignTop) {
                    box.moveTop(anchor.y());
                } else if (alignment & Qt::AlignBottom) {
                    box.moveBottom(anchor.y());
                }
                painter.drawText(box, static_cast<int>(alignment), text);
            }
            const QRect a = inked(cached);
            const QRect b = inked(boxed);
            SCOPED_TRACE(static_cast<int>(alignment));
            // One device pixel of difference is allowed, which at scale 3 is a third of a point.
            EXPECT_LE(std::abs(a.left() - b.left()), 1) << scale;
            EXPECT_LE(std::abs(a.top() - b.top()), 1) << scale;
            EXPECT_LE(std::abs(a.right() - b.right()), 1) << scale;
            EXPECT_LE(std::abs(a.bottom() - b.bottom()), 1) << scale;
        }
    }
}

TEST(SheetRendererTest, DarkAppearanceUsesDarkTones) {
    BlockSheet sheet;
    const QRectF frame = sheet.layout().frame;
    SheetState state;
    state.dark = true;
    state.gridStep = 14;
    const QImage image = sheet.render(state);
    // 0.17 is a tone of about 43 out of 255. The tolerance of 3 keeps it well apart from the grid
    // dots' 0.27, which is about 69.
    EXPECT_TRUE(near(pixel(image, frame.center().x(), frame.bottom() - 2),
                     QColor::fromRgbF(0.17f, 0.17f, 0.17f), 3));
    // The grid has a dot at (14, 14), and 14.05 reads pixel 140, the first one right of and below
    // its centre.
    EXPECT_TRUE(near(pixel(image, 14.05, 14.05), QColor::fromRgbF(0.27f, 0.27f, 0.27f), 6));
}

TEST(SheetRendererTest, InvertedInputMovesItsConstant) {
    BlockSheet sheet;
    const BlockLayout layout = sheet.layout();
    const qreal y = BlockPainter::rowCentre(layout, 0);
    const qreal left = layout.frame.left();
    const QImage plain = sheet.render({});
    // setAttribute takes the value first and the name second. The plain picture has to be rendered
    // before this, as both renders share the project.
    sheet.block->child("IN_PINS")->children.at(0)->setAttribute("True", "INVERTED");
    const QImage inverted = sheet.render({});
    // The leader runs into the pin; inverted, the circle takes its place and the badge moves.
    EXPECT_FALSE(isWhite(pixel(plain, left - 4.5, y)));
    // 2.9 above the row's centre the circle has ink, while the straight leader of the plain input
    // is too thin to reach there.
    EXPECT_FALSE(isWhite(pixel(inverted, left - 4, y - 2.9)));
    EXPECT_TRUE(isWhite(pixel(plain, left - 4, y - 2.9)));
}

TEST(SheetRendererTest, LiveBlockRowsAndBadges) {
    enum class Badge { none, error, value };
    struct Case {
        const char* name;
        PinState state;
        Badge badge;
        bool lit;
    };
    const QColor lightRow = overWhite(EditorColors::signalRed(), 0.22);
    // An error code wins over the value: it brings the red badge and keeps even a true pin from
    // lighting its row. Numbers get a badge in the type's tone, and switch values get none, since
    // the lit row already shows them.
    const Case cases[] = {
        {"error", {SimValue(2.5f), 3}, Badge::error, false},
        {"float", {SimValue(2.5f), 0}, Badge::value, false},
        {"int", {SimValue(std::int16_t(1)), 0}, Badge::value, false},
        {"true", {SimValue(true), 0}, Badge::none, true},
        {"false", {SimValue(false), 0}, Badge::none, false},
        {"true with error", {SimValue(true), 2}, Badge::error, false},
    };
    for (const Case& c : cases) {
        BlockSheet sheet;
        const BlockLayout layout = sheet.layout();
        const qreal y = BlockPainter::rowCentre(layout, 0);
        FakeLive live;
        // The output and input B get the same state, so one picture tests the rows on both sides.
        // B is the input without a constant.
        live.outputs[{5, 0}] = c.state;
        live.inputs[{5, 1}] = c.state;
        SheetState state;
        state.live = &live;
        const QImage image = sheet.render(state);
        // Right of the frame and 5.5 above the row's centre, where the ground is white unless the
        // output has a badge.
        const QColor badge = pixel(image, layout.frame.right() + 5, y - 5.5);
        const QColor valueTone =
            overWhite(EditorColors::pinTypeColor(layout.outputs.at(0).type), 0.18);
        switch (c.badge) {
        case Badge::none:
            EXPECT_TRUE(isWhite(badge)) << c.name;
            break;
        case Badge::error:
            EXPECT_TRUE(near(badge, Qt::red, 10)) << c.name;
            break;
        case Badge::value:
            EXPECT_TRUE(near(badge, valueTone, 10)) << c.name;
            break;
        }
        const QColor outputRow = pixel(image, layout.frame.right() - 1.5, y + 5.5);
        const QColor inputRow =
            pixel(image, layout.frame.left() + 1.5, BlockPainter::rowCentre(layout, 1) + 5.5);
        // Compared with the flag rather than just expected, so an unlit row has to differ from the
        // lit tone too.
        EXPECT_EQ(near(outputRow, lightRow, 6), c.lit) << c.name;
        EXPECT_EQ(near(inputRow, lightRow, 6), c.lit) << c.name;
    }
}

TEST(SheetRendererTest, ScreenBlocksLeaveOutThreadAndOrder) {
    // The screens paint where the thread and order would stand, so the test asks whether
    // those attributes change anything there.
    const auto differs = [](const QImage& a, const QImage& b, const QRectF& area) {
        // Compares pixels exactly, without near's tolerance, since both pictures come from the
        // same drawing and may differ by the two attributes alone.
        for (qreal y = area.top(); y < area.bottom(); y += 0.2) {
            for (qreal x = area.left(); x < area.right(); x += 0.2) {
                if (pixel(a, x, y) != pixel(b, x, y)) {
                    return true;
                }
            }
        }
        return false;
    };
    // The gate is the case that must show a difference. It proves that the area is where the texts
    // stand; without it, the screens could pass with an area in the wrong place.
    const std::pair<const char*, bool> cases[] = {{gateGuid, true},  {segmentGuid, false},
                                                  {lcdGuid, false},  {tm1637Guid, false},
                                                  {oledGuid, false}, {matrixGuid, false}};
    for (const auto& [guid, shown] : cases) {
        Sheet plain;
        addBlock(plain.project, {.id = 1, .guid = guid, .x = 20, .y = 20});
        Sheet sheet;
        addBlock(sheet.project, {.id = 1,
                                 .guid = guid,
                                 .x = 20,
                                 .y = 20,
                                 .attributes = {{"THREAD_ID", "8"}, {"ORDER", "88"}}});
        const BlockLayout layout = testGeometry().page(sheet.project, sheet.page).blocks.at(1);
        // The middle of the body between the two pin columns: with a frame 100 wide and columns of
        // 30 and 20 it lies 30 + 50 / 2 = 55 from the left.
        const qreal x = layout.frame.left() + layout.leftWidth +
                        (layout.frame.width() - layout.leftWidth - layout.rightWidth) / 2;
        const QRectF text(x - 6, layout.frame.bottom() - 22, 12, 19);
        EXPECT_EQ(differs(sheet.render({}), plain.render({}), text), shown) << guid;
    }
}

TEST(SheetRendererTest, GridDots) {
    struct Case {
        std::optional<int> step;
        bool printing;
        QPointF dot;
        bool shown;
    };
    const Case cases[] = {
        {14, false, {14, 14}, true},
        {14, false, {7, 14}, false},
        {7, false, {7, 14}, true},
        {std::nullopt, false, {14, 14}, false},
        {14, true, {14, 14}, false},
        // From a negative origin the grid starts at the multiple below it.
        {14, false, {-14, -14}, true},
    };
    for (const Case& c : cases) {
        Sheet sheet;
        SheetState state;
        state.gridStep = c.step;
        state.printing = c.printing;
        // With a step of 14 the grid lines over this area lie at -14, 0, 14 and 28.
        const QRectF area(-20, -20, 60, 60);
        const QImage image = sheet.render(state, area);
        // The image starts at the area's corner, so the dot at -14 is read at 6.05 and the one at
        // 14 at 34.05. The extra 0.05 picks the pixel just inside the dot.
        const QColor dot =
            pixel(image, c.dot.x() - area.left() + 0.05, c.dot.y() - area.top() + 0.05);
        EXPECT_EQ(near(dot, QColor::fromRgbF(0.8f, 0.8f, 0.8f), 6), c.shown)
            << c.dot.x() << "," << c.dot.y();
    }
}

// Appends a graphic object at the end of the section and returns its node, so that a test can
// still add texts or bindings to it. The order of the calls sets the index used for selection.
XmlNodePtr addGraphic(QvnProject& project, int type, const std::string& page,
                      std::vector<PagePoint> points, std::vector<XmlNodePtr> children = {}) {
    XmlNodePtr node = project.graphicsSection()->append(XmlNode::make(
        "GRAPHICS", {{"TYPE", std::to_string(type)}, {"PAGE", page}}, std::move(children)));
    // The points are written through a wrapper around the node already in the project, so they
    // reach the project without being stored again.
    QvnGraphic{node}.setNodes(points);
    return node;
}

TEST(SheetRendererTest, GraphicSelectionCountsEveryPage) {
    Sheet sheet;
    addGraphic(sheet.project, 2, "List 2", {{10, 10}, {50, 50}});
    addGraphic(sheet.project, 2, "List 1", {{100, 20}, {140, 60}});
    addGraphic(sheet.project, 4, "List 1", {{200, 20}});
    sheet.project.graphics().at(2).node->setAttribute("Text", "TEXT");
    // The frame stands 3 points outside the object: the rectangle's left side at 100 has its frame
    // at 97.
    const auto frameShown = [&](std::int64_t index, QPointF corner) {
        SheetState state;
        state.selectedGraphic = index;
        return near(pixel(sheet.render(state), corner.x(), corner.y()), accent, 40);
    };
    // The first object is on the other page: index 1 is the rectangle here.
    EXPECT_TRUE(frameShown(1, {97, 40}));
    EXPECT_FALSE(frameShown(0, {97, 40}));
    // Index 0 belongs to an object on the other page, so its own frame, 3 left of x = 10, must not
    // appear on this one either.
    EXPECT_FALSE(frameShown(0, {7, 30}));
    // Handles at the rectangle's points, none at a text's point.
    SheetState state;
    state.selectedGraphic = 1;
    EXPECT_TRUE(near(pixel(sheet.render(state), 103, 20), accent, 40));
    state.selectedGraphic = 2;
    const QImage text = sheet.render(state);
    // The text at x = 200 still gets a frame, at 197; the next reading, 3 right of its point, is
    // where a handle's ring would be.
    EXPECT_TRUE(near(pixel(text, 197, 30), accent, 40));
    EXPECT_FALSE(near(pixel(text, 203, 20), accent, 40));
}

TEST(SheetRendererTest, MarqueeAndPendingWireLieOnTop) {
    BlockSheet sheet;
    const QRectF frame = sheet.layout().frame;
    SheetState state;
    // Both ends lie inside the block's frame, so the wire crosses the block and its colour is seen
    // there only if it is painted later.
    state.pending = PendingWire{{5, PinRef::Side::output, 0},
                                {frame.left() + 5, frame.top() + 40},
                                {frame.right() - 5, frame.top() + 40},
                                PinDataType::floating};
    const QImage pending = sheet.render(state);
    EXPECT_TRUE(near(pixel(pending, frame.left() + 6, frame.top() + 40),
                     EditorColors::pinTypeColor(PinDataType::floating), 30));

    SheetState marquee;
    marquee.marquee = QRectF(10, 10, 50, 50);
    const QImage image = sheet.render(marquee);
    // The fill mixes to about (235, 251, 235), 20 away from white in red and blue, so a tolerance
    // of 4 tells it from bare ground. The next reading is on the top border, which is much
    // stronger.
    EXPECT_TRUE(near(pixel(image, 30, 30), overWhite(accent, 0.08), 4));
    EXPECT_TRUE(near(pixel(image, 11, 10), overWhite(accent, 0.7), 40));
}

TEST(SheetRendererTest, RectanglesAndLiveBindings) {
    const auto brush = [](std::string style) {
        return XmlNode::make("BRUSH", {{"COLOR", "$FF0000"}, {"STYLE", std::move(style)}});
    };
    const QColor blue(0, 0, 255);
    // The corners are given in both orders; a rectangle that starts at its lower right has to be
    // filled just the same.
    for (const auto& points :
         {std::vector<PagePoint>{{20, 20}, {80, 60}}, std::vector<PagePoint>{{80, 60}, {20, 20}}}) {
        Sheet sheet;
        addGraphic(sheet.project, 2, "List 1", points, {brush("0")});
        const QImage image = sheet.render({});
        EXPECT_TRUE(near(pixel(image, 50, 40), blue));
        EXPECT_TRUE(isWhite(pixel(image, 85, 40)));
    }
    // These types stay unfilled although they carry the same brush that fills a rectangle.
    for (const int type : {0, 6}) {
        Sheet sheet;
        addGraphic(sheet.project, type, "List 1", {{20, 20}, {80, 60}}, {brush("0")});
        EXPECT_TRUE(isWhite(pixel(sheet.render({}), 50, 40))) << type;
    }

    // Hollow, but a live input that is on fills it red.
    Sheet sheet;
    XmlNodePtr node = addGraphic(sheet.project, 3, "List 1", {{20, 20}, {80, 60}}, {brush("1")});
    // Binds the shape to input 0 of block 4. The project has no such block: the value is asked for
    // by these ids alone, and the fake supplies it.
    node->append(XmlNode::make("INPUT", {{"IN_MODULE_ID", "4"}, {"IN_PIN_ID", "0"}}));
    EXPECT_TRUE(isWhite(pixel(sheet.render({}), 50, 40)));
    FakeLive live;
    live.inputs[{4, 0}] = {SimValue(true), 0};
    SheetState state;
    state.live = &live;
    // A live input that is on paints in red, not in the brush's own blue.
    EXPECT_TRUE(near(pixel(sheet.render(state), 50, 40), QColor(255, 0, 0)));
    live.inputs[{4, 0}] = {SimValue(false), 0};
    EXPECT_TRUE(isWhite(pixel(sheet.render(state), 50, 40)));
}

TEST(SheetRendererTest, LiveSizeScalesTheFrame) {
    struct Case {
        std::vector<PagePoint> points;
        float value;
        QPointF filled;
        QPointF empty;
    };
    // The range is 0 to 100 and the long side 80 points, so 25 fills 20 of them: x from 20 to 40
    // in the wide frame, y from 80 to 100 in the tall one. The two probes lie 5 points to either
    // side of that limit. In the last case the second probe is beyond the frame's end at 100.
    const Case cases[] = {
        // Wide: a quarter of its width from the left edge.
        {{{20, 20}, {100, 40}}, 25, {35, 30}, {45, 30}},
        // Tall: a quarter of its height from the bottom edge.
        {{{20, 20}, {40, 100}}, 25, {30, 95}, {30, 75}},
        // Outside the range: whole.
        {{{20, 20}, {100, 40}}, 150, {95, 30}, {110, 30}},
    };
    for (const Case& c : cases) {
        Sheet sheet;
        XmlNodePtr node = addGraphic(sheet.project, 2, "List 1", c.points,
                                     {XmlNode::make("BRUSH", {{"COLOR", "$FF0000"}})});
        // The binding names the input to read and the range its value is scaled by.
        node->append(XmlNode::make(
            "VALUE", {{"IN_MODULE_ID", "4"}, {"IN_PIN_ID", "0"}, {"LOW", "0"}, {"HIGH", "100"}}));
        FakeLive live;
        live.inputs[{4, 0}] = {SimValue(c.value), 0};
        SheetState state;
        state.live = &live;
        const QImage image = sheet.render(state);
        EXPECT_TRUE(near(pixel(image, c.filled.x(), c.filled.y()), QColor(0, 0, 255))) << c.value;
        EXPECT_TRUE(isWhite(pixel(image, c.empty.x(), c.empty.y()))) << c.value;
    }
}

// Encodes the image in memory as the text form a DATA node holds. The base64 is made after the
// save, when the buffer has written its bytes into the array.
QByteArray pngBase64(const QImage& image, const char* format = "PNG") {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes.toBase64();
}

TEST(SheetRendererTest, PicturesReplaceTheFill) {
    QImage green(4, 4, QImage::Format_RGB32);
    green.fill(QColor(0, 255, 0));
    const QByteArray good = pngBase64(green);
    // Line breaks and other characters outside the alphabet are skipped.
    const QByteArray broken = good.left(10) + "\r\n*" + good.mid(10);
    EXPECT_TRUE(GraphicPainter::decodePicture(broken).has_value());
    EXPECT_FALSE(GraphicPainter::decodePicture("bm90IGFuIGltYWdl").has_value());
    const QByteArray svg =
        QByteArray("<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4'/>").toBase64();
    // An SVG is refused as well, although it is a well-formed picture.
    EXPECT_FALSE(GraphicPainter::decodePicture(svg).has_value());
    // A small file that claims more pixels than the limit is not decoded.
    QImage huge(5000, 4000, QImage::Format_Mono);
    // 20 million pixels of one tone at one bit each pack into a small file, so the size of the
    // data gives no hint of the size of the picture.
    huge.fill(0);
    EXPECT_FALSE(GraphicPainter::decodePicture(pngBase64(huge)).has_value());

    // The first picture covers the blue brush with its green. The second has no character of the
    // base64 alphabet, so nothing is left to decode and the brush shows.
    for (const auto& [data, expected] :
         {std::pair{good, QColor(0, 255, 0)}, std::pair{QByteArray("!!!"), QColor(0, 0, 255)}}) {
        Sheet sheet;
        XmlNodePtr picture = XmlNode::make("PICTURE");
        picture->append(XmlNode::make("DATA", {}, {}, data.toStdString()));
        addGraphic(sheet.project, 2, "List 1", {{20, 20}, {80, 60}},
                   {XmlNode::make("BRUSH", {{"COLOR", "$FF0000"}}), picture});
        EXPECT_TRUE(near(pixel(sheet.render({}), 50, 40), expected)) << data.toStdString();
    }
}

TEST(SheetRendererTest, TextsAndButtons) {
    // Counts the pixel rows that hold at least one dark pixel and returns them in points. The
    // break lets a row count once however many dark pixels it has.
    const auto inkRows = [](const QImage& image, qreal x0, qreal x1, qreal y0, qreal y1) {
        int rows = 0;
        for (qreal y = y0; y < y1; y += 0.1) {
            for (qreal x = x0; x < x1; x += 0.1) {
                if (pixel(image, x, y).red() < 128) {
                    ++rows;
                    break;
                }
            }
        }
        return rows / zoom;
    };
    // "SIZE" 24 points are 32 pixels: a capital is far taller than at the default 8 points.
    Sheet big;
    XmlNodePtr text =
        addGraphic(big.project, 4, "List 1", {{20, 20}}, {XmlNode::make("FONT", {{"SIZE", "24"}})});
    text->setAttribute("H", "TEXT");
    Sheet small;
    // A SIZE that is no number falls back to the default.
    addGraphic(small.project, 4, "List 1", {{20, 20}}, {XmlNode::make("FONT", {{"SIZE", "x"}})})
        ->setAttribute("H", "TEXT");
    const qreal bigHeight = inkRows(big.render({}), 20, 60, 20, 70);
    const qreal smallHeight = inkRows(small.render({}), 20, 60, 20, 70);
    EXPECT_GT(smallHeight, 4);
    // 24 against 8 points is a ratio of 3; asking for 2.5 leaves room for rounding to whole pixel
    // rows.
    EXPECT_GT(bigHeight, smallHeight * 2.5);

    Sheet button;
    addGraphic(button.project, 5, "List 1", {{20, 20}, {120, 50}})->setAttribute("OK", "TEXT");
    const QImage image = button.render({});
    EXPECT_TRUE(near(pixel(image, 25, 25), QColor::fromRgbF(0.93f, 0.93f, 0.93f), 3));
    // The caption is looked for around x = 70, the middle of a button that runs from 20 to 120.
    EXPECT_GT(inkRows(image, 60, 80, 25, 45), 3);
}

} // namespace
} // namespace tarvik::test

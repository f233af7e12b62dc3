/*
 * Paints display blocks into an image and checks single pixels, along with the helpers that work
 * out their values, segments and screen areas. Most tests build a Block by hand, render it with or
 * without a fake simulator, and sample points found through the painters' own geometry helpers.
 * The last one takes the whole way from project elements through the page layout to the sheet
 * renderer. Coordinates are page units until at() turns them into image pixels.
 */
#include "CanvasTestSupport.h"
#include "canvas/BlockScreenPainter.h"
#include "canvas/DisplayBlockPainter.h"
#include "comm/LiveValues.h"
#include "shell/EditorColors.h"
#include "simulator/SimDisplays.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace tarvik {
namespace {

// Image pixels per page unit. Drawing and sampling must use the same factor, or at() would read
// the wrong place.
constexpr qreal zoom = 4;

/// Input values and, when set, the simulator's displays.
class FakeSimulator : public LiveValues {
public:
    // Keyed by pin index alone: the module id and parameter flag are ignored, so one fake serves a
    // single block. An index without an entry reads as no value.
    std::map<int, PinState> inputs;
    std::unique_ptr<SimDisplays> screens;

    std::optional<PinState> outputValue(std::int64_t, int) const override { return std::nullopt; }
    std::optional<PinState> inputValue(std::int64_t, int index, bool) const override {
        const auto found = inputs.find(index);
        return found != inputs.end() ? std::optional(found->second) : std::nullopt;
    }
    const SimDisplays* displays() const override { return screens.get(); }
};

// A block's layout made without a project or geometry. The layout points to the def in the same
// object, so a copy would still refer to the def of the original.
struct Block {
    BlockDef def;
    BlockLayout layout;

    Block(const char* type, QRectF frame, std::vector<XmlAttribute> attributes = {},
          std::vector<const char*> inputs = {}) {
        def.type = type;
        // Each block gets id 7, which is the key a test must use for simulator data kept per
        // block, such as the TM1637 digits.
        attributes.emplace_back("ID", "7");
        layout.module = QvnModule{XmlNode::make("MODULE", std::move(attributes))};
        layout.def = &def;
        layout.frame = frame;
        // Decides in render() which of the two painters draws the block.
        layout.isDisplay = std::string(type) == "Value";
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            ResolvedPin pin;
            pin.label = inputs[i];
            // The position in the list is the pin index, and so the key into FakeSimulator's
            // inputs.
            pin.index = static_cast<int>(i);
            layout.inputs.push_back(pin);
        }
    }
};

/// The page area (0, 0, 200, 140) drawn on white.
QImage draw(const std::function<void(QPainter&, const SheetState&)>& paint,
            const LiveValues* live) {
    // 200 by 140 page units make 800 by 560 pixels. Points outside that area can't be sampled.
    QImage image(static_cast<int>(200 * zoom), static_cast<int>(140 * zoom), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.scale(zoom, zoom);
    SheetState state;
    // Null stands for no running program, and the painters then show their resting picture.
    state.live = live;
    state.accent = Qt::green;
    paint(painter, state);
    return image;
}

QImage render(const Block& block, const LiveValues* live) {
    return draw(
        [&block](QPainter& painter, const SheetState& state) {
            if (block.layout.isDisplay) {
                DisplayBlockPainter(painter, state).paint(block.layout);
            } else {
                BlockScreenPainter(painter, state).paint(block.layout);
            }
        },
        live);
}

QColor at(const QImage& image, QPointF point) {
    // Truncates to the pixel that holds the point: x 18.8 gives 75.2 and so pixel 75.
    return image.pixelColor(static_cast<int>(point.x() * zoom), static_cast<int>(point.y() * zoom));
}

// Compares each channel on its own and ignores alpha. The tolerance lets slightly blended pixels
// still match.
bool near(const QColor& a, const QColor& b, int tolerance = 14) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

TEST(DisplayBlocks, ValueAndDigitSize) {
    Block block("Value", QRectF(10, 10, 80, 24), {{"FONT_SIZE", "10"}});
    EXPECT_EQ(DisplayBlockPainter::shownValue(block.layout, nullptr).description(), "0");
    // A font size of 10 gives digits 12 high. Without the attribute the size falls back to 16.8
    // instead of vanishing.
    EXPECT_NEAR(DisplayBlockPainter::digitPixels(block.layout), 12, 1e-9);
    block.layout.module.node->removeAttribute("FONT_SIZE");
    EXPECT_NEAR(DisplayBlockPainter::digitPixels(block.layout), 16.8, 1e-9);

    FakeSimulator live;
    live.inputs[0] = PinState{SimValue(std::int16_t{42}), 3};
    EXPECT_EQ(DisplayBlockPainter::shownValue(block.layout, &live).description(), "42");
}

TEST(DisplayBlocks, SegmentsFollowTheBitsOfTheValue) {
    // Segment i shows bit i, lowest first: 5 is binary 101 and lights segments 0 and 2. A count of
    // 0 still gives one segment, 2.5 counts as 2 and lights only segment 1, and -1 lights them
    // all.
    const struct Case {
        const char* style;
        const char* count;
        SimValue value;
        std::vector<bool> lit;
    } cases[] = {
        {"2",
         "8",
         SimValue(std::int16_t{5}),
         {true, false, true, false, false, false, false, false}},
        {"2", "0", SimValue(std::int16_t{1}), {true}},
        {"1", "1", SimValue(std::int16_t{0}), {false}},
        {"1", "4", SimValue(2.5F), {false, true, false, false}},
        {"1", "3", SimValue(std::int32_t{-1}), {true, true, true}},
    };
    for (const Case& c : cases) {
        Block block("Value", QRectF(0, 0, 46, 20), {{"STYLE", c.style}, {"BIT_COUNT", c.count}});
        std::vector<bool> lit;
        for (const auto& segment : DisplayBlockPainter::segments(block.layout, c.value)) {
            lit.push_back(segment.lit);
        }
        EXPECT_EQ(lit, c.lit) << c.style << "/" << c.count;
    }
    // Horizontal: four of (46 - 6) / 4 = 10, each 8 wide with 2 between; vertical from below.
    Block bar("Value", QRectF(0, 0, 46, 20), {{"STYLE", "1"}, {"BIT_COUNT", "4"}});
    const auto row = DisplayBlockPainter::segments(bar.layout, SimValue(std::int16_t{0}));
    EXPECT_EQ(row[0].rect, QRectF(4, 5, 8, 10));
    EXPECT_EQ(row[1].rect.left() - row[0].rect.right(), 2);
    Block column("Value", QRectF(0, 0, 30, 100), {{"STYLE", "2"}, {"BIT_COUNT", "70"}});
    // An even share of (100 - 6) / 70 would be under 2 units, yet the lowest segment is still 8
    // high. The value -2 has only bit 0 clear, and segment 65, past the 32 bits of the value,
    // takes the sign and is lit.
    const auto tall = DisplayBlockPainter::segments(column.layout, SimValue(std::int32_t{-2}));
    EXPECT_EQ(tall[0].rect, QRectF(5, 89, 20, 8));
    EXPECT_FALSE(tall[0].lit);
    EXPECT_TRUE(tall[65].lit);
}

TEST(DisplayBlocks, LitSegmentsAreRedOnThePanel) {
    Block block("Value", QRectF(20, 20, 46, 20), {{"STYLE", "1"}, {"BIT_COUNT", "4"}});
    FakeSimulator live;
    // The value 2 sets bit 1 only, so segment 1 must be red and its neighbour 0 must not.
    live.inputs[0] = PinState{SimValue(std::int16_t{2}), 0};
    const QImage image = render(block, &live);
    const auto segments = DisplayBlockPainter::segments(block.layout, SimValue(std::int16_t{2}));
    EXPECT_TRUE(near(at(image, segments[1].rect.center()), EditorColors::segmentRed()));
    EXPECT_FALSE(near(at(image, segments[0].rect.center()), EditorColors::segmentRed()));
    // The input marker sits on the left edge.
    EXPECT_TRUE(near(at(image, QPointF(18.8, 30)), QColor::fromRgbF(0.95F, 0.55F, 0.10F)));
}

TEST(DisplayBlocks, ScreensAtRestWithoutTheSimulator) {
    const QColor ledOff = QColor::fromRgbF(0.24F, 0.24F, 0.24F);
    {
        Block lcd("LcdConfig", QRectF(0, 0, 160, 80));
        const QImage image = render(lcd, nullptr);
        const QPointF centre = BlockScreenPainter::screenArea(lcd.layout).center();
        EXPECT_TRUE(near(at(image, centre), EditorColors::lcdBacklight()));
        // The two offsets bracket the right edge of the backlight: 60 from the centre is still
        // lit, 63 is past it.
        EXPECT_TRUE(near(at(image, centre + QPointF(60, 0)), EditorColors::lcdBacklight()));
        EXPECT_FALSE(near(at(image, centre + QPointF(63, 0)), EditorColors::lcdBacklight()));
    }
    {
        Block oled("OledConfig", QRectF(0, 0, 150, 110));
        const QImage image = render(oled, nullptr);
        const QPointF centre = BlockScreenPainter::screenArea(oled.layout).center();
        // Near the lower left corner of a screen that reaches 64 by 32 from its centre, away from
        // anything shown in the middle.
        EXPECT_TRUE(near(at(image, centre + QPointF(-60, 30)), Qt::black));
    }
    {
        // The heart: the top row is 01010.
        Block matrix("MicrobitMatrix", QRectF(0, 0, 70, 90));
        const QImage image = render(matrix, nullptr);
        const QRectF inner = BlockScreenPainter::screenArea(matrix.layout);
        // Repeats the painter's layout to find the LEDs: a centred square of at most 44, a margin
        // of 4 on each side, and five cells across. A side of 44 gives cells of (44 - 8) / 5 =
        // 7.2. The point first is the centre of the top left LED, and one cell to the right is the
        // next.
        const qreal side = std::min({inner.width(), inner.height(), 44.0});
        const qreal cell = (side - 8) / 5;
        const QPointF first(inner.center().x() - side / 2 + 4 + 0.5 * cell,
                            inner.center().y() - side / 2 + 4 + 0.5 * cell);
        EXPECT_TRUE(near(at(image, first), ledOff));
        EXPECT_FALSE(near(at(image, first + QPointF(cell, 0)), ledOff));

        Block display("MicrobitDisplay", QRectF(0, 0, 70, 90));
        // This type shows no heart at rest, so the LED that is lit on the matrix is dark here.
        // Both frames are equal, so the same points apply.
        EXPECT_TRUE(near(at(render(display, nullptr), first + QPointF(cell, 0)), ledOff));

        FakeSimulator live;
        live.screens = std::make_unique<SimDisplays>();
        // Simulator data replaces the heart: LED 0, dark in the heart, is now lit, and LED 1, lit
        // in the heart, goes dark.
        live.screens->microbitMatrix[0] = 255;
        const QImage lit = render(matrix, &live);
        EXPECT_TRUE(near(at(lit, first), EditorColors::matrixLed()));
        EXPECT_TRUE(near(at(lit, first + QPointF(cell, 0)), ledOff));
    }
}

TEST(DisplayBlocks, OledTextsAndBarsStayOnTheScreen) {
    Block oled("OledConfig", QRectF(0, 0, 150, 110));
    FakeSimulator live;
    live.screens = std::make_unique<SimDisplays>();
    // The first bar starts at 120 and is 20 wide, so it would end at 140 on a screen 128 wide. The
    // second starts at 130 and lies wholly outside.
    live.screens->oledBars[1] = {120, 10, 20, 10, 1.0};
    live.screens->oledBars[2] = {130, 10, 5, 5, 1.0};
    const QImage image = render(oled, &live);
    const QPointF centre = BlockScreenPainter::screenArea(oled.layout).center();
    // The screen's top left corner, from which the bars are placed: half of 128 by 64 away from
    // the centre.
    const QPointF corner = centre - QPointF(64, 32);
    // The bar is clipped at the right edge and nothing is drawn beyond it.
    EXPECT_TRUE(near(at(image, corner + QPointF(124, 15)), EditorColors::oledInk()));
    EXPECT_FALSE(near(at(image, corner + QPointF(129, 15)), EditorColors::oledInk()));
    EXPECT_FALSE(near(at(image, corner + QPointF(132, 12)), EditorColors::oledInk()));

    live.screens->oledInverted = true;
    // No bar covers this point, so it has the ink colour only because the screen is inverted.
    EXPECT_TRUE(near(at(render(oled, &live), corner + QPointF(60, 50)), EditorColors::oledInk()));
}

TEST(DisplayBlocks, SegmentDigitNeedsRoomAndLightsItsInputs) {
    FakeSimulator live;
    // Index 1 is the pin labelled "G". "A" has a pin but no value, and "B" has no pin, and both
    // must count as unlit, as must each segment without a simulator.
    live.inputs[1] = PinState{SimValue(true), 0};
    Block digit("Segment", QRectF(0, 0, 80, 90), {}, {"A", "G", "H"});
    EXPECT_TRUE(BlockScreenPainter::segmentLit("G", digit.layout, &live));
    EXPECT_FALSE(BlockScreenPainter::segmentLit("A", digit.layout, &live));
    EXPECT_FALSE(BlockScreenPainter::segmentLit("B", digit.layout, &live));
    EXPECT_FALSE(BlockScreenPainter::segmentLit("G", digit.layout, nullptr));
    const QImage image = render(digit, &live);
    // The middle bar, "G", crosses the centre of the digit.
    const QPointF middle = BlockScreenPainter::segmentArea(digit.layout).center();
    EXPECT_TRUE(near(at(image, middle), EditorColors::segmentRed()));

    // An area 10 wide or less shows no digit at all.
    Block narrow("Segment", QRectF(0, 0, 22, 90), {}, {"A", "G"});
    narrow.layout.leftWidth = 2;
    narrow.layout.rightWidth = 2;
    // Stops the test if the frame and side widths no longer give an area this narrow, as the check
    // below would then be about something else.
    ASSERT_LE(BlockScreenPainter::segmentArea(narrow.layout).width(), 10);
    const QImage none = render(narrow, &live);
    // Compared exactly, without near(), since nothing at all may be drawn over the white
    // background here.
    EXPECT_EQ(at(none, BlockScreenPainter::segmentArea(narrow.layout).center()), QColor(Qt::white));
}

TEST(DisplayBlocks, Tm1637RestsFaintAndShowsItsDigitsInRed) {
    Block tm("TM1637", QRectF(0, 0, 90, 70));
    const QPointF centre = BlockScreenPainter::screenArea(tm.layout).center();
    EXPECT_TRUE(near(at(render(tm, nullptr), centre + QPointF(-32, -11)), Qt::black));

    FakeSimulator live;
    live.screens = std::make_unique<SimDisplays>();
    // The key is the block's id, which the Block constructor sets to 7.
    live.screens->tm1637[7] = "8888";
    const QImage image = render(tm, &live);
    int red = 0;
    // Looks along the middle line, 34 units to each side of the centre, where the middle bars of
    // the eights run. Any red pixel will do, so the test doesn't depend on where each digit sits.
    // The wider tolerance of 40 accepts blended edges of thin strokes.
    for (int x = static_cast<int>((centre.x() - 34) * zoom); x < (centre.x() + 34) * zoom; ++x) {
        red += near(image.pixelColor(x, static_cast<int>(centre.y() * zoom)),
                    EditorColors::segmentRed(), 40)
                   ? 1
                   : 0;
    }
    EXPECT_GT(red, 0);
}

TEST(DisplayBlocks, ThePageDrawsValueDisplaysAsPanels) {
    QvnProject project = test::emptyProject();
    test::addBlock(project, {.id = 1,
                             .guid = test::valueGuid,
                             .x = 20,
                             .y = 20,
                             .inputs = test::pins("in", 1),
                             .attributes = {{"WIDTH", "80"}, {"NAME", "Teplota"}}});
    // Here the layout comes from the real geometry, so this also covers that a "Value" element is
    // recognised as a display and sent to its painter.
    const PageLayout layout = test::testGeometry().page(project, QStringLiteral("List 1"));
    const QRectF frame = layout.blocks.at(1).frame;
    const QImage image = draw(
        [&](QPainter& painter, const SheetState& state) {
            SheetRenderer(painter, layout, project, QStringLiteral("List 1"), state)
                .draw(QRectF(0, 0, 200, 140));
        },
        nullptr);
    // The light panel, with the digit "0" at its right end and nothing of an ordinary card.
    EXPECT_TRUE(near(at(image, frame.topLeft() + QPointF(10, frame.height() / 2)),
                     QColor::fromRgbF(0.86F, 0.92F, 0.86F), 6));
    bool ink = false;
    // Steps of 0.25 units visit each image pixel once. The margins keep the frame's edges out of
    // the search, and the panel's own green is about 235, so only dark digit strokes fall below
    // 120.
    for (qreal x = frame.right() - 20; x < frame.right() - 6; x += 0.25) {
        for (qreal y = frame.top() + 2; y < frame.bottom() - 2; y += 0.25) {
            ink = ink || at(image, QPointF(x, y)).green() < 120;
        }
    }
    EXPECT_TRUE(ink);
}

} // namespace
} // namespace tarvik

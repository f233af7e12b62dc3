#include "interchange/KalmetSymbols.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace tarvik {
namespace {

using nlohmann::json;
using OrvaneKalmetExport::symbolPicture;
using Item = WmfPicture::Item;

// If the kind is not drawn, the failure is recorded and a picture of 1 by 1 is returned so that
// the caller can go on.
WmfPicture draw(const std::string& kind, int width, int height, const json& props = json::object(),
                double margin = 0) {
    const auto picture = symbolPicture(kind, width, height, props, margin);
    EXPECT_TRUE(picture) << kind;
    return picture.value_or(WmfPicture(1, 1));
}

// The reference normally points into the picture, so a temporary picture must be used within the
// same expression. On a wrong index or type it refers to an empty static shape instead.
template <class Shape> const Shape& shapeOf(const WmfPicture& picture, std::size_t item) {
    static const Shape none{};
    if (item >= picture.items().size()) {
        ADD_FAILURE() << "no item " << item;
        return none;
    }
    const Shape* shape = std::get_if<Shape>(&picture.items()[item].shape);
    if (shape == nullptr) {
        ADD_FAILURE() << "item " << item << " has another shape";
        return none;
    }
    return *shape;
}

void expectPoints(const std::vector<WmfPicture::Point>& points,
                  const std::vector<WmfPicture::Point>& expected) {
    // This leaves only the helper, not the calling test, but it prevents indexing past the shorter
    // list.
    ASSERT_EQ(points.size(), expected.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        EXPECT_NEAR(points[i].x, expected[i].x, 1e-9) << "point " << i;
        EXPECT_NEAR(points[i].y, expected[i].y, 1e-9) << "point " << i;
    }
}

// Colours are held as 0xBBGGRR, the reverse of the "#rrggbb" spelling: 0xE66B1F is #1F6BE6.
constexpr std::uint32_t lightRef = 0xF4F1EE;
constexpr std::uint32_t darkRef = 0x2B2016;
constexpr std::uint32_t accentRef = 0xE66B1F;

TEST(KalmetSymbolsTest, TankAndPumpAreDrawnAtTheElementsSize) {
    const WmfPicture tank = draw("tank", 100, 60);
    EXPECT_EQ(tank.width(), 100);
    EXPECT_EQ(tank.height(), 60);
    ASSERT_EQ(tank.items().size(), 1U);
    const auto& body = shapeOf<WmfPicture::Rect>(tank, 0);
    EXPECT_EQ(body.left, 1);
    EXPECT_EQ(body.top, 1);
    // The outline is 2 wide, so the body is inset by 1 on every side to stay inside the picture:
    // 100 - 2 = 98 and 60 - 2 = 58.
    EXPECT_EQ(body.width, 98);
    EXPECT_EQ(body.height, 58);
    EXPECT_EQ(body.round, 10);
    EXPECT_EQ(tank.items()[0].fill, lightRef);
    EXPECT_EQ(tank.items()[0].stroke, darkRef);
    EXPECT_EQ(tank.items()[0].width, 2);

    const WmfPicture pump = draw("pump", 100, 60);
    ASSERT_EQ(pump.items().size(), 2U);
    const auto& circle = shapeOf<WmfPicture::Ellipse>(pump, 0);
    // The shorter side less 4 gives a diameter of 56, centred at (50, 30), hence left 50 - 28 =
    // 22.
    EXPECT_EQ(circle.left, 22);
    EXPECT_EQ(circle.top, 2);
    EXPECT_EQ(circle.width, 56);
    EXPECT_EQ(circle.height, 56);
    // With radius 28 the triangle reaches half a radius left of the centre (36), 0.7 of it to the
    // right (69.6) and 0.6 up and down (13.2 and 46.8).
    expectPoints(shapeOf<WmfPicture::Polygon>(pump, 1).points,
                 {{36, 13.2}, {69.6, 30}, {36, 46.8}});
    EXPECT_EQ(pump.items()[1].fill, accentRef);
    EXPECT_FALSE(pump.items()[1].stroke);
}

TEST(KalmetSymbolsTest, AnEmptyTankIsAOnePixelPictureWithANegativeRect) {
    // The picture size is raised to at least 1, but the body is still the element's size less 2,
    // which gives -2.
    const WmfPicture tank = draw("tank", 0, 0);
    EXPECT_EQ(tank.width(), 1);
    EXPECT_EQ(tank.height(), 1);
    EXPECT_EQ(shapeOf<WmfPicture::Rect>(tank, 0).width, -2);
    EXPECT_EQ(shapeOf<WmfPicture::Rect>(tank, 0).height, -2);
}

TEST(KalmetSymbolsTest, PipesRunAlongTheLongerSideOrTheirShape) {
    // A square pipe runs horizontally, and one unit more in height turns it vertical. The unknown
    // shape "bend" is treated like no shape, so 60 by 100 runs down the middle.
    const struct {
        int width;
        int height;
        const char* shape;
        std::vector<std::vector<WmfPicture::Point>> lines;
    } cases[] = {
        {100, 100, nullptr, {{{0, 50}, {100, 50}}}},
        {100, 101, nullptr, {{{50, 0}, {50, 101}}}},
        {100, 60, "elbow", {{{0, 30}, {50, 30}, {50, 60}}}},
        {100, 60, "tee", {{{0, 30}, {100, 30}}, {{50, 30}, {50, 60}}}},
        {100, 60, "cross", {{{0, 30}, {100, 30}}, {{50, 0}, {50, 60}}}},
        {60, 100, "bend", {{{30, 0}, {30, 100}}}},
    };
    for (const auto& c : cases) {
        const json props = c.shape ? json{{"shape", c.shape}} : json::object();
        const WmfPicture pipe = draw("pipe", c.width, c.height, props);
        ASSERT_EQ(pipe.items().size(), c.lines.size()) << c.width << "x" << c.height;
        for (std::size_t i = 0; i < c.lines.size(); ++i) {
            expectPoints(shapeOf<WmfPicture::Polyline>(pipe, i).points, c.lines[i]);
            // The pipe is half as thick as the element's shorter side, 30 for 100 by 60.
            EXPECT_EQ(pipe.items()[i].width, std::min(c.width, c.height) / 2.0);
            EXPECT_FALSE(pipe.items()[i].fill);
        }
    }
}

TEST(KalmetSymbolsTest, TrafficLightLampsFitTheNarrowerMeasure) {
    const struct {
        int width;
        int height;
        double radius;
    } cases[] = {{100, 60, 60.0 / 7}, {60, 100, 13.2}};
    // The lamp radius is the smaller of a seventh of the height and 0.22 of the width. For 100 by
    // 60 that is 60 / 7 against 22; for 60 by 100 it is 13.2 against about 14.3.
    for (const auto& c : cases) {
        const WmfPicture light = draw("trafficlight", c.width, c.height);
        ASSERT_EQ(light.items().size(), 4U);
        const double centres[] = {0.2, 0.5, 0.8};
        for (std::size_t lamp = 0; lamp < 3; ++lamp) {
            // Item 0 comes before the lamps, so they are items 1 to 3 from top to bottom.
            const auto& e = shapeOf<WmfPicture::Ellipse>(light, lamp + 1);
            EXPECT_NEAR(e.width, 2 * c.radius, 1e-9);
            EXPECT_NEAR(e.top + c.radius, centres[lamp] * c.height, 1e-9);
        }
        // Read as blue, green, red, this is #D64545, the red lamp on top; the last one is the
        // green #1FA37A.
        EXPECT_EQ(light.items()[1].fill, 0x4545D6U);
        EXPECT_EQ(light.items()[3].fill, 0x7AA31FU);
    }
}

TEST(KalmetSymbolsTest, LinesAndArrowsDrawIntoTheirMargin) {
    const WmfPicture arrow = draw("arrow", 100, 60, json::object(), 8);
    // The margin of 8 is added on both sides and shifts the line's start to (8, 8), which leaves
    // room for the head.
    EXPECT_EQ(arrow.width(), 116);
    EXPECT_EQ(arrow.height(), 76);
    expectPoints(shapeOf<WmfPicture::Polyline>(arrow, 0).points, {{8, 8}, {108, 68}});
    // Measures the edge between the first two points of the head. A head without exactly three
    // points gives 0 and fails the comparison.
    const auto headLength = [](const WmfPicture& picture) {
        const auto& head = shapeOf<WmfPicture::Polygon>(picture, 1).points;
        return head.size() == 3 ? std::hypot(head[1].x - head[0].x, head[1].y - head[0].y) : 0.0;
    };
    EXPECT_NEAR(headLength(arrow), 12, 1e-9);
    EXPECT_NEAR(headLength(draw("arrow", 100, 60, json{{"width", 4}}, 8)), 18, 1e-9);

    const WmfPicture flipped = draw("line", 100, 60, json{{"flip", true}, {"color", "#ff0000"}}, 8);
    ASSERT_EQ(flipped.items().size(), 1U);
    // Flipping swaps the vertical ends, so the line rises from bottom left to top right.
    expectPoints(shapeOf<WmfPicture::Polyline>(flipped, 0).points, {{8, 68}, {108, 8}});
    EXPECT_EQ(flipped.items()[0].stroke, 0x0000FFU);

    // A colour name, a seventh digit and a plain number are all refused in favour of the dark
    // default, and the width "3" falls back to 2 because it is a string.
    for (const json& colour : {json("red"), json("#ff00000"), json(5)}) {
        const WmfPicture line = draw("line", 10, 10, json{{"color", colour}, {"width", "3"}});
        EXPECT_EQ(line.items()[0].stroke, darkRef) << colour;
        EXPECT_EQ(line.items()[0].width, 2) << colour;
    }
}

TEST(KalmetSymbolsTest, EveryBuiltInSymbolDrawsAndOtherKindsDoNot) {
    const struct {
        const char* kind;
        std::size_t items;
    } cases[] = {{"motor", 2},         {"fan", 4},    {"valve", 3},    {"valve3", 3},
                 {"heatexchanger", 2}, {"heater", 2}, {"conveyor", 3}, {"gate", 3},
                 {"lift", 2},          {"line", 1},   {"arrow", 2}};
    for (const auto& c : cases) {
        EXPECT_EQ(draw(c.kind, 80, 40).items().size(), c.items) << c.kind;
    }
    // Only the boolean true makes the valve vertical; the string "true" leaves the usual three
    // items.
    EXPECT_EQ(draw("valve", 80, 40, json{{"vertical", true}}).items().size(), 1U);
    EXPECT_EQ(draw("valve", 80, 40, json{{"vertical", "true"}}).items().size(), 3U);
    EXPECT_EQ(shapeOf<WmfPicture::Polyline>(draw("heater", 80, 40), 1).points.size(), 9U);
    // Kinds are matched case-sensitively, so "Tank" is unknown, and an unknown kind gives no
    // picture at all.
    for (const char* kind : {"gauge", "Tank", "", "text"}) {
        EXPECT_FALSE(symbolPicture(kind, 80, 40, json::object(), 0)) << kind;
    }
}

} // namespace
} // namespace tarvik

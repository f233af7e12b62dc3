/*
 * Pins down how holes map to drawing points, net ids and labels, and how a point maps back to a
 * hole. The expected points follow one grid: columns 1 to 30 stand 14 apart from x = 36, so column
 * 3 is at 36 + 2 · 14 = 64, and lettered rows stand 13 apart except across the gap between E and
 * F. Drawing and shifting clamp the column, while net ids and labels keep it as stored. The last
 * two tests fix the part tables and the light law of the photoresistor.
 */
#include "breadboard/BreadboardGeometry.h"
#include "breadboard/BreadboardParts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace tarvik {
namespace {

using Hole = BreadboardHole;

// Columns 0 and -7 are drawn at column 1, and 45 at column 30, where x = 36 + 29 · 14 = 442. A
// letter outside A to J still gets a point: K lands on the same y as c.
TEST(BreadboardGeometryTest, HolesAreDrawnAtClampedColumnsAndKnownRows) {
    const struct {
        Hole hole;
        BreadboardPoint at;
    } cases[] = {
        {Hole::topPlus(0), {36, 20}},      {Hole::bottomMinus(45), {442, 230}},
        {Hole::row("c", 3), {64, 86}},     {Hole::row("K", 3), {64, 86}},
        {Hole::row("J", 30), {442, 190}},  {Hole::topMinus(2), {50, 33}},
        {Hole::bottomPlus(-7), {36, 217}}, {Hole::row("F", 1), {36, 138}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hole.label());
        EXPECT_EQ(BreadboardGeometry::point(c.hole), c.at);
    }
}

// Column 31 stays in the net id instead of merging with column 30, and K counts to the bottom
// half. A rail is a single net along its whole length, so its id drops the column, which survives
// only in the label.
TEST(BreadboardGeometryTest, NetIdsAndLabelsKeepTheStoredColumnAndLetter) {
    const struct {
        Hole hole;
        const char* net;
        const char* label;
    } cases[] = {
        {Hole::row("a", 4), "col_top_4", "a4"},
        {Hole::row("f", 4), "col_bottom_4", "f4"},
        {Hole::row("K", 4), "col_bottom_4", "K4"},
        {Hole::row("A", 31), "col_top_31", "A31"},
        {Hole::row("E", 3), "col_top_3", "E3"},
        {Hole::row("F", 3), "col_bottom_3", "F3"},
        {Hole::topPlus(5), "rail_top_plus", "+ (horní 5)"},
        {Hole::topMinus(12), "rail_top_minus", "- (horní 12)"},
        {Hole::bottomPlus(0), "rail_bottom_plus", "+ (dolní 0)"},
        {Hole::bottomMinus(45), "rail_bottom_minus", "- (dolní 45)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.hole.netID(), c.net);
        EXPECT_EQ(c.hole.label(), c.label);
    }
    EXPECT_EQ(Hole::topPlus(3).netID(), Hole::topPlus(17).netID());
}

TEST(BreadboardGeometryTest, NearestHoleSearchesOneColumnStrictlyInsideTheRadius) {
    const struct {
        BreadboardPoint at;
        double radius;
        std::optional<Hole> hole;
    } cases[] = {
        {{50, 66.5}, 100, Hole::row("A", 2)}, // halfway between A and B: the upper
        {{36, 20 + 5}, 5, std::nullopt},      // exactly at the radius: none
        {{36, 20 + 4.99}, 5, Hole::topPlus(1)},
        {{-100, 60}, 1000, Hole::row("A", 1)},      // far left searches column 1
        {{10000, 230}, 1e9, Hole::bottomMinus(30)}, // far right searches column 30
        {{43, 138}, 100, Hole::row("F", 2)},        // x halfway rounds away from zero
        {{64, 125}, 100, Hole::row("E", 3)},        // the gap: E (13 away) before F (13 away)
        {{64, 300}, 10, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.at.x << "," << c.at.y);
        EXPECT_EQ(BreadboardGeometry::nearestHole(c.at, c.radius), c.hole);
    }
    EXPECT_EQ(BreadboardGeometry::nearestHole({NAN, 20}, 10), std::nullopt);
}

TEST(BreadboardGeometryTest, AllHolesRunColumnByColumnFromTopToBottom) {
    const auto& holes = BreadboardGeometry::allHoles();
    // 30 columns of 14 holes: two top rails, ten letters and two bottom rails. Hence index 11 is J
    // of column 1 and index 14 starts column 2.
    ASSERT_EQ(holes.size(), 420u);
    EXPECT_EQ(holes[0], Hole::topPlus(1));
    EXPECT_EQ(holes[1], Hole::topMinus(1));
    EXPECT_EQ(holes[2], Hole::row("A", 1));
    EXPECT_EQ(holes[11], Hole::row("J", 1));
    EXPECT_EQ(holes[14], Hole::topPlus(2));
    EXPECT_EQ(holes.back(), Hole::bottomMinus(30));
    // Radius 1 is far below the spacing of 13 and 14, so only the hole itself can answer for its
    // own point.
    for (const Hole& hole : holes) {
        EXPECT_EQ(BreadboardGeometry::nearestHole(BreadboardGeometry::point(hole), 1), hole);
    }
}

TEST(BreadboardGeometryTest, ShiftingClampsToTheBoard) {
    EXPECT_EQ(Hole::row("B", 28).shifted(5), Hole::row("B", 30));
    EXPECT_EQ(Hole::topPlus(4).shifted(-10), Hole::topPlus(1));
    EXPECT_EQ(Hole::row("c", 7).shifted(2), Hole::row("c", 9));
    // Adding these two extremes as plain signed integers would overflow, which is undefined, so
    // the result has to be clamped without forming that sum.
    EXPECT_EQ(Hole::bottomMinus(INT64_MAX).shifted(INT64_MAX), Hole::bottomMinus(30));
    EXPECT_EQ(Hole::bottomMinus(INT64_MIN).shifted(-1), Hole::bottomMinus(1));
}

TEST(BreadboardPartsTest, TablesKeepTheirStoredOrder) {
    // Parts store a position in these tables, so reordering one would change the value of saved
    // parts. The resistors aren't sorted by size either: entry 5 is smaller than entry 0.
    ASSERT_EQ(BreadboardParts::resistors().size(), 10u);
    ASSERT_EQ(BreadboardParts::capacitors().size(), 6u);
    EXPECT_EQ(BreadboardParts::resistors()[2], std::make_pair(std::string("10 kΩ"), 10000.0));
    EXPECT_EQ(BreadboardParts::resistors()[9].first, "2,2 kΩ");
    EXPECT_LT(BreadboardParts::resistors()[5].second, BreadboardParts::resistors()[0].second);
    EXPECT_EQ(BreadboardParts::capacitors()[0], std::make_pair(std::string("100 µF"), 0.0001));
    EXPECT_EQ(BreadboardParts::capacitors()[3].second, 0.00001);
    EXPECT_EQ(BreadboardParts::supplyVoltages()[3], 12.0);
    EXPECT_EQ(BreadboardParts::analogScales(),
              (std::vector<std::string>{"Podle desky", "0–100 (Braxo)", "0–1023 (Arduino)",
                                        "mV (1 = 1 mV)"}));
    // Lookups give a pointer that is null outside the table; 10 is one past the last resistor.
    EXPECT_EQ(BreadboardParts::resistance(10), nullptr);
    EXPECT_EQ(BreadboardParts::capacitance(-1), nullptr);
    EXPECT_EQ(*BreadboardParts::resistance(2) * *BreadboardParts::capacitance(0), 1.0);
}

TEST(BreadboardPartsTest, PhotoresistorFollowsTheLightLaw) {
    // The expected values fit 15000 · (10 / lux)^0.7 ohms. At 17800 lux that is about 79.6, so the
    // floor of 80 takes over. Light below 0.01, zero and negative values included, gives the same
    // result as 0.01.
    const struct {
        double lux;
        double ohms;
        double tolerance;
    } cases[] = {
        {300, 1387, 1},   {10, 15000, 1e-9}, {0.01, 1888388, 1}, {0, 1888388, 1},
        {-5, 1888388, 1}, {100000, 80, 0},   {17800, 80, 0},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(BreadboardParts::photoresistorOhms(c.lux), c.ohms, c.tolerance) << c.lux;
    }
}

} // namespace
} // namespace tarvik

/*
 * Builds a board from a few placed parts, draws it offscreen and checks pixels against colours
 * worked out by blending. Parts from the shared helper carry the id P, and a callback enters
 * currents, voltages or activity under that id before the circuit goes to the board. Other tests
 * compare whole pictures to show that two states look alike or differ. The last test ties the
 * pictures to partLooks(): a setting that a part shows must change both its look and its picture,
 * and the other settings must leave its look alone.
 */
#include "breadboard/BreadboardPartSymbols.h"

#include "breadboard/Breadboard.h"
#include "breadboard/BreadboardGeometry.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <string>

namespace tarvik {
namespace {

const QColor background = QColor::fromRgbF(0.96f, 0.96f, 0.94f);

// The channels are compared one by one and alpha is ignored. The tolerance absorbs rounding, as
// the expected colours are computed in floating point and the image holds 8 bits per channel.
bool near(QColor a, QColor b, int tolerance = 3) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// Blends each channel as opacity * colour + (1 - opacity) * under. Red 1.0 at opacity 0.2 on the
// sheet's 0.96 gives 0.2 + 0.768 = 0.968, or about 247 of 255. Calls can be nested for layers,
// with the lowest layer innermost.
QColor over(QColor colour, double opacity, QColor under = background) {
    const auto mix = [&](double a, double b) { return opacity * a + (1 - opacity) * b; };
    return QColor::fromRgbF(float(mix(colour.redF(), under.redF())),
                            float(mix(colour.greenF(), under.greenF())),
                            float(mix(colour.blueF(), under.blueF())));
}

/// The parts drawn on a plain sheet of the board's colour, with a 5 V supply.
QImage drawn(std::vector<PlacedComponent> parts,
             const std::function<void(BreadboardCircuit&)>& solve = {}) {
    Breadboard board;
    // This is a copy, so nothing reaches the board before setCircuit() below. The callback runs
    // after the supply and the parts are set and can therefore change any of them.
    BreadboardCircuit circuit = board.circuit();
    circuit.pinout.supply = "+5V";
    circuit.supplyIndex = 0;
    circuit.components = std::move(parts);
    // Calling an empty std::function throws, so tests that need no readings skip this step.
    if (solve) {
        solve(circuit);
    }
    board.setCircuit(circuit);
    QImage image(470, 250, QImage::Format_ARGB32);
    image.fill(background);
    QPainter painter(&image);
    drawComponents(painter, board, {});
    return image;
}

// The fixed id is what lets a test file its readings under "P". A second part in the same picture
// gets an id of its own.
PlacedComponent part(ComponentKind kind, BreadboardHole a, BreadboardHole b,
                     std::optional<BreadboardHole> c = std::nullopt) {
    return PlacedComponent::make("P", kind, std::move(a), std::move(b), std::move(c));
}

// The probes below expect column n at x = 22 + 14n and y = 60, so column 10 lies at 162 and column
// 12 at 190.
BreadboardHole a(int column) {
    return BreadboardHole::row("A", column);
}

TEST(BreadboardPartSymbolsTest, AnLedGlowsOnlyAboveHalfAMilliampAndFullyFromFifteen) {
    const QColor red = QColor::fromRgbF(1.0f, 0.23f, 0.19f);
    // The glow's opacity grows with the current up to 0.4 at 15 mA: 7.5 mA is half of that and
    // gives 0.2, while 500 mA stays at 0.4. Exactly 0.5 mA still counts as dark. The body has two
    // states, opacity 0.6 when dark and solid when lit.
    const struct {
        double amperes;
        QColor glow;
        QColor body;
    } cases[] = {{0.0, background, over(red, 0.6)},
                 {0.0005, background, over(red, 0.6)},
                 {0.0075, over(red, 0.2), red},
                 {0.015, over(red, 0.4), red},
                 {0.5, over(red, 0.4), red}};
    // The LED stands in A10 and A12, so its centre lies on column 11's hole.
    const QPoint centre(176, 60);
    for (const auto& c : cases) {
        const QImage image = drawn({part(ComponentKind::led, a(10), a(12))},
                                   [&](BreadboardCircuit& circuit) {
                                       circuit.ledCurrents["P"] = c.amperes;
                                   });
        // This probe is about 11 points from the centre, outside the body but within the glow; the
        // next one, about 4 points away, is on the body.
        EXPECT_TRUE(near(image.pixelColor(centre + QPoint(8, 8)), c.glow)) << c.amperes;
        EXPECT_TRUE(near(image.pixelColor(centre + QPoint(3, 3)), c.body)) << c.amperes;
    }
}

TEST(BreadboardPartSymbolsTest, ACapacitorShowsItsChargeAboveFivePercent) {
    const QColor body = QColor::fromRgbF(0.12f, 0.24f, 0.52f);
    const QColor charge = over(QColor::fromRgbF(0.35f, 0.85f, 1.0f), 0.85, body);
    // The supply is 5 V, so 0.25 V is exactly 5 % and must not show yet. 9 V is above the supply
    // and must look like a full charge at the probe.
    const struct {
        double volts;
        QColor probe;
    } cases[] = {{0.0, body}, {0.25, body}, {5.0, charge}, {9.0, charge}};
    for (const auto& c : cases) {
        const QImage image = drawn({part(ComponentKind::capacitor, a(10), a(12))},
                                   [&](BreadboardCircuit& circuit) {
                                       circuit.componentVolts["P"] = c.volts;
                                   });
        EXPECT_TRUE(near(image.pixelColor(176 - 5, 60 - 5), c.probe, 4)) << c.volts;
    }
}

TEST(BreadboardPartSymbolsTest, DefaultsAndOutOfRangeValuesDrawLikeTheirFallbacks) {
    // Takes the part by value, so each edit works on its own copy and the table can state both
    // sides of a pair in place.
    auto with = [](PlacedComponent p, auto change) {
        change(p);
        return p;
    };
    // The two parts of a row must give identical pictures. An index outside its table falls back
    // to entry 0, on either side of the range. A transistor without a third pin is drawn as if it
    // stood in the hole after the second one, here A12. An unset position counts as 0.5 and an
    // unset humidity as 45.
    const struct {
        const char* name;
        PlacedComponent odd;
        PlacedComponent fallback;
    } cases[] = {
        {"resistor index above the table",
         with(part(ComponentKind::resistor, a(5), a(9)), [](auto& p) { p.resistanceIndex = 99; }),
         with(part(ComponentKind::resistor, a(5), a(9)), [](auto& p) { p.resistanceIndex = 0; })},
        {"negative resistor index",
         with(part(ComponentKind::resistor, a(5), a(9)), [](auto& p) { p.resistanceIndex = -1; }),
         with(part(ComponentKind::resistor, a(5), a(9)), [](auto& p) { p.resistanceIndex = 0; })},
        {"capacitor index above the table",
         with(part(ComponentKind::capacitor, a(5), a(9)),
              [](auto& p) { p.capacitanceIndex = 6; }),
         with(part(ComponentKind::capacitor, a(5), a(9)),
              [](auto& p) { p.capacitanceIndex = 0; })},
        {"missing third pin", part(ComponentKind::transistor, a(10), a(11)),
         part(ComponentKind::transistor, a(10), a(11), a(12))},
        {"potentiometer without position", part(ComponentKind::potentiometer, a(10), a(11), a(12)),
         with(part(ComponentKind::potentiometer, a(10), a(11), a(12)),
              [](auto& p) { p.position = 0.5; })},
        {"DHT22 without humidity", part(ComponentKind::dht22, a(10), a(11), a(12)),
         with(part(ComponentKind::dht22, a(10), a(11), a(12)), [](auto& p) { p.humidity = 45; })},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(drawn({c.odd}), drawn({c.fallback})) << c.name;
    }
    // A different value does show: the comparison above can fail.
    EXPECT_NE(drawn({with(part(ComponentKind::resistor, a(5), a(9)),
                          [](auto& p) { p.resistanceIndex = 1; })}),
              drawn({part(ComponentKind::resistor, a(5), a(9))}));
}

TEST(BreadboardPartSymbolsTest, AResistorBodyStaysBetween26And44PointsLong) {
    const QColor body = QColor::fromRgbF(0.88f, 0.78f, 0.6f);
    // The offsets are measured from the centre and straddle half the body's length. Holes 14
    // points apart give the shortest body, 26, whose half of 13 lies between 11 and 15. Holes 392
    // points apart give the longest, 44, whose half of 22 lies between 20 and 23.
    const struct {
        int from;
        int to;
        double centre;
        int inside;
        int outside;
    } cases[] = {{10, 11, 169, 11, 15}, {1, 29, 232, 20, 23}};
    for (const auto& c : cases) {
        const QImage image = drawn({part(ComponentKind::resistor, a(c.from), a(c.to))});
        for (const int side : {-1, 1}) {
            // A pixel covers the span from x to x + 1, so the left side needs one more step to
            // mirror the right. With centre 169 and offset 11 the pixels are 180 and 157, both 11
            // to 12 points away.
            const int x = int(c.centre) + side * c.inside - (side < 0 ? 1 : 0);
            const int beyond = int(c.centre) + side * c.outside - (side < 0 ? 1 : 0);
            EXPECT_TRUE(near(image.pixelColor(x, 62), body, 6)) << c.from << " " << side;
            // The wide tolerance of 30 makes this check stricter: beyond the end, even a colour
            // that merely resembles the body fails.
            EXPECT_FALSE(near(image.pixelColor(beyond, 62), body, 30)) << c.from << " " << side;
        }
    }
}

TEST(BreadboardPartSymbolsTest, LaterPartsCoverEarlierOnes) {
    auto green = part(ComponentKind::led, a(10), a(12));
    green.ledColor = LedColor::green;
    green.id = "G";
    // Neither LED has a current, so both bodies are see-through at 0.6 and the mixed colour
    // reveals the order. Green over red gives about (131, 173, 104); red over green would give
    // about (204, 122, 89).
    const QImage image = drawn({part(ComponentKind::led, a(10), a(12)), green});
    EXPECT_TRUE(near(image.pixelColor(179, 63), over(QColor::fromRgbF(0.2f, 0.78f, 0.35f), 0.6,
                                                     over(QColor::fromRgbF(1, 0.23f, 0.19f), 0.6)),
                     4));
}

TEST(BreadboardPartSymbolsTest, ThePotentiometerPointsUpAtHalfway) {
    auto pot = part(ComponentKind::potentiometer, a(10), a(11), a(12));
    // The knob's centre lies 25 points above the middle pin. No position is set, so the
    // potentiometer is drawn at its default of 0.5.
    const QPoint knob(176, 60 - 25);
    const QImage image = drawn({pot});
    // The pointer is dark on a light knob. The first probe lies straight above the centre, where
    // the pointer must be; the second lies to the lower right and must be clear of it.
    EXPECT_LT(image.pixelColor(knob + QPoint(0, -5)).red(), 100);
    EXPECT_GT(image.pixelColor(knob + QPoint(4, 3)).red(), 200);
}

TEST(BreadboardPartSymbolsTest, ATurningMotorShowsAnOrangeFan) {
    // Searches the 11 by 11 pixels around the centre for one orange pixel, so the test does not
    // depend on where exactly a blade lies.
    const auto orangeNear = [](const QImage& image, QPoint centre) {
        for (int y = centre.y() - 5; y <= centre.y() + 5; ++y) {
            for (int x = centre.x() - 5; x <= centre.x() + 5; ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.red() > 200 && c.green() > 100 && c.green() < 190 && c.blue() < 80) {
                    return true;
                }
            }
        }
        return false;
    };
    for (const bool turning : {false, true}) {
        const QImage image = drawn({part(ComponentKind::motor, a(10), a(12))},
                                   [&](BreadboardCircuit& circuit) {
                                       circuit.activeParts["P"] = turning;
                                   });
        EXPECT_EQ(orangeNear(image, {176, 44}), turning);
        // A channel ends at 255, so the bound of 256 asks nothing of a turning motor. A still one
        // must be dark at its centre.
        EXPECT_LT(image.pixelColor(176, 44).red(), turning ? 256 : 140);
    }
}

TEST(BreadboardPartSymbolsTest, APartsLookFollowsTheSettingsItShowsAndNoOthers) {
    // Each kind with a setting its drawing shows: changing it must still draw anew.
    const struct {
        ComponentKind kind;
        const char* what;
        std::function<void(PlacedComponent&)> edit;
    } shown[] = {
        {ComponentKind::resistor, "resistance", [](auto& p) { p.resistanceIndex = 5; }},
        {ComponentKind::capacitor, "capacitance", [](auto& p) { p.capacitanceIndex = 2; }},
        {ComponentKind::led, "LED colour", [](auto& p) { p.ledColor = LedColor::blue; }},
        {ComponentKind::button, "press", [](auto& p) { p.isPressed = true; }},
        {ComponentKind::temperature, "temperature", [](auto& p) { p.temperatureCelsius = 31; }},
        {ComponentKind::dallas, "temperature", [](auto& p) { p.temperatureCelsius = 31; }},
        {ComponentKind::dht22, "temperature", [](auto& p) { p.temperatureCelsius = 31; }},
        {ComponentKind::dht22, "humidity", [](auto& p) { p.humidity = 80; }},
        {ComponentKind::wire, "wire colour", [](auto& p) { p.wireColor = JumperColor::red; }},
        {ComponentKind::potentiometer, "wiper", [](auto& p) { p.position = 0.9; }},
        {ComponentKind::photoresistor, "light", [](auto& p) { p.lux = 20; }},
        {ComponentKind::hcsr04, "distance", [](auto& p) { p.distance = 12; }},
    };
    // Four-pin modules come from module(), which works out their holes from the first one; the id
    // is set afterwards to match the other parts. The remaining kinds get three holes, even those
    // that use two, so that one call fits them all.
    const auto placed = [](ComponentKind kind) {
        if (isFourPinModule(kind)) {
            auto module = *PlacedComponent::module(kind, BreadboardHole::row("E", 10));
            module.id = "P";
            return module;
        }
        return part(kind, BreadboardHole::row("E", 10), BreadboardHole::row("E", 12),
                    BreadboardHole::row("E", 14));
    };
    // Each call uses a fresh board with just this part, so two results can differ only through the
    // part itself.
    const auto looks = [](const PlacedComponent& p) {
        Breadboard board;
        BreadboardCircuit circuit = board.circuit();
        circuit.components = {p};
        board.setCircuit(circuit);
        return partLooks(board, {});
    };
    for (const auto& c : shown) {
        // A fresh part for each row keeps the edits apart, so a difference can come from this one
        // setting alone.
        PlacedComponent changed = placed(c.kind);
        c.edit(changed);
        EXPECT_FALSE(looks(changed) == looks(placed(c.kind))) << rawValue(c.kind) << ": " << c.what;
        // The look and the picture are checked separately: a look that stayed the same while the
        // picture changed would hide the edit from code that compares looks.
        EXPECT_NE(drawn({changed}), drawn({placed(c.kind)})) << rawValue(c.kind) << ": " << c.what;
    }
    // Every other setting at once, on every kind: what a kind does not show leaves its look
    // alone.
    for (const ComponentKind kind : allComponentKinds()) {
        // Settings are matched by name and not by row, because several kinds share one. The
        // temperature row of one sensor would also change the look of the dallas part, so it has
        // to be skipped there as well.
        const auto ownSetting = [&](const std::string& what) {
            return std::any_of(std::begin(shown), std::end(shown),
                               [&](const auto& c) { return c.kind == kind && c.what == what; });
        };
        PlacedComponent changed = placed(kind);
        // The edits pile up on one part, so a single comparison covers them all; a failure names
        // the kind but not the setting.
        for (const auto& c : shown) {
            if (!ownSetting(c.what)) {
                c.edit(changed);
            }
        }
        EXPECT_TRUE(looks(changed) == looks(placed(kind))) << rawValue(kind);
    }
}

} // namespace
} // namespace tarvik

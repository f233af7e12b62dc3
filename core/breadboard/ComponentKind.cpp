/*
 * Holds the fixed facts about part kinds, LED colours, button modes and wire colours in constant
 * tables, where an enum value doubles as the index of its row. Going from a value to its data is a
 * direct index; going from text to a value scans the rows and casts the matching index back. The
 * lists of cases come from the table lengths, so a new case needs a row at the same position as in
 * the enum. Module pin labels are the exception and come from a switch.
 */
#include "breadboard/ComponentKind.h"

#include <cstddef>

namespace tarvik {

namespace {

// The views point at string literals, so the names and images handed out stay valid for the whole
// run.
struct KindRow {
    std::string_view raw;
    int pins;
    std::string_view image;
};

// Rows follow the order of ComponentKind: "Servo" is at index 6, as is ComponentKind::servo.
// Layouts store the first column, so changing a name stops saved parts from being recognised.
constexpr KindRow kindRows[] = {
    {"Rezistor", 2, "waveform.path.ecg"},
    {"Kondenzátor", 2, "battery.100.bolt"},
    {"LED dioda", 2, "lightbulb.fill"},
    {"Tlačítko", 2, "button.programmable"},
    {"Tranzistor", 3, "arrow.triangle.branch"},
    {"Teploměr", 3, "thermometer.medium"},
    {"Servo", 3, "dial.medium"},
    {"Dallas", 3, "thermometer.variable"},
    {"Propojka", 2, "point.topleft.down.to.point.bottomright.curvepath"},
    {"Potenciometr", 3, "dial.low"},
    {"Fotorezistor", 2, "sun.max"},
    {"Bzučák", 2, "speaker.wave.2"},
    {"DHT22", 3, "humidity"},
    {"HC-SR04", 4, "dot.radiowaves.left.and.right"},
    {"LCD I²C", 4, "rectangle.and.text.magnifyingglass"},
    {"TM1637", 4, "textformat.123"},
    {"OLED I²C", 4, "rectangle.inset.filled"},
    {"Relé modul", 3, "switch.2"},
    {"Motor", 2, "fanblades"},
};

struct LedRow {
    std::string_view raw;
    BreadboardRgb rgb;
    double forward;
};

// The forward voltage is in volts and belongs to the colour, so reordering rows would change how
// an LED behaves as well as how it looks.
constexpr LedRow ledRows[] = {
    {"Červená", {1.0, 0.23, 0.19}, 1.8}, {"Zelená", {0.2, 0.78, 0.35}, 2.2},
    {"Žlutá", {1.0, 0.8, 0.0}, 2.0},     {"Modrá", {0.0, 0.48, 1.0}, 3.0},
    {"Bílá", {1.0, 1.0, 1.0}, 3.0},
};

constexpr std::string_view buttonRows[] = {"Spínač (tlačítko)", "Přepínač"};

struct JumperRow {
    std::string_view raw;
    BreadboardRgb rgb;
};

// Some names also occur in ledRows with other RGB values, so a name has to be looked up by the
// function for its own type.
constexpr JumperRow jumperRows[] = {
    {"Červená", {0.9, 0.2, 0.2}},    {"Černá", {0.15, 0.15, 0.15}}, {"Modrá", {0.15, 0.45, 0.9}},
    {"Zelená", {0.15, 0.75, 0.25}},  {"Žlutá", {0.95, 0.8, 0.1}},   {"Oranžová", {0.95, 0.5, 0.1}},
    {"Fialová", {0.65, 0.25, 0.85}}, {"Bílá", {0.9, 0.9, 0.9}},
};

// The array is taken for its length alone. The cast relies on the enum counting from 0 without
// gaps.
template <typename E, std::size_t N> std::vector<E> casesOf(const auto(&)[N]) {
    std::vector<E> all;
    for (std::size_t i = 0; i < N; ++i) {
        all.push_back(static_cast<E>(i));
    }
    return all;
}

// The comparison is exact, so a different case or a missing accent finds nothing. The rawOf
// argument lets one search serve both struct rows and the plain strings of buttonRows.
template <typename E, typename Row, std::size_t N>
std::optional<E> named(const Row (&rows)[N], std::string_view raw, auto rawOf) {
    for (std::size_t i = 0; i < N; ++i) {
        if (rawOf(rows[i]) == raw) {
            return static_cast<E>(i);
        }
    }
    return std::nullopt;
}

// There is no range check: the value must be a declared case, or the index leaves the table.
template <typename E> std::size_t at(E value) {
    return static_cast<std::size_t>(value);
}

} // namespace

const std::vector<ComponentKind>& allComponentKinds() {
    static const auto all = casesOf<ComponentKind>(kindRows);
    return all;
}
const std::vector<LedColor>& allLedColors() {
    static const auto all = casesOf<LedColor>(ledRows);
    return all;
}
const std::vector<ButtonMode>& allButtonModes() {
    static const auto all = casesOf<ButtonMode>(buttonRows);
    return all;
}
const std::vector<JumperColor>& allJumperColors() {
    static const auto all = casesOf<JumperColor>(jumperRows);
    return all;
}

std::string_view rawValue(ComponentKind kind) {
    return kindRows[at(kind)].raw;
}
std::string_view rawValue(LedColor color) {
    return ledRows[at(color)].raw;
}
std::string_view rawValue(ButtonMode mode) {
    return buttonRows[at(mode)];
}
std::string_view rawValue(JumperColor color) {
    return jumperRows[at(color)].raw;
}

std::optional<ComponentKind> componentKindNamed(std::string_view raw) {
    return named<ComponentKind>(kindRows, raw, [](const KindRow& row) { return row.raw; });
}
std::optional<LedColor> ledColorNamed(std::string_view raw) {
    return named<LedColor>(ledRows, raw, [](const LedRow& row) { return row.raw; });
}
std::optional<ButtonMode> buttonModeNamed(std::string_view raw) {
    return named<ButtonMode>(buttonRows, raw, [](std::string_view row) { return row; });
}
std::optional<JumperColor> jumperColorNamed(std::string_view raw) {
    return named<JumperColor>(jumperRows, raw, [](const JumperRow& row) { return row.raw; });
}

std::string_view systemImage(ComponentKind kind) {
    return kindRows[at(kind)].image;
}
int pinCount(ComponentKind kind) {
    return kindRows[at(kind)].pins;
}
bool isThreePin(ComponentKind kind) {
    return pinCount(kind) == 3;
}
// The kinds with four pins here are the ones modulePinLabels knows; a new one needs its labels
// there too.
bool isFourPinModule(ComponentKind kind) {
    return pinCount(kind) == 4;
}

// The order matters per module: the LCD has SDA before SCL, the OLED the reverse.
std::vector<std::string> modulePinLabels(ComponentKind kind) {
    switch (kind) {
    case ComponentKind::hcsr04:
        return {"VCC", "TRIG", "ECHO", "GND"};
    case ComponentKind::lcdModule:
        return {"GND", "VCC", "SDA", "SCL"};
    case ComponentKind::tm1637Module:
        return {"CLK", "DIO", "VCC", "GND"};
    case ComponentKind::oledModule:
        return {"GND", "VCC", "SCL", "SDA"};
    default:
        return {};
    }
}

BreadboardRgb rgb(LedColor color) {
    return ledRows[at(color)].rgb;
}
double forwardVoltage(LedColor color) {
    return ledRows[at(color)].forward;
}
BreadboardRgb rgb(JumperColor color) {
    return jumperRows[at(color)].rgb;
}

} // namespace tarvik

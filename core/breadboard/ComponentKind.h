#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

/// What a placed part is. The raw value is the Czech name the user sees and layouts store.
enum class ComponentKind {
    resistor,
    capacitor,
    led,
    button,
    transistor,
    temperature,
    servo,
    dallas,
    wire,
    potentiometer,
    photoresistor,
    buzzer,
    dht22,
    hcsr04,
    lcdModule,
    tm1637Module,
    oledModule,
    relay,
    motor
};

/// The colour of an LED, which also sets its forward voltage.
enum class LedColor { red, green, yellow, blue, white };

/// How a click changes a button: held while pressed, or flipped.
enum class ButtonMode { momentary, toggle };

/// The colour a wire is drawn in.
enum class JumperColor { red, black, blue, green, yellow, orange, purple, white };

/// Red, green and blue from 0 to 1.
using BreadboardRgb = std::array<double, 3>;

/// Every case in declared order.
const std::vector<ComponentKind>& allComponentKinds();
const std::vector<LedColor>& allLedColors();
const std::vector<ButtonMode>& allButtonModes();
const std::vector<JumperColor>& allJumperColors();

std::string_view rawValue(ComponentKind kind);
std::string_view rawValue(LedColor color);
std::string_view rawValue(ButtonMode mode);
std::string_view rawValue(JumperColor color);

/// The case whose raw value is exactly the text.
std::optional<ComponentKind> componentKindNamed(std::string_view raw);
std::optional<LedColor> ledColorNamed(std::string_view raw);
std::optional<ButtonMode> buttonModeNamed(std::string_view raw);
std::optional<JumperColor> jumperColorNamed(std::string_view raw);

/// The name of the part's symbol in the icon theme.
std::string_view systemImage(ComponentKind kind);
/// 2, 3 or 4.
int pinCount(ComponentKind kind);
bool isThreePin(ComponentKind kind);
bool isFourPinModule(ComponentKind kind);
/// The labels of a module's pins 1 to 4; empty for other kinds.
std::vector<std::string> modulePinLabels(ComponentKind kind);

BreadboardRgb rgb(LedColor color);
double forwardVoltage(LedColor color);
BreadboardRgb rgb(JumperColor color);

} // namespace tarvik

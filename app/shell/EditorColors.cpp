/*
 * Gives the editor its colours and converts between QColor and the colour texts of projects.
 * Reading a text goes through parseUnsigned(), first as hexadecimal and then as decimal, and ends
 * in a plain colour, a palette colour or the caller's fallback. Writing goes through byteOf() and
 * puts blue first, the same order that reading expects. Pin types and categories without a colour
 * of their own get a grey. Nothing is kept between calls.
 */
#include "shell/EditorColors.h"

#include <QGuiApplication>
#include <QPalette>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

namespace tarvik {

namespace {

QColor rgb(double red, double green, double blue) {
    return QColor::fromRgbF(static_cast<float>(red), static_cast<float>(green),
                            static_cast<float>(blue));
}

// Digits of that base only (an optional leading "+"), within 32 bits.
std::optional<std::uint32_t> parseUnsigned(std::string_view text, int base) {
    // std::from_chars takes no leading "+", so one is removed here; a second one makes the text
    // unreadable.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // from_chars stops at the first character that is no digit and still reports success, so the
    // end pointer is compared too: "12G" in base 16 would otherwise read as 0x12. A value beyond
    // 32 bits fails through ec.
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

int byteOf(float component) {
    // Rounded before the cast, which would cut the fraction off: 0.5 gives 127.5 and so 128.
    const double scaled = std::round(static_cast<double>(component) * 255.0);
    return static_cast<int>(std::clamp(scaled, 0.0, 255.0));
}

} // namespace

QColor EditorColors::signalRed() {
    return rgb(1, 0.27, 0.23);
}

QColor EditorColors::segmentRed() {
    return rgb(1, 0.23, 0.19);
}

QColor EditorColors::lcdBacklight() {
    return rgb(0.55, 0.73, 0.22);
}

QColor EditorColors::lcdUnlit() {
    return rgb(0.36, 0.45, 0.20);
}

QColor EditorColors::lcdInk() {
    return rgb(0.08, 0.14, 0.05);
}

QColor EditorColors::oledInk() {
    return rgb(0.55, 0.85, 1);
}

QColor EditorColors::matrixLed() {
    return rgb(1, 0.2, 0.16);
}

QColor EditorColors::fromQvnColor(const std::optional<QString>& text, const QColor& fallback) {
    if (!text || text->isEmpty()) {
        return fallback;
    }
    std::string digits = text->toStdString();
    // front() needs a character, which the empty check above provides. A lone "$" leaves no
    // digits, fails both parses and gives the fallback.
    if (digits.front() == '$') {
        digits.erase(0, 1);
    }
    // Hexadecimal wins whenever it fits, so "255" is 0x255. Decimal digits are hexadecimal digits
    // too, so the second parse succeeds only where the first overflowed: "4278190085" is too long
    // for 32 bits in base 16, and in decimal it is 0xFF000005, the system colour 5.
    auto value = parseUnsigned(digits, 16);
    if (!value) {
        value = parseUnsigned(digits, 10);
    }
    if (!value) {
        return fallback;
    }
    if (*value > 0xFFFFFF) {
        // Read on each call, so a system colour follows the palette in force at that moment.
        const QPalette palette = QGuiApplication::palette();
        switch (*value & 0xFF) {
        case 5:
            return palette.color(QPalette::Base);
        case 8:
        case 18:
            return palette.color(QPalette::WindowText);
        case 15:
            return palette.color(QPalette::Window);
        default:
            return fallback;
        }
    }
    // Red sits in the lowest byte: "$FF8000" gives red 0, green 128 and blue 255.
    return QColor(static_cast<int>(*value & 0xFF), static_cast<int>((*value >> 8) & 0xFF),
                  static_cast<int>((*value >> 16) & 0xFF));
}

QString EditorColors::qvnColorString(const QColor& color) {
    // An invalid colour is written as black, "$000000". Other colour models are converted first,
    // so that the three components below are red, green and blue; alpha is not written.
    const QColor srgb = color.isValid() ? color.toRgb() : QColor(Qt::black);
    return QStringLiteral("$%1%2%3")
        .arg(byteOf(srgb.blueF()), 2, 16, QLatin1Char('0'))
        .arg(byteOf(srgb.greenF()), 2, 16, QLatin1Char('0'))
        .arg(byteOf(srgb.redF()), 2, 16, QLatin1Char('0'))
        .toUpper();
}

QColor EditorColors::destructiveText(bool dark) {
    return dark ? QColor(255, 130, 130) : QColor(200, 0, 0);
}

QColor EditorColors::pinTypeColor(PinDataType type) {
    switch (type) {
    case PinDataType::boolean:
        return rgb(0.42, 0.40, 0.95);
    case PinDataType::integer:
        return rgb(0.16, 0.68, 0.36);
    case PinDataType::longInt:
        return rgb(0.10, 0.62, 0.75);
    case PinDataType::floating:
        return rgb(0.95, 0.55, 0.10);
    case PinDataType::any:
        // Shares the grey below with a value outside the enumeration.
        break;
    }
    return QColor(142, 142, 147);
}

QColor EditorColors::categoryColor(const QString& category) {
    struct Entry {
        const char* name;
        double red, green, blue;
    };
    static constexpr Entry table[] = {
        {"Bool", 0.36, 0.35, 0.85},        {"Tarvik Plus", 0.42, 0.27, 0.86},
        {"Math", 0.93, 0.47, 0.16},        {"Timers", 0.06, 0.55, 0.58},
        {"Comparators", 0.62, 0.33, 0.82}, {"Switches", 0.85, 0.27, 0.47},
        {"Conversion", 0.66, 0.50, 0.20},  {"Vars", 0.20, 0.62, 0.30},
        {"I/O", 0.12, 0.45, 0.85},         {"Communication", 0.15, 0.60, 0.80},
        {"Visual", 0.40, 0.42, 0.47},      {"Macro", 0.22, 0.24, 0.30},
        {"Execution", 0.80, 0.25, 0.22},   {"Arrays", 0.18, 0.65, 0.58},
        {"Filters", 0.50, 0.38, 0.78},     {"Thermostat", 0.88, 0.36, 0.20},
        {"micro:bit", 0.86, 0.18, 0.30},   {"Displeje", 0.16, 0.52, 0.78},
        {"Senzory", 0.15, 0.62, 0.44},     {"Akční členy", 0.88, 0.44, 0.14},
        {"Sběrnice", 0.46, 0.40, 0.74},    {"Cutebot Pro", 0.05, 0.62, 0.70},
    };
    const auto colorOf = [](const QString& name) -> std::optional<QColor> {
        for (const Entry& entry : table) {
            // The names hold Czech letters as UTF-8, so they are decoded before the comparison.
            if (name == QString::fromUtf8(entry.name)) {
                return rgb(entry.red, entry.green, entry.blue);
            }
        }
        return std::nullopt;
    };
    // "I/O" holds the separator itself, so the whole text is tried before its last piece.
    if (auto whole = colorOf(category)) {
        return *whole;
    }
    // Empty pieces are skipped, so "Visual/Math/" still ends in "Math". A text of slashes alone
    // leaves no pieces, and the check below keeps constLast() from an empty list.
    const QStringList pieces = category.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (auto last = pieces.isEmpty() ? std::nullopt : colorOf(pieces.constLast())) {
        return *last;
    }
    return rgb(0.45, 0.47, 0.52);
}

} // namespace tarvik

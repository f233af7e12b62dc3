/*
 * Reads form values as integers, numbers, texts, colours and JSON. The readers take a pointer that
 * may be null and answer none for null or an unsuitable type, so a property lookup can be passed
 * straight in. panelZones and options build whole JSON arrays on them and fill in a default where
 * a colour or text reads as none.
 */
#include "interchange/KalmetValues.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string_view>
#include <utility>

namespace tarvik::KalmetImporter {

namespace {

// Looked up by exact, case-sensitive name; the texts are already in red, green, blue order.
constexpr std::array<std::pair<std::string_view, std::string_view>, 20> namedColours = {{
    {"clBlack", "#000000"}, {"clMaroon", "#800000"},     {"clGreen", "#008000"},
    {"clOlive", "#808000"}, {"clNavy", "#000080"},       {"clPurple", "#800080"},
    {"clTeal", "#008080"},  {"clGray", "#808080"},       {"clSilver", "#C0C0C0"},
    {"clRed", "#FF0000"},   {"clLime", "#00FF00"},       {"clYellow", "#FFFF00"},
    {"clBlue", "#0000FF"},  {"clFuchsia", "#FF00FF"},    {"clAqua", "#00FFFF"},
    {"clWhite", "#FFFFFF"}, {"clMoneyGreen", "#C0DCC0"}, {"clSkyBlue", "#A6CAF0"},
    {"clCream", "#FFFBF0"}, {"clMedGray", "#A4A0A0"},
}};

// 2^63: doubles from here on (and below its negative) have no 64-bit integer.
constexpr double intLimit = 9223372036854775808.0;

} // namespace

std::optional<std::int64_t> intValue(const DfmValue* value) {
    if (!value) {
        return std::nullopt;
    }
    if (const auto* integer = value->as<std::int64_t>()) {
        return *integer;
    }
    if (const auto* real = value->as<double>()) {
        const double whole = std::trunc(*real);
        // Casting a double outside the range is undefined, so it is tested first. The lower end is
        // included and the upper is not, because -2^63 fits and 2^63 does not. A value of -2.7
        // gives -2.
        if (std::isfinite(whole) && whole >= -intLimit && whole < intLimit) {
            return static_cast<std::int64_t>(whole);
        }
    }
    return std::nullopt;
}

std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) {
        // A sum overflows only when both operands have the same sign, so the sign of b tells which
        // end was passed.
        return b > 0 ? std::numeric_limits<std::int64_t>::max()
                     : std::numeric_limits<std::int64_t>::min();
    }
    return sum;
}

// Keeps the kind of number, so an integer 5 stays an integer in the JSON, whereas numberValue
// makes it a double for comparing.
std::optional<nlohmann::json> number(const DfmValue* value) {
    if (!value) {
        return std::nullopt;
    }
    if (const auto* integer = value->as<std::int64_t>()) {
        return nlohmann::json(*integer);
    }
    if (const auto* real = value->as<double>()) {
        return nlohmann::json(*real);
    }
    return std::nullopt;
}

std::optional<double> numberValue(const DfmValue* value) {
    if (!value) {
        return std::nullopt;
    }
    if (const auto* integer = value->as<std::int64_t>()) {
        return static_cast<double>(*integer);
    }
    if (const auto* real = value->as<double>()) {
        return *real;
    }
    return std::nullopt;
}

std::optional<std::string> text(const DfmValue* value) {
    const auto* string = value ? value->as<std::string>() : nullptr;
    return string ? std::optional<std::string>(*string) : std::nullopt;
}

std::optional<std::string> ident(const DfmValue* value) {
    const auto* identifier = value ? value->as<DfmIdent>() : nullptr;
    return identifier ? std::optional<std::string>(identifier->text) : std::nullopt;
}

std::optional<std::string> colour(const DfmValue* value) {
    if (!value) {
        return std::nullopt;
    }
    if (const auto* integer = value->as<std::int64_t>()) {
        if (*integer < 0 || *integer > 0xFFFFFF) {
            return std::nullopt;
        }
        char buffer[8];
        // The lowest byte is red, so 0x112233 becomes "#332211". The buffer holds exactly the '#',
        // six digits and the terminator.
        std::snprintf(buffer, sizeof buffer, "#%02X%02X%02X",
                      static_cast<unsigned>(*integer & 0xFF),
                      static_cast<unsigned>((*integer >> 8) & 0xFF),
                      static_cast<unsigned>((*integer >> 16) & 0xFF));
        return std::string(buffer);
    }
    if (const auto name = ident(value)) {
        for (const auto& [identifier, text] : namedColours) {
            if (identifier == *name) {
                return std::string(text);
            }
        }
    }
    return std::nullopt;
}

// Zones go upwards, "to" being the upper end of each and the last one open. With Low2 10, Low 20,
// High 80 and no colours set: to 10 "#FFFF00", to 20 "#00FF00", to 80 without a colour, then
// "#FF0000".
std::optional<nlohmann::json> panelZones(const DfmObject& object) {
    const auto low = number(object.property("LowColorValue"));
    const auto high = number(object.property("HighColorValue"));
    if (!low || !high) {
        return std::nullopt;
    }
    nlohmann::json zones = nlohmann::json::array();
    const DfmValue* low2 = object.property("Low2ColorValue");
    // A second limit not strictly below the low one is left out, which keeps the ends rising. The
    // dereference holds because `low` was read from the same property and both readers accept the
    // same types.
    if (const auto below = numberValue(low2);
        below && *below < *numberValue(object.property("LowColorValue"))) {
        zones.push_back(nlohmann::json::object(
            {{"to", *number(low2)},
             {"color", colour(object.property("Low2Color")).value_or("#FFFF00")}}));
    }
    zones.push_back(nlohmann::json::object(
        {{"to", *low}, {"color", colour(object.property("LowColor")).value_or("#00FF00")}}));
    zones.push_back(nlohmann::json::object({{"to", *high}}));
    zones.push_back(nlohmann::json::object(
        {{"color", colour(object.property("HighColor")).value_or("#FF0000")}}));
    return zones;
}

std::optional<nlohmann::json> options(const DfmObject& object,
                                      const std::function<void()>& eachItem) {
    const DfmValue* items = object.property("Items.Strings");
    const auto* list = items ? items->as<DfmValue::List>() : nullptr;
    if (!list) {
        return std::nullopt;
    }
    nlohmann::json out = nlohmann::json::array();
    out.get_ref<nlohmann::json::array_t&>().reserve(list->size());
    for (std::size_t i = 0; i < list->size(); ++i) {
        // Calling an empty std::function would throw, and the default argument is empty.
        if (eachItem) {
            eachItem();
        }
        nlohmann::json option = nlohmann::json::object();
        option["value"] = i;
        // An item that is no string still gets an entry, so each value stays equal to the item's
        // position in the list.
        option["text"] = text(&(*list)[i]).value_or("");
        out.push_back(std::move(option));
    }
    return out;
}

} // namespace tarvik::KalmetImporter

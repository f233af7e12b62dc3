/*
 * Turns the colour text of a page into a form value in two steps: a theme reference is first
 * resolved to its hexadecimal text, and that text, like one given directly, then goes through one
 * parser that yields an identifier or an integer. The tables are constant and searched from the
 * front, so calls share no changing state and may come in any order.
 */
#include "interchange/KalmetColors.h"

#include <array>
#include <charconv>
#include <cstdint>

namespace tarvik::KalmetColors {

namespace {

// Both shades stay text so that they pass through hexColour too: the standard "panel", #ffffff,
// comes out as clWhite.
struct ThemeColour {
    std::string_view name;
    std::string_view standard;
    std::string_view isa;
};

constexpr std::array<ThemeColour, 12> theme{{
    {"bg", "#eef1f4", "#c9ccd0"},
    {"panel", "#ffffff", "#dcdee1"},
    {"ink", "#16202b", "#1d2126"},
    {"mute", "#6b7785", "#575e66"},
    {"line", "#d6dce3", "#a7acb2"},
    {"accent", "#1F6BE6", "#4d5966"},
    {"navy", "#0D2F73", "#2f3740"},
    {"sky", "#6FB4FF", "#8f99a4"},
    {"ok", "#1fa37a", "#3b4148"},
    {"warn", "#e0a106", "#e6a700"},
    {"bad", "#d64545", "#d12f2f"},
    {"off", "#c9d0d8", "#b5b9be"},
}};

// The number keeps red in the high byte, as the text does, unlike the integer result, which has
// blue there.
struct NamedColour {
    std::uint32_t rgb;
    std::string_view ident;
};

constexpr std::array<NamedColour, 16> named{{
    {0x000000, "clBlack"},
    {0xFF0000, "clRed"},
    {0x00FF00, "clLime"},
    {0xFFFF00, "clYellow"},
    {0x0000FF, "clBlue"},
    {0xFFFFFF, "clWhite"},
    {0x008000, "clGreen"},
    {0x808080, "clGray"},
    {0xC0C0C0, "clSilver"},
    {0x800000, "clMaroon"},
    {0x000080, "clNavy"},
    {0xFF00FF, "clFuchsia"},
    {0x00FFFF, "clAqua"},
    {0x808000, "clOlive"},
    {0x800080, "clPurple"},
    {0x008080, "clTeal"},
}};

constexpr std::string_view themePrefix = "var(--ov-";

std::optional<DfmValue> hexColour(std::string_view text) {
    // Exactly seven characters are taken, so a short form such as #fff is refused and the number
    // stays within 24 bits.
    if (text.size() != 7 || text.front() != '#') {
        return std::nullopt;
    }
    std::uint32_t rgb = 0;
    const std::string_view digits = text.substr(1);
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), rgb, 16);
    // from_chars takes no sign or prefix, so six digits read in full are six hexadecimal digits.
    if (error != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    for (const NamedColour& colour : named) {
        if (colour.rgb == rgb) {
            return DfmValue::ident(std::string(colour.ident));
        }
    }
    // The bytes change places: #1F6BE6 has red 31, green 107 and blue 230, which gives 230 × 65536
    // + 107 × 256 + 31 = 15100703.
    const std::uint32_t red = rgb >> 16;
    const std::uint32_t green = (rgb >> 8) & 0xFF;
    const std::uint32_t blue = rgb & 0xFF;
    return DfmValue::integer(static_cast<std::int64_t>(blue * 65536 + green * 256 + red));
}

} // namespace

std::optional<DfmValue> value(std::optional<std::string_view> text, bool isa) {
    if (!text) {
        return std::nullopt;
    }
    if (text->starts_with(themePrefix) && text->ends_with(")") &&
        text->size() > themePrefix.size()) {
        // The closing bracket is cut off with the prefix; "var(--ov-)" leaves an empty name, which
        // matches no row.
        const std::string_view name =
            text->substr(themePrefix.size(), text->size() - themePrefix.size() - 1);
        for (const ThemeColour& colour : theme) {
            if (colour.name == name) {
                return hexColour(isa ? colour.isa : colour.standard);
            }
        }
        return std::nullopt;
    }
    return hexColour(*text);
}

} // namespace tarvik::KalmetColors

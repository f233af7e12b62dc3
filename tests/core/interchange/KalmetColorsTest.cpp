/*
 * Checks the one function that turns a page's colour text into a form colour, or into nothing when
 * the text is not understood.
 */
#include "interchange/KalmetColors.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tarvik {
namespace {

// An integer holds the bytes as blue, green, red, so #123456 becomes 0x563412. Variables depend on
// the style flag: var(--ov-panel) is clWhite without it and 0xE1DEDC with it. Signs are refused
// even where the length fits, as in #+12345, which a plain number parser might accept.
TEST(KalmetColorsTest, ColourTextsBecomeNamedColoursOrSwappedIntegers) {
    const struct {
        std::optional<std::string> text;
        bool isa;
        std::optional<DfmValue> value;
    } cases[] = {
        {"#ff0000", false, DfmValue::ident("clRed")},
        {"#FFFF00", false, DfmValue::ident("clYellow")},
        {"#008080", true, DfmValue::ident("clTeal")},
        {"#123456", false, DfmValue::integer(0x563412)},
        {"#AbCdEf", false, DfmValue::integer(0xEFCDAB)},
        {"var(--ov-panel)", false, DfmValue::ident("clWhite")},
        {"var(--ov-panel)", true, DfmValue::integer(0xE1DEDC)},
        {"var(--ov-ink)", false, DfmValue::integer(0x2B2016)},
        {"var(--ov-ink)", true, DfmValue::integer(0x26211D)},
        {"var(--ov-accent)", false, DfmValue::integer(0xE66B1F)},
        {std::nullopt, false, std::nullopt},
        {"#12345", false, std::nullopt},
        {"#1234567", false, std::nullopt},
        {"#zz0000", false, std::nullopt},
        {"#+12345", false, std::nullopt},
        {"#-12345", false, std::nullopt},
        {"123456#", false, std::nullopt},
        {"var(--ov-purple)", false, std::nullopt},
        {"var(--ov-)", false, std::nullopt},
        {"var(--ov-ink", false, std::nullopt},
        {"red", false, std::nullopt},
        {"", false, std::nullopt},
    };
    for (const auto& c : cases) {
        // The view points into the table's own string, which outlives the call.
        const auto text = c.text ? std::optional<std::string_view>(*c.text) : std::nullopt;
        EXPECT_EQ(KalmetColors::value(text, c.isa), c.value)
            << c.text.value_or("(none)") << (c.isa ? " isa" : "");
    }
}

} // namespace
} // namespace tarvik

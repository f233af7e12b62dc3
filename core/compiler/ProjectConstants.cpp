/*
 * Walks the constants once, giving each an operand word and appending its value to the matching
 * ROM area. The three kinds count separately, so the low part of an operand word is the entry's
 * index in its area.
 */
#include "compiler/ProjectConstants.h"

#include "compiler/BlockAttributes.h"
#include "project/XmlNode.h"

#include <bit>
#include <cmath>
#include <string>

namespace tarvik {

namespace {

void appendLittleEndian(std::vector<std::uint8_t>& area, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        area.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

/// Whole numbers a truncation can carry into 64 bits.
bool truncatable(double value) {
    // Both bounds are 2^63 and are excluded, as are NaN and the infinities; casting such a value
    // to a 64-bit integer would be undefined.
    return std::isfinite(value) && value > -9.2233720368547758e18 && value < 9.2233720368547758e18;
}

} // namespace

ProjectConstants::Areas ProjectConstants::build(CompileContext& context) {
    Areas areas;
    int ints = 0;
    int longs = 0;
    int floats = 0;
    for (const XmlNodePtr& constant : context.project.constants()) {
        const std::int64_t dataType = constant->intAttribute("DATA_TYPE").value_or(2);
        const std::string id = std::to_string(constant->intAttribute("ID").value_or(0));
        const std::string valueText = constant->attribute("VALUE").value_or("");
        const double value = BlockAttributes::parseDecimalValue(valueText).value_or(0.0);
        if (dataType == 8) {
            context.constants[id] = static_cast<std::uint16_t>(floatBase + floats++);
            // The float's bit pattern is stored, not its whole part: 1.5 is 0x3FC00000 and goes in
            // as 00 00 C0 3F.
            appendLittleEndian(areas.romFloat,
                               std::bit_cast<std::uint32_t>(static_cast<float>(value)), 4);
            continue;
        }
        const bool isLong = dataType == 3 || dataType == 4;
        context.constants[id] =
            static_cast<std::uint16_t>(isLong ? longBase + longs++ : intBase + ints++);
        std::int64_t whole = 0;
        if (truncatable(value)) {
            whole = static_cast<std::int64_t>(std::trunc(value));
        } else {
            // The value stays 0 and is still appended below; leaving it out would shift the later
            // entries away from their operand words.
            context.errors.push_back("Konstanta " + constant->attribute("NAME").value_or(id) +
                                     ": hodnotu " + valueText + " nelze uložit jako celé číslo");
        }
        // Negative values keep their two's complement form: -2.7 truncates to -2 and an int stores
        // FE FF.
        appendLittleEndian(isLong ? areas.romLong : areas.romInt, static_cast<std::uint64_t>(whole),
                           isLong ? 4 : 2);
    }
    context.projectFloatCount = floats;
    return areas;
}

} // namespace tarvik

/*
 * Turns the value of a block's pin into a 16-bit operand word. A variable comes first, then a
 * project constant, then the number itself, which ends as a float literal, a flag in the header,
 * an immediate or, when none fits, a warning and the word for 0. Literals are kept in the compile
 * context, so blocks encoded later reuse them and their numbering runs on.
 */
#include "compiler/OperandEncoder.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <string>

namespace tarvik {

namespace {

bool isFloatPin(CompileContext& context, const FlatModule& module, int pin, bool isParam) {
    const ResolvedPins& pins = context.resolvedPins(module.module());
    const std::vector<ResolvedPin>& side = isParam ? pins.params : pins.inputs;
    // A pin number outside the resolved list counts as not float, so its value is truncated.
    return pin >= 0 && pin < static_cast<int>(side.size()) &&
           side[static_cast<std::size_t>(pin)].type == PinDataType::floating;
}

bool inImmediateRange(double value) {
    return value >= OperandEncoder::immediateMin && value <= OperandEncoder::immediateMax;
}

/// A whole number as the message shows it, also beyond 64 bits.
std::string numberText(double value) {
    if (std::isnan(value)) {
        return "NaN";
    }
    if (std::isinf(value)) {
        return value < 0 ? "-inf" : "inf";
    }
    // The largest double has 309 digits before the point, so the text fits with its sign.
    char text[400];
    std::snprintf(text, sizeof text, "%.0f", value);
    return text;
}

} // namespace

std::uint16_t OperandEncoder::immediate(std::int64_t value) {
    // The mask keeps the low 14 bits in two's complement: 5 gives 0xC005 and -1 gives 0xFFFF.
    return static_cast<std::uint16_t>(immediateZero + (static_cast<std::uint64_t>(value) & 0x3FFF));
}

std::optional<std::uint16_t> OperandEncoder::operand(const FlatModule& module, int pin,
                                                     bool isParam, const PinValue* values,
                                                     std::uint16_t flag, int defaultValue,
                                                     std::uint16_t& header) {
    const std::optional<Resolved> source = module.resolve(pin, isParam);
    if (auto ref = m_context.variable(source)) {
        return ref->operand();
    }
    // Inside a macro an unwired pin takes the value of the macro block's own pin.
    const PinValue* element = source && !source->isWire() ? source->constant : values;
    double value = defaultValue;
    if (element) {
        // An ID with no known constant falls through to VALUE.
        if (element->constantID) {
            auto constant = m_context.constants.find(*element->constantID);
            if (constant != m_context.constants.end()) {
                return constant->second;
            }
        }
        if (element->value) {
            // A VALUE that is no number counts as 0, not as the default.
            value = element->number.value_or(0.0);
        }
    }
    const bool whole = std::isfinite(value) && std::trunc(value) == value;
    // The pin's type is looked up only for a value an immediate cannot hold: most constants
    // are small whole numbers, and their blocks then never need their pins resolved.
    if ((!whole || !inImmediateRange(value)) && isFloatPin(m_context, module, pin, isParam)) {
        return floatLiteral(static_cast<float>(value));
    }
    // On a pin that is not float the fraction is dropped: 2.7 becomes 2, and -8192.5 still fits as
    // -8192.
    const double truncated = std::trunc(value);
    if (flag != 0 && truncated == defaultValue) {
        header = static_cast<std::uint16_t>(header | flag);
        return std::nullopt;
    }
    if (inImmediateRange(truncated)) {
        return immediate(static_cast<std::int64_t>(truncated));
    }
    m_context.warnings.push_back(module.label() + ": konstanta " + numberText(truncated) +
                                 " je mimo rozsah – vytvořte konstantu projektu");
    return immediateZero;
}

std::uint16_t OperandEncoder::floatLiteral(float value) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    auto found = m_context.floatLiterals.find(bits);
    if (found != m_context.floatLiterals.end()) {
        return found->second;
    }
    // The size is read before the insertion: with 3 project floats and no literal yet, the word is
    // 0xB003.
    const auto word = static_cast<std::uint16_t>(romFloatBase + m_context.projectFloatCount +
                                                 m_context.floatLiterals.size());
    m_context.floatLiterals.emplace(bits, word);
    // Low byte first: 1.0f, 0x3F800000, is stored as 00 00 80 3F.
    for (int shift = 0; shift < 32; shift += 8) {
        m_context.literalFloats.push_back(static_cast<std::uint8_t>(bits >> shift));
    }
    return word;
}

} // namespace tarvik

#pragma once

#include <charconv>
#include <cstdint>
#include <string>

namespace tarvik::CustomBlock {

/// What an expression of custom-block code stands for while it is generated: a number known
/// now, or an output pin of a block placed on the macro page.
struct Value {
    enum class Kind { Constant, Pin };

    Kind kind = Kind::Constant;
    /// Constant: the number.
    std::int64_t number = 0;
    /// Pin: the block's ID and its output, 0-based; isBool when the output carries a Boolean.
    std::int64_t moduleID = 0;
    int output = 0;
    bool isBool = false;

    static Value constant(std::int64_t number) {
        Value v;
        v.number = number;
        return v;
    }
    static Value pin(std::int64_t moduleID, int output, bool isBool) {
        Value v;
        v.kind = Kind::Pin;
        v.moduleID = moduleID;
        v.output = output;
        v.isBool = isBool;
        return v;
    }

    bool isConstant() const { return kind == Kind::Constant; }
    bool isBoolPin() const { return kind == Kind::Pin && isBool; }

    bool operator==(const Value& other) const {
        if (kind != other.kind) {
            return false;
        }
        return isConstant()
                   ? number == other.number
                   : moduleID == other.moduleID && output == other.output && isBool == other.isBool;
    }
};

/// The number in decimal, as messages and VALUE attributes write it.
inline std::string decimal(std::int64_t number) {
    char buffer[24];
    auto end = std::to_chars(buffer, buffer + sizeof buffer, number).ptr;
    return std::string(buffer, end);
}

} // namespace tarvik::CustomBlock

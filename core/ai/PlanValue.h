#pragma once

#include <string>
#include <variant>

namespace tarvik {

/// A constant of a planned block: a number or a text, as the plan's JSON gives it.
struct PlanValue {
    enum class Kind { Number, Text };

    static PlanValue number(double value) { return PlanValue{Kind::Number, value, {}}; }
    static PlanValue text(std::string value) { return PlanValue{Kind::Text, 0, std::move(value)}; }

    Kind kind = Kind::Number;
    double numberValue = 0;
    std::string textValue;

    /// The canonical text form: integral numbers below 1e15 in magnitude as decimal integers,
    /// other numbers in their shortest exact form; texts trimmed of spaces and tabs, with
    /// "true"/"false" (any case) as "1"/"0" and "0x" hexadecimal as decimal.
    std::string description() const;

    /// Same kind and equal payload; numbers by floating-point equality, so NaN equals nothing.
    friend bool operator==(const PlanValue& a, const PlanValue& b);
};

} // namespace tarvik

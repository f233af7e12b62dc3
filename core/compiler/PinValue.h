#pragma once

#include "project/QvnPin.h"

#include <optional>
#include <string>

namespace tarvik {

/// What the record passes read from one input or parameter pin element, taken in one visit so
/// that encoding a block need not go back to its element.
struct PinValue {
    /// CONSTANT_ID, when the element has one.
    std::optional<std::string> constantID;
    /// VALUE, when the element has one.
    std::optional<std::string> value;
    /// INVERTED is exactly "True".
    bool inverted = false;

    static PinValue read(const QvnPin& pin);
};

} // namespace tarvik

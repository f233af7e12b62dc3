#pragma once

#include "project/XmlNode.h"

#include <optional>
#include <string>

namespace tarvik {

/// What the record passes read from one input or parameter pin element, taken in one visit so
/// that encoding a block need not go back to its element.
struct PinValue {
    /// CONSTANT_ID and VALUE read in place, nullptr when the element has none: they belong to
    /// the element, which the compiled project keeps unchanged while its blocks are encoded.
    const std::string* constantID = nullptr;
    const std::string* value = nullptr;
    /// VALUE as a decimal number, when it is one: read once for all the blocks that take it
    /// (every instance of a macro takes the values of its page's elements).
    std::optional<double> number;
    /// INVERTED is exactly "True".
    bool inverted = false;

    /// Reads an IN_PIN or PARAM_PIN element.
    static PinValue read(const XmlNode& pin);
};

} // namespace tarvik

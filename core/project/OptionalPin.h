#pragma once

#include "catalog/BlockDef.h"

#include <string_view>

namespace tarvik {

/// A pin some block types show only while a Boolean option attribute of the block is "True".
struct OptionalPin {
    std::string_view blockType;
    std::string_view pinName;
    PinKind kind = PinKind::input;
    /// The option attribute that switches the pin on.
    std::string_view attribute;
    /// The label of the option in the block's settings.
    std::string_view label;
};

} // namespace tarvik

#pragma once

#include "project/XmlNode.h"

#include <cstdint>
#include <optional>

namespace tarvik {

/// The block input an element (a block or a drawing object) is bound to by its INPUT child.
struct InputSource {
    std::int64_t moduleID = 0;
    std::int64_t pin = 0;

    bool operator==(const InputSource&) const = default;
};

/// The block pin whose value an element shows through its VALUE child, with the value range.
struct ValueSource {
    std::int64_t moduleID = 0;
    std::int64_t pin = 0;
    double low = 0;
    double high = 100;

    bool operator==(const ValueSource&) const = default;
};

/// The INPUT child as (IN_MODULE_ID, IN_PIN_ID); none without the child, with either attribute
/// missing or not an integer, or with a negative block id (the pin is not checked for its sign).
std::optional<InputSource> inputSource(const XmlNode& element);
/// The VALUE child as (IN_MODULE_ID, IN_PIN_ID, LOW, HIGH), refused as inputSource refuses and
/// also for a negative pin, which no block has; LOW is 0 and HIGH 100 when missing or unreadable.
std::optional<ValueSource> valueSource(const XmlNode& element);

} // namespace tarvik

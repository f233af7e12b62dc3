/*
 * Converts a pin side to its text and back. Reading goes through rawText, so both directions share
 * one table.
 */
#include "project/PinRef.h"

namespace tarvik {

std::string_view PinRef::rawText(Side side) {
    switch (side) {
    case Side::input:
        return "in";
    case Side::parameter:
        return "param";
    case Side::output:
        return "out";
    }
    return "in";
}

// Matching is exact: "in" gives input, while "IN" or empty text gives none.
std::optional<PinRef::Side> PinRef::sideFromRaw(std::string_view text) {
    for (Side side : {Side::input, Side::parameter, Side::output}) {
        if (rawText(side) == text) {
            return side;
        }
    }
    return std::nullopt;
}

} // namespace tarvik

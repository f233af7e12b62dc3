#pragma once

// Reading pin lists back in tests that rebuild a block's pins.

#include "project/QvnPin.h"

#include <string>
#include <vector>

namespace tarvik::testing {

/// The TAG each fixture pin carries, so a test sees where the elements went; a pin without one
/// (made by the operation) reads "new", followed by ":" and its VALUE when it has one.
inline std::vector<std::string> pinTags(const std::vector<QvnPin>& pins) {
    std::vector<std::string> tags;
    for (const auto& pin : pins) {
        if (auto tag = pin.node->attribute("TAG")) {
            tags.push_back(*tag);
        } else {
            auto value = pin.value();
            tags.push_back(value ? "new:" + *value : std::string("new"));
        }
    }
    return tags;
}

} // namespace tarvik::testing

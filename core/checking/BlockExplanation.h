#pragma once

#include <string>
#include <vector>

namespace tarvik {

/// What one placed block does in its project, in plain Czech sentences.
struct BlockExplanation {
    /// Where one input or parameter takes its value from.
    struct Input {
        std::string pin;
        std::string from;
        bool operator==(const Input&) const = default;
    };
    /// Where one output sends its result.
    struct Output {
        std::string pin;
        std::vector<std::string> to;
        bool operator==(const Output&) const = default;
    };

    /// The block's name and its definition's title.
    std::string title;
    /// What the block does with the values it is given, one paragraph each.
    std::vector<std::string> summary;
    /// Every input pin, then every parameter pin.
    std::vector<Input> inputs;
    std::vector<Output> outputs;
    /// When the block is executed.
    std::string timing;
    /// The present output values; empty without a live-value source.
    std::vector<std::string> live;
};

} // namespace tarvik

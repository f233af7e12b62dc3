#pragma once

#include "ai/PlanValue.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

/// One page as blocks and wires in the vocabulary of the block catalog, coded as JSON; the
/// common currency of the assistant (the model's answers, described pages, worked examples).
struct ProjectPlan {
    /// A planned block; `id` is its name on the page and the left part of its wire endpoints.
    struct Block {
        std::string id;
        std::string type;
        std::optional<std::string> thread;
        std::optional<std::map<std::string, PlanValue>> set;
        std::optional<std::map<std::string, std::string>> attr;
        std::optional<std::vector<std::string>> inv;
        std::optional<std::string> macro;

        friend bool operator==(const Block&, const Block&) = default;
    };

    std::optional<std::string> name;
    std::optional<std::string> explanation;
    std::vector<Block> blocks;
    /// Each wire is meant to be ["source.Pin", "target.Pin"]; the format takes any length.
    std::vector<std::vector<std::string>> wires;

    friend bool operator==(const ProjectPlan&, const ProjectPlan&) = default;

    /// The JSON text with sorted keys and "/" unescaped; empty when a number is not finite.
    std::string jsonText(bool pretty = false) const;
    /// The plan in a text, cut from its first "{" to its last "}"; throws PlanFormatError.
    static ProjectPlan decode(std::string_view text);

    /// The module attributes a block's `attr` may carry (compared exactly).
    static const std::set<std::string, std::less<>>& attributeNames();
};

} // namespace tarvik

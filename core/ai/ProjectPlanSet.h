#pragma once

#include "ai/ProjectPlan.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

/// A project, or the changed part of one, as macros, pages and names to remove, coded as JSON.
/// Blocks and wires use the page plan's notation; inside a macro the ids "in", "par" and "out"
/// address its own interface pins.
struct ProjectPlanSet {
    /// An interface pin of a macro; `type` names its data type ("int", "long", "float", "bool").
    struct Pin {
        std::string name;
        std::optional<std::string> type;

        friend bool operator==(const Pin&, const Pin&) = default;
    };

    struct Macro {
        std::string name;
        std::optional<std::vector<Pin>> inputs;
        std::optional<std::vector<Pin>> params;
        std::optional<std::vector<Pin>> outputs;
        std::vector<ProjectPlan::Block> blocks;
        std::vector<std::vector<std::string>> wires;

        friend bool operator==(const Macro&, const Macro&) = default;
    };

    struct Page {
        std::string name;
        std::vector<ProjectPlan::Block> blocks;
        std::vector<std::vector<std::string>> wires;

        friend bool operator==(const Page&, const Page&) = default;
    };

    std::optional<std::string> name;
    std::optional<std::string> explanation;
    std::optional<std::vector<Macro>> macros;
    std::vector<Page> pages;
    std::optional<std::vector<std::string>> remove;

    friend bool operator==(const ProjectPlanSet&, const ProjectPlanSet&) = default;

    /// The JSON text with sorted keys and "/" unescaped; empty when a number is not finite.
    std::string jsonText(bool pretty = false) const;
    /// The project plan in a text, cut from its first "{" to its last "}"; every list may be
    /// left out. Throws PlanFormatError.
    static ProjectPlanSet decode(std::string_view text);

    /// Blocks of all macros and pages.
    std::size_t blockCount() const;

    /// The one-letter data type of a pin's type name: "I", "L", "F", or "1" (Bool) for an
    /// absent or unknown name; letter case does not matter.
    static std::string dataTypeCode(const std::optional<std::string>& typeName);
    /// The one type name written for a data type code ("int", "long", "float", else "bool").
    static std::string typeName(std::string_view dataTypeCode);
};

} // namespace tarvik

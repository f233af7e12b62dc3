#pragma once

#include "ai/ProjectPlan.h"
#include "ai/ProjectPlanSet.h"

#include <string>
#include <vector>

namespace tarvik {

/// Refuses plans from the model that no build should take on: too many blocks or wires, and
/// names that could not be shown or addressed safely (control characters, "<" or ">", over 64
/// characters, ids holding "."). Each problem is a Czech sentence naming the item and the limit.
class PlanValidator {
public:
    static constexpr std::size_t maxPageBlocks = 1000;
    static constexpr std::size_t maxPageWires = 4000;
    static constexpr std::size_t maxProjectBlocks = 5000;
    static constexpr std::size_t maxPagesAndMacros = 100;
    static constexpr std::size_t maxNameLength = 64;

    static std::vector<std::string> problems(const ProjectPlan& plan);
    static std::vector<std::string> problems(const ProjectPlanSet& plan);
};

} // namespace tarvik

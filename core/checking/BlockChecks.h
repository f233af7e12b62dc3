#pragma once

#include "catalog/ResolvedPins.h"
#include "checking/ProjectFacts.h"
#include "project/QvnModule.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace tarvik {

class DataFlow;
class IssueList;

/// One block as the block checks see it, with what they ask of it more than once read once.
struct CheckedBlock {
    QvnModule module;
    std::int64_t id = 0;
    std::string name;
    std::string type;
    /// Without help texts, kept by the check's pin cache.
    const ResolvedPins& pins;
    /// The driver of each of `pins.inputs` and `pins.params`, in their order.
    std::vector<std::optional<ProjectFacts::Driver>> inputDrivers;
    std::vector<std::optional<ProjectFacts::Driver>> paramDrivers;
};

/// The checks of one block outside macro pages, in their order: the enable input, division
/// by zero, And and Or with fixed inputs, nothing connected, flip-flop and counter inputs, zero
/// times, comparators of constants, unused results and variables, threads and order.
/// `shownOnGraphic` holds the blocks a drawing object of the project shows.
void checkBlock(const CheckedBlock& block, const ProjectFacts& facts, const DataFlow& flow,
                const std::unordered_set<std::int64_t>& shownOnGraphic, IssueList& issues);

} // namespace tarvik

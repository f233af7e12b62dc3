#pragma once

#include "catalog/ResolvedPins.h"
#include "project/QvnModule.h"

#include <cstdint>
#include <string>
#include <unordered_set>

namespace tarvik {

class DataFlow;
class IssueList;
class ProjectFacts;

/// One block as the block checks see it.
struct CheckedBlock {
    QvnModule module;
    std::string name;
    std::string type;
    /// Without help texts, kept by the check's pin cache.
    const ResolvedPins& pins;
};

/// The checks of one block outside macro pages, in their order: the enable input, division
/// by zero, And and Or with fixed inputs, nothing connected, flip-flop and counter inputs, zero
/// times, comparators of constants, unused results and variables, threads and order.
/// `shownOnGraphic` holds the blocks a drawing object of the project shows.
void checkBlock(const CheckedBlock& block, const ProjectFacts& facts, const DataFlow& flow,
                const std::unordered_set<std::int64_t>& shownOnGraphic, IssueList& issues);

} // namespace tarvik

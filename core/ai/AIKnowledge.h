#pragma once

#include "ai/ProjectPlan.h"

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

class BoardPinout;

/// What the assistant tells the model: the board behind a profile, its channels and the
/// system instruction built from the catalog, the board and worked examples.
class AIKnowledge {
public:
    /// Channel numbers a board really has, by the board I/O block that reads or drives them.
    struct BoardChannels {
        std::set<int> digitalInputs;
        std::set<int> digitalOutputs;
        std::set<int> analogInputs;

        bool operator==(const BoardChannels&) const = default;
    };

    /// The fixed Czech board description; the school board's names the profile as passed.
    static std::string boardDescription(std::string_view profile);
    /// The channels of the own-firmware boards; none for the school board, LOGO! and others.
    static std::optional<BoardChannels> boardChannels(std::string_view profile);
    /// "8xDI: D2 → DI0, ..." lines of the board's physical pin names; empty on the school board.
    static std::string channelMap(std::string_view profile);
    static std::optional<std::string> channelMapLine(std::string_view blockType,
                                                     std::string_view prefix, int count,
                                                     const BoardPinout& pinout);
    /// The section that explains the channel map; empty when the map is.
    static std::string channelMapSection(std::string_view profile);

    /// Problems of a plan's board channels, one Czech line each: on the own-firmware boards
    /// every channel must exist; elsewhere, given the request, the school board's pin rules.
    static std::vector<std::string> planPinProblems(
        const std::vector<ProjectPlan::Block>& blocks,
        const std::vector<std::vector<std::string>>& wires, std::string_view profile,
        const std::optional<std::string>& task);
    /// Outputs that drive the school board's communication pins or, unasked, its display.
    static std::vector<std::string> schoolBoardPinProblems(
        const std::vector<ProjectPlan::Block>& blocks,
        const std::vector<std::vector<std::string>>& wires, const std::string& task);
    /// n of "block.DOn" when the block is one of the 8xDO ids.
    static std::optional<int> outputChannel(std::string_view endpoint,
                                            const std::set<std::string, std::less<>>& outputBlocks);
    /// "DO0, DO1, DO2".
    static std::string channelList(std::string_view prefix, const std::set<int>& channels);
};

} // namespace tarvik

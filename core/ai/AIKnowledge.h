#pragma once

#include "ai/ProjectPlan.h"
#include "ai/ProjectPlanSet.h"
#include "catalog/BlockDef.h"

#include <map>

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

class BlockCatalog;
struct BoardPinout;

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

    /// A worked example: a Czech task and its solution as a plan.
    struct Example {
        std::string title;
        std::string task;
        std::string profile;
        ProjectPlan plan;

        bool operator==(const Example&) const = default;
    };

    /// The Czech system instruction: introduction, profile and threads, board, block catalog,
    /// channel map, worked examples for the task and the user's current plan.
    static std::string systemPrompt(std::string_view profile, std::string_view task,
                                    const std::optional<ProjectPlan>& page,
                                    const std::optional<ProjectPlanSet>& project,
                                    std::size_t exampleCount);
    /// "Idle (50 ms), Tick (71 ms), ...".
    static std::string threadSummary(std::string_view profile);
    static std::string threadDescription(int thread, std::string_view profile);
    /// The usable blocks of the profile by category, one line each with pins and hints.
    static std::string blockCatalogText(std::string_view profile, const BlockCatalog& catalog);
    static std::string pinListText(const BlockDef& def, PinKind kind,
                                   std::string_view canonicalProfile);
    static std::map<std::string, std::vector<BlockDef>>
    blocksByCategory(const std::vector<BlockDef>& blocks);
    static const std::set<std::string, std::less<>>& hiddenBlockTypes();
    static const std::map<std::string, std::string, std::less<>>& blockHints();

    /// The shipped worked examples, read once; empty when the resource is missing or broken.
    static const std::vector<Example>& examples();
    /// Reads examples from JSON text; throws PlanFormatError.
    static std::vector<Example> decodeExamples(std::string_view json);
    /// Word stems: folded case and diacritics, words of 4 or more characters cut to 6.
    static std::set<std::string> keywords(std::string_view text);
    /// At most limit examples that share words with the task, topped up with the smallest.
    static std::vector<Example> chooseExamples(std::string_view task, std::size_t limit,
                                               const std::vector<Example>& from);
    /// The section that shows the chosen examples; empty without any.
    static std::string examplesSection(std::string_view profile,
                                       const std::vector<Example>& chosen);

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
    static std::vector<std::string>
    planPinProblems(const std::vector<ProjectPlan::Block>& blocks,
                    const std::vector<std::vector<std::string>>& wires, std::string_view profile,
                    const std::optional<std::string>& task);
    /// Outputs that drive the school board's communication pins or, unasked, its display.
    static std::vector<std::string>
    schoolBoardPinProblems(const std::vector<ProjectPlan::Block>& blocks,
                           const std::vector<std::vector<std::string>>& wires,
                           const std::string& task);
    /// n of "block.DOn" when the block is one of the 8xDO ids.
    static std::optional<int> outputChannel(std::string_view endpoint,
                                            const std::set<std::string, std::less<>>& outputBlocks);
    /// "DO0, DO1, DO2".
    static std::string channelList(std::string_view prefix, const std::set<int>& channels);
};

} // namespace tarvik

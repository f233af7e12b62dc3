#pragma once

#include "ai/ProjectPlan.h"
#include "ai/ProjectPlanSet.h"
#include "project/CatalogView.h"
#include "project/MacroIO.h"
#include "project/QvnModule.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

class BlockCatalog;
class QvnProject;
struct BlockDef;

/// Builds planned blocks and wires on a page and fits placed blocks to the pins a plan or the
/// user names. Never throws: every problem is a Czech sentence naming the plan's own ids.
class PlanBuilder {
public:
    /// The outcome of building one page.
    struct Result {
        std::string page;
        /// Plan id -> ID of each block created; the added pin-direction block is "_pins".
        std::map<std::string, std::int64_t> moduleIDs;
        /// Problems that leave the page different from the plan, in the order found.
        std::vector<std::string> errors;
        /// Defaults used, entries ignored and the added pin-direction block.
        std::vector<std::string> warnings;
        /// Wires naming a block to be built later: ["block.Pin", "block.Pin"].
        std::vector<std::vector<std::string>> deferred;
    };
    using Known = std::map<std::string, QvnModule, std::less<>>;
    using Names = std::set<std::string, std::less<>>;

    /// Builds the plan's blocks and wires on the page of that caption (added when missing).
    static Result buildPage(const ProjectPlan& plan, QvnProject& project, std::string_view page,
                            const BlockCatalog& catalog, const Known& known = {},
                            const Names& deferrable = {}, bool pinDirections = true);
    static Result build(const std::vector<ProjectPlan::Block>& blocks,
                        const std::vector<std::vector<std::string>>& wires, QvnProject& project,
                        std::string_view page, const BlockCatalog& catalog, const Known& known = {},
                        const Names& deferrable = {}, bool pinDirections = true);
    /// Replaces the blocks of a page by the plan; blocks keeping their name keep their place,
    /// new ones stand to the right of the old drawing.
    static Result replacePage(const ProjectPlan& plan, QvnProject& project, std::string_view page,
                              const BlockCatalog& catalog);

    /// The outcome of applying a project plan.
    struct ProjectResult {
        /// Captions built, macros ("*" + name) first, then the plan's pages.
        std::vector<std::string> pages;
        std::vector<std::string> errors;
        std::vector<std::string> warnings;
    };

    /// Creates, replaces and removes the plan's macros and pages, carries wires to untouched
    /// pages over, draws the wires between pages and sets the board's pin directions. With
    /// newProject the project is emptied first. A bad plan (nothing in it, repeated or invalid
    /// names) leaves the project untouched.
    static ProjectResult applyProjectPlan(const ProjectPlanSet& plan, QvnProject& project,
                                          bool newProject, const BlockCatalog& catalog);
    /// The macro page's "Macro IO" blocks made to hold the plan's pins, under "in", "par" and
    /// "out"; blocks left without pins are removed.
    static Known buildMacroInterface(QvnProject& project, const BlockCatalog& catalog,
                                     std::string_view caption, const ProjectPlanSet::Macro& macro);
    /// The plan's pins as interface pins, each continuing the existing pin of its name.
    static std::vector<MacroPin> macroPins(const std::vector<ProjectPlanSet::Pin>& pins,
                                           const std::vector<MacroPin>& existing);
    static std::optional<QvnModule> findMacroIOBlock(const std::vector<QvnModule>& modules,
                                                     std::string_view page, MacroIOKind kind,
                                                     const CatalogView& catalog);
    /// Wires two placed blocks by pin labels; the Czech reason when it cannot (nothing changed).
    static std::optional<std::string> connect(QvnProject& project, const QvnModule& source,
                                              std::string_view output, const QvnModule& target,
                                              std::string_view input, std::string_view profile,
                                              const BlockCatalog& catalog, bool replace);
    /// Writes the directions of the board pins that 8xDI and 8xDO blocks use into the
    /// pin-direction command block, adding one (on the page, else the first ordinary page) when
    /// the project has none; a pin used both ways is an error and changes nothing.
    static void applyBoardPinDirections(QvnProject& project, const std::optional<std::string>& page,
                                        const BlockCatalog& catalog, ProjectResult& result);

    /// True for the boards that run the own firmware and for the LOGO! profile: they need no
    /// pin-direction command and know the "Tarvik/" blocks.
    static bool isOwnOrLogo(std::string_view canonicalProfile);
    /// "blok.Pin" cut at its last "." and trimmed; none when either side is empty.
    static std::optional<std::pair<std::string, std::string>> splitEndpoint(std::string_view text);
    /// The catalog type of a placed block, else its NAME.
    static std::string typeName(const QvnModule& module, const BlockCatalog& catalog);

    /// The channels in use, ascending: for 8xDI the set bits 0-15 of PIN_MASK (default 255), for
    /// 8xDO the numbers below PIN_COUNT (default 8) not set in HIDDEN_PIN_MASK; none for other
    /// blocks and unknown GUIDs.
    static std::optional<std::vector<int>> activePins(const QvnModule& module,
                                                      const CatalogView& catalog);
    /// Makes exactly these channels the block's pins (8xDI: 0-15, 8xDO: 0-19; others are
    /// dropped, and none left changes nothing), keeping the element and the wires of every
    /// channel that stays; nothing for other blocks.
    static void setActivePins(const QvnModule& module, const std::set<int>& used,
                              const CatalogView& catalog, QvnProject& project);

    /// True when some block is a "SystemCmd" whose "Cmd" reads as 770 (0x302), the command
    /// that sets the directions of the board's pins.
    /// Fits a freshly placed block to the pin names a plan uses for it: board channels of
    /// 8xDI/8xDO, parameters of Set, optional pins, the variable input group and variable
    /// outputs (up to 32). Returns the used name it refused to fit because it would give the
    /// block more than 255 pins of a group.
    static std::optional<std::string> adaptPins(QvnProject& project, const QvnModule& module,
                                                const BlockDef& def,
                                                const std::set<std::string, std::less<>>& used,
                                                const BlockCatalog& catalog);
    /// Gives the block exactly count outputs (count >= 1), dropping the wires that leave
    /// removed ones.
    static void setOutputCount(const QvnModule& module, int count, QvnProject& project);
    /// The numbers written after the prefix in the names ("DI5" -> 5); a sign, a negative or an
    /// overflowing number gives none.
    static std::vector<int> numbers(std::string_view prefix,
                                    const std::set<std::string, std::less<>>& names);

    static bool hasPinDirectionCommand(const std::vector<ProjectPlan::Block>& blocks);
};

} // namespace tarvik

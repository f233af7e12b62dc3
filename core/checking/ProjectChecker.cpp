/*
 * Runs a whole check of a project and returns the sorted findings. The project is compiled first,
 * and the compiler's messages and memory needs become findings. The blocks outside macro pages are
 * then collected with their pins and drivers into one list, from which the name check, the
 * data-flow graph and the checks of single blocks all read. The pin cache is shared with the
 * compiler, and all findings go into one IssueList that is sorted at the end.
 */
#include "checking/ProjectChecker.h"

#include "catalog/BlockCatalog.h"
#include "catalog/PlcProfiles.h"
#include "catalog/ResolvedPinCache.h"
#include "checking/BlockChecks.h"
#include "checking/DataFlow.h"
#include "checking/IssueList.h"
#include "checking/ProjectFacts.h"
#include "compiler/BlockAvailability.h"
#include "compiler/CompiledProgram.h"
#include "compiler/PlcCompiler.h"
#include "project/PinSource.h"

#include <memory>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace tarvik {

namespace {

using Severity = ProjectIssue::Severity;

/// The blocks outside macro pages, in document order: blocks inside a macro are checked
/// where they are drawn only as drivers and readers.
std::vector<CheckedBlock> examinedBlocks(const ProjectFacts& facts, QvnProject& project,
                                         ResolvedPinCache& pins) {
    const std::vector<QvnModule> modules = project.modules();
    std::vector<CheckedBlock> blocks;
    // Room for all modules is reserved at once, so the reference to the newest block used below is
    // not disturbed by growth.
    blocks.reserve(modules.size());
    for (const QvnModule& module : modules) {
        const std::string* page = module.node->findAttribute("PAGE");
        // A page name starting with an asterisk marks a macro page. A block without PAGE is kept.
        if (page != nullptr && page->starts_with('*')) {
            continue;
        }
        const std::int64_t id = module.id();
        const ResolvedPins& resolved = pins.pins(module);
        CheckedBlock& block = blocks.emplace_back(CheckedBlock{.module = module,
                                                               .id = id,
                                                               .name = module.name(),
                                                               .type = facts.typeName(module),
                                                               .pins = resolved,
                                                               .inputDrivers = {},
                                                               .paramDrivers = {}});
        block.inputDrivers.reserve(resolved.inputs.size());
        for (const ResolvedPin& pin : resolved.inputs) {
            // One entry is pushed per pin, with an empty optional for a pin without a driver, so
            // inputDrivers[i] belongs to inputs[i]. The parameters below follow the same rule.
            block.inputDrivers.push_back(facts.source(id, pin.index, false));
        }
        block.paramDrivers.reserve(resolved.params.size());
        for (const ResolvedPin& pin : resolved.params) {
            block.paramDrivers.push_back(facts.source(id, pin.index, true));
        }
    }
    return blocks;
}

// Adds at most one finding however many such blocks there are: it gives their count and points to
// the first in document order. Blocks on macro pages are not in `blocks` and so are not counted.
void addProductIssue(const std::vector<CheckedBlock>& blocks, const ProjectFacts& facts,
                     IssueList& issues) {
    const CheckedBlock* first = nullptr;
    std::size_t count = 0;
    for (const CheckedBlock& block : blocks) {
        const BlockDef* def = facts.definition(block.module);
        // The category prefix decides; a block without a definition has no category to test and is
        // passed over.
        if (def != nullptr && def->category.starts_with("Tarvik/")) {
            first = first != nullptr ? first : &block;
            ++count;
        }
    }
    if (first == nullptr) {
        return;
    }
    issues.add(Severity::info, "Projekt používá bloky Tarviku (" + std::to_string(count) + "×)",
               "Bloky jako " + first->type +
                   " zná jen Tarvik a firmware TarvikPLC; jiné editory .qvn takový projekt "
                   "neotevřou.",
               "Ukládej ho jako Projekt Tarvik (.jzt) a nahrávej do desky s firmwarem TarvikPLC.",
               first->module);
}

// Reports each repeated name once per extra block, so three blocks of one name give two warnings.
// The map holds views of the names and pointers to the blocks, so `blocks` must not change while
// this runs.
void addNameIssues(const std::vector<CheckedBlock>& blocks, IssueList& issues) {
    std::unordered_map<std::string_view, const CheckedBlock*> byName;
    for (const CheckedBlock& block : blocks) {
        const auto [entry, added] = byName.try_emplace(block.name, &block);
        if (!added) {
            issues.add(Severity::warning, "Dva bloky se jmenují „" + block.name + "“",
                       "Stejné jméno má i blok na listu „" + entry->second->module.page() + "“.",
                       "Přejmenuj jeden z nich – proměnné v PLC a export by se pletly.",
                       block.module);
            // Moves on to the latest holder of the name. With equal names on pages A, B and C, the
            // finding on B mentions A and the one on C mentions B.
            entry->second = &block;
        }
    }
}

// Builds the graph from the drivers already collected, with the driver as source and the examined
// block as reader. Inputs and parameters count equally, since a loop can close through either.
DataFlow dataFlow(const std::vector<CheckedBlock>& blocks) {
    DataFlow flow;
    for (const CheckedBlock& block : blocks) {
        for (const auto* drivers : {&block.inputDrivers, &block.paramDrivers}) {
            for (const std::optional<ProjectFacts::Driver>& driver : *drivers) {
                if (driver) {
                    // A driver that is not itself in `blocks` still becomes a node, but it has
                    // outgoing edges alone, because its own inputs are not visited.
                    flow.addEdge(driver->moduleID, block.id);
                }
            }
        }
    }
    return flow;
}

/// The blocks a drawing object is linked to, by its INPUT child or its VALUE link. Read in
/// place: a project without drawing objects gets no section from being checked.
std::unordered_set<std::int64_t> shownOnGraphics(const QvnProject& project) {
    std::unordered_set<std::int64_t> shown;
    const XmlNode* section = project.root()->findChild("PROJECT_GRAPHICS");
    // A project without the section simply has no linked blocks.
    if (section == nullptr) {
        return shown;
    }
    for (const XmlNodePtr& graphic : section->children) {
        if (graphic->name != "GRAPHICS") {
            continue;
        }
        // Both links are read, as one object may carry either or both. The set absorbs a block
        // that is shown several times.
        if (const auto input = inputSource(*graphic)) {
            shown.insert(input->moduleID);
        }
        if (const auto value = valueSource(*graphic)) {
            shown.insert(value->moduleID);
        }
    }
    return shown;
}

} // namespace

// The set is built on the first call and lives until the program ends, so callers may keep the
// reference. The same holds for the two sets below.
const ProjectChecker::NameSet& ProjectChecker::variableTypes() {
    static const NameSet types = {"BoolVar", "IntVar", "LongVar", "FloatVar"};
    return types;
}

// Repeats the four types of variableTypes(), so a new variable type has to be entered in both
// places.
const ProjectChecker::NameSet& ProjectChecker::sourceTypes() {
    static const NameSet types = {"8xDI",
                                  "8xAI",
                                  "ReadAI",
                                  "BoolVar",
                                  "IntVar",
                                  "LongVar",
                                  "FloatVar",
                                  "DateTime",
                                  "SystemCmd",
                                  "PulseGen",
                                  "DS18B20",
                                  "DHT22",
                                  "Distance",
                                  "Encoder",
                                  "I2CRead",
                                  "I2CReadN",
                                  "MicrobitButtons",
                                  "MicrobitTouch",
                                  "MicrobitLight",
                                  "MicrobitTemperature",
                                  "MicrobitMotion",
                                  "MicrobitRadioRecv"};
    return types;
}

// SystemCmd stands here and in sourceTypes() as well; the two sets are not exclusive, and a test
// of one says nothing about the other.
const ProjectChecker::NameSet& ProjectChecker::sinkTypes() {
    static const NameSet types = {"8xDO",
                                  "Segment",
                                  "Value",
                                  "SystemCmd",
                                  "Terminal",
                                  "2xAO",
                                  "8xPWM",
                                  "Set",
                                  "SetIdx",
                                  "If",
                                  "Else",
                                  "EndIf",
                                  "Switch",
                                  "Case",
                                  "Default",
                                  "EndSwitch",
                                  "Logger",
                                  "SaveData",
                                  "P3Menu",
                                  "LcdConfig",
                                  "LcdPrint",
                                  "OledConfig",
                                  "OledPrint",
                                  "OledBar",
                                  "TM1637",
                                  "Servo",
                                  "Tone",
                                  "RgbLed",
                                  "LedBuiltin",
                                  "I2CWrite",
                                  "I2CWriteN",
                                  "I2CConfig",
                                  "MicrobitMatrix",
                                  "MicrobitDisplay",
                                  "MicrobitPixel",
                                  "MicrobitSound",
                                  "MicrobitRadioSend"};
    return types;
}

// Reads a number from the profile table. A missing key and a text that is not a decimal number
// both give 0, which addMemoryIssues() takes as no known limit.
std::int64_t ProjectChecker::profileNumber(std::string_view key, std::string_view profile,
                                           const PlcProfiles& profiles) {
    const std::string text = profiles.value(key, profile).value_or("0");
    return parseDecimal(text).value_or(0);
}

// Gives the program's size in the unit in which the profile states its limit, so that the two can
// be compared directly. It expects the canonical profile name, because that is what the lookup
// below compares.
std::int64_t ProjectChecker::programSize(const CompiledProgram& program,
                                         std::string_view canonicalProfile) {
    const auto bytes = static_cast<std::int64_t>(program.image.size());
    // Boards of other firmware count their program memory in 16-bit words.
    const bool countsBytes = BlockAvailability::ownFirmwareProfiles().contains(canonicalProfile) ||
                             canonicalProfile == "Siemens LOGO! 8";
    // An image of 3000 bytes counts as 3000 on a board that counts bytes and as 1500 words
    // elsewhere. The division drops an odd last byte.
    return countsBytes ? bytes : bytes / 2;
}

// Turns the compiler's messages into findings about the whole project, with no block attached; the
// message itself becomes the detail.
void ProjectChecker::addCompilerIssues(const CompiledProgram& program, IssueList& issues) {
    for (const std::string& error : program.errors) {
        issues.add(Severity::error, "Blok nejde v tomto PLC použít", error,
                   "Zvol profil PLC, který blok podporuje (např. ESP32-DevKit nebo Tarvik "
                   "micro:bit), nebo blok nahraď.");
    }
    for (const std::string& warning : program.warnings) {
        // Compiler warnings are filed as errors too, since the advice tells the user that the
        // program will not upload properly until the block is corrected.
        issues.add(Severity::error, "Chyba při kompilaci", warning,
                   "Oprav uvedený blok, jinak program do PLC nepůjde nahrát správně.");
    }
}

// Compares four memory areas with the limits of the profile and adds one error for each area that
// overflows, so a single project can get several.
void ProjectChecker::addMemoryIssues(const CompiledProgram& program, std::string_view profile,
                                     const PlcProfiles& profiles, IssueList& issues) {
    // Limits are looked up under the canonical name, while the message shows the profile as the
    // project names it.
    const std::string canonical = profiles.canonicalName(profile);
    struct Area {
        const char* name;
        std::int64_t used;
        const char* key;
    };
    // `used` has to be in the unit of the limit stored under `key`; programSize() sees to that for
    // the program itself.
    const Area areas[] = {
        {"program", programSize(program, canonical), "ProgramDataSize"},
        {"RAM Int", program.intWords, "IntRamDataSize"},
        {"RAM Long", program.longCount, "LongRamDataSize"},
        {"RAM Float", program.floatCount, "FloatRamDataSize"},
    };
    for (const Area& area : areas) {
        const std::int64_t limit = profileNumber(area.key, canonical, profiles);
        // A limit of 0 switches the comparison off. Filling an area exactly is allowed: with a
        // limit of 1024, a need of 1024 passes and 1025 is reported.
        if (limit > 0 && limit < area.used) {
            issues.add(Severity::error,
                       std::string("Program se nevejde do PLC (") + area.name + ")",
                       "Potřebuje " + std::to_string(area.used) + ", profil " +
                           std::string(profile) + " má jen " + std::to_string(limit) + ".",
                       "Zmenši projekt nebo zvol profil PLC s větší pamětí.");
        }
    }
}

// Checks against the shared profile table; the other overload lets the caller supply one.
std::vector<ProjectIssue> ProjectChecker::check(QvnProject project) {
    return check(std::move(project), PlcProfiles::shared());
}

// Does the actual work. The profiles must stay alive for the whole call, as the compiler's
// services hold a plain pointer to them.
std::vector<ProjectIssue> ProjectChecker::check(QvnProject project, const PlcProfiles& profiles) {
    const BlockCatalog& catalog = BlockCatalog::shared();
    IssueList issues;
    // Made before the compiler, because the pin cache needs the profile that the facts report.
    const ProjectFacts facts(project, catalog, profiles);

    // The checks read the pins of the blocks the compiler has resolved already.
    PlcCompiler::Services services;
    services.profiles = &profiles;
    // The cache is made for one catalog and one profile. `services` keeps its own hold on it, so
    // it can still be read after compile() for the examined blocks.
    services.pins = std::make_shared<ResolvedPinCache>(catalog, facts.profile(), profiles);
    PlcCompiler compiler(project, catalog, services);
    const CompiledProgram program = compiler.compile();
    // Errors do not end the check: the size and block checks below run on whatever the compiler
    // produced.
    addCompilerIssues(program, issues);
    addMemoryIssues(program, facts.profile(), profiles, issues);

    // Everything below refers to this list, so it is const and outlives those uses.
    const std::vector<CheckedBlock> blocks = examinedBlocks(facts, project, *services.pins);

    addProductIssue(blocks, facts, issues);
    addNameIssues(blocks, issues);
    // Every edge must be in place before the first block asks about loops.
    const DataFlow flow = dataFlow(blocks);
    const std::unordered_set<std::int64_t> shown = shownOnGraphics(project);
    for (const CheckedBlock& block : blocks) {
        // Checks one block against the whole project: `flow` answers whether a wire closes a loop,
        // `shown` whether a drawing object displays the block.
        checkBlock(block, facts, flow, shown, issues);
    }

    std::vector<ProjectIssue> found = issues.take();
    // Sorting waits until all findings are in, so the order in which the checks run does not
    // decide the final order by itself.
    ProjectIssue::sort(found);
    return found;
}

} // namespace tarvik

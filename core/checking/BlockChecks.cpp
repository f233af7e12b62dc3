/*
 * Looks at one placed block at a time and adds a finding for each mistake in its wiring, fixed
 * values or place in the cycle. checkBlock wraps the block in a BlockView, which picks out the
 * data inputs and tells wired pins from fixed ones, then passes that view to a row of independent
 * checks. Each check decides by block type, role or pin label whether it applies and otherwise
 * adds nothing. Drivers are looked up beforehand by the caller and matched to pins by position, so
 * the pin vectors and driver vectors must stay parallel. The view only borrows the block and the
 * facts, so both have to outlive it.
 */
#include "checking/BlockChecks.h"

#include "checking/DataFlow.h"
#include "checking/IssueList.h"
#include "checking/ProjectChecker.h"
#include "checking/ProjectFacts.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tarvik {

namespace {

using Severity = ProjectIssue::Severity;
using Pins = std::vector<ResolvedPin>;
/// The data inputs: the inputs without "En", pointing into the block's resolved pins.
using PinList = std::vector<const ResolvedPin*>;

// Types whose divisor is the input labelled "B", the label checkDivision looks up.
constexpr std::array<std::string_view, 3> divisionTypes = {"Div", "FDiv", "FMod"};
constexpr std::array<std::string_view, 3> timingTypes = {"Timer", "PulseGen", "SinglePulse"};
// A timing type need not have all of these pins: checkTimes skips a name it finds on neither side.
constexpr std::array<std::string_view, 3> timePins = {"Dly", "TOn", "TOff"};
constexpr std::array<std::string_view, 3> comparatorTypes = {"Comparator", "LComparator",
                                                             "HystComparator"};

template <std::size_t N>
bool isOneOf(std::string_view type, const std::array<std::string_view, N>& types) {
    return std::find(types.begin(), types.end(), type) != types.end();
}

// The result points into `pins` itself, not to a copy. BlockView::driver() depends on that,
// because it works out the pin's position from its address.
const ResolvedPin* firstLabelled(const Pins& pins, std::string_view label) {
    const auto found = std::find_if(pins.begin(), pins.end(),
                                    [&](const ResolvedPin& pin) { return pin.label == label; });
    return found != pins.end() ? &*found : nullptr;
}

// A missing or unreadable attribute counts as 0, so two blocks without THREAD_ID compare as being
// in the same thread.
std::int64_t intAttribute(const QvnModule& module, std::string_view name) {
    return module.node->intAttribute(name).value_or(0);
}

/// A block type's roles among ProjectChecker's variable, source and sink types.
struct TypeRoles {
    // Such a block is judged by output 0 alone in checkUse, and reading from it raises neither a
    // thread nor an order finding.
    bool variable = false;
    // Reading such a block before it runs is not reported as a delay, PulseGen excepted.
    bool source = false;
    // A sink does its work without anyone reading its outputs, so checkUse does not call its
    // result unused.
    bool sink = false;
};

TypeRoles rolesOf(std::string_view type) {
    // Asked for every block and every source it reads: one hash look-up instead of searching
    // three ordered sets of names.
    static const std::unordered_map<std::string_view, TypeRoles> roles = [] {
        // The keys are views of the names ProjectChecker holds, so those strings must stay alive
        // and unchanged as long as this static map does.
        std::unordered_map<std::string_view, TypeRoles> made;
        // operator[] creates an entry with all flags false and the loops set one flag each, so a
        // type named in two lists ends up with both roles.
        for (const std::string& name : ProjectChecker::variableTypes()) {
            made[name].variable = true;
        }
        for (const std::string& name : ProjectChecker::sourceTypes()) {
            made[name].source = true;
        }
        for (const std::string& name : ProjectChecker::sinkTypes()) {
            made[name].sink = true;
        }
        return made;
    }();
    const auto found = roles.find(type);
    // A type in none of the lists, an unknown one included, has no role and gets the full set of
    // checks.
    return found != roles.end() ? found->second : TypeRoles{};
}

/// QvnModule::name() read in place.
std::string_view nameOf(const QvnModule& module) {
    // The view stays valid only while the module's node keeps this attribute unchanged; a block
    // without NAME gives an empty view.
    const std::string* name = module.node->findAttribute("NAME");
    return name != nullptr ? std::string_view(*name) : std::string_view();
}

/// The pieces of a text in one allocation: a finding is made for nearly every block of a
/// project drawn against its data flow.
std::string joined(std::initializer_list<std::string_view> pieces) {
    std::size_t size = 0;
    for (const std::string_view piece : pieces) {
        size += piece.size();
    }
    std::string text;
    text.reserve(size);
    for (const std::string_view piece : pieces) {
        text += piece;
    }
    return text;
}

/// The facts of one block that its checks share.
class BlockView {
public:
    // `data` stores addresses of the pins in `block.pins`, so that vector must not be rebuilt
    // while the view is in use.
    BlockView(const CheckedBlock& block, const ProjectFacts& facts)
        : block(block), facts(facts), module(block.module), id(block.id),
          roles(rolesOf(block.type)) {
        for (const ResolvedPin& pin : block.pins.inputs) {
            if (pin.label != "En") {
                data.push_back(&pin);
            }
        }
    }

    /// The driver of one of the block's own resolved pins, looked up once for all checks.
    const std::optional<ProjectFacts::Driver>& driver(const ResolvedPin& pin,
                                                      bool isParam = false) const {
        const Pins& pins = isParam ? block.pins.params : block.pins.inputs;
        const auto& drivers = isParam ? block.paramDrivers : block.inputDrivers;
        // The pin's offset in its vector is also its driver's offset: the third input reads
        // inputDrivers[2]. `pin` must therefore be an element of the vector `isParam` selects; a
        // copy, or the wrong flag, would give a meaningless index.
        return drivers[static_cast<std::size_t>(&pin - pins.data())];
    }

    bool wired(const ResolvedPin& pin, bool isParam = false) const {
        return driver(pin, isParam).has_value();
    }

    /// ProjectFacts::constantValue() is 0, with the driver already known.
    bool zeroFixed(const ResolvedPin& pin, bool isParam = false) const {
        // A wire overrides the value stored on the pin, so a wired pin is never fixed, whatever
        // number it still carries.
        if (wired(pin, isParam)) {
            return false;
        }
        const XmlNode* stored = ProjectFacts::pinElement(
            module, isParam ? PinKind::parameter : PinKind::input, pin.index);
        const std::optional<double> value =
            stored != nullptr ? ProjectFacts::pinNumber(*stored) : std::nullopt;
        // No stored element or an unreadable number answers false: only a value that clearly reads
        // as 0 counts. firstStuckInput treats both cases the other way round.
        return value && *value == 0.0;
    }

    // True for an empty range, so callers must test the size of `data` first.
    bool allUnwired(PinList::const_iterator begin, PinList::const_iterator end) const {
        return std::none_of(begin, end, [&](const ResolvedPin* pin) { return wired(*pin); });
    }

    const XmlNode* element(const ResolvedPin& pin) const {
        return ProjectFacts::pinElement(module, PinKind::input, pin.index);
    }

    /// The first unwired input whose fixed value is 0 and that is not inverted.
    const ResolvedPin* firstStuckInput(const PinList& pins) const {
        for (const ResolvedPin* pin : pins) {
            if (wired(*pin)) {
                continue;
            }
            const XmlNode* stored = element(*pin);
            // With neither a wire nor a stored element, the input counts as 0.
            if (stored == nullptr) {
                return pin;
            }
            const std::optional<double> value = ProjectFacts::pinNumber(*stored);
            // An unreadable value counts as 0 too. Inversion turns a fixed 0 into 1, which does
            // not hold an And down, so only INVERTED reading as true lets the pin pass.
            if ((!value || *value == 0.0) && stored->boolAttribute("INVERTED") != true) {
                return pin;
            }
        }
        return nullptr;
    }

    /// The first unwired input whose stored value reads as a number other than 0.
    const ResolvedPin* firstFixedNonZeroInput(const PinList& pins) const {
        // Missing and unreadable values are passed over here, since only a known non-zero number
        // can hold an Or at 1. With inputs wired, 0 and 1, the third pin is returned.
        for (const ResolvedPin* pin : pins) {
            if (wired(*pin)) {
                continue;
            }
            const XmlNode* stored = element(*pin);
            const std::optional<double> value =
                stored != nullptr ? ProjectFacts::pinNumber(*stored) : std::nullopt;
            if (value && *value != 0.0) {
                return pin;
            }
        }
        return nullptr;
    }

    // False for a block without outputs, which is why checkUse rules that case out before asking.
    bool anyOutputUsed() const {
        return std::any_of(
            block.pins.outputs.begin(), block.pins.outputs.end(),
            [&](const ResolvedPin& pin) { return facts.hasConsumers(id, pin.index); });
    }

    const CheckedBlock& block;
    const ProjectFacts& facts;
    const QvnModule& module;
    const std::int64_t id;
    const TypeRoles roles;
    // Empty when the block has no input besides En.
    PinList data;
};

// Reports only an unwired En stored as 0; a wired En may change at run time and stays silent. If
// and Switch are left out, as they are in the explainer's En line.
void checkEnable(const BlockView& b, IssueList& issues) {
    const ResolvedPin* enable = firstLabelled(b.block.pins.inputs, "En");
    if (enable != nullptr && b.zeroFixed(*enable) && b.block.type != "If" &&
        b.block.type != "Switch") {
        issues.add(Severity::error, "Blok „" + b.block.name + "“ se nikdy neprovede",
                   "Vstup En má pevně hodnotu 0.",
                   "Nastav En na 1 (změnit hodnotu) nebo na něj připoj podmínku, kdy má blok "
                   "pracovat.",
                   b.module);
    }
}

void checkDivision(const BlockView& b, IssueList& issues) {
    if (!isOneOf(b.block.type, divisionTypes)) {
        return;
    }
    const ResolvedPin* divisor = firstLabelled(b.block.pins.inputs, "B");
    // Only a fixed 0 can be known here; a wired divisor that becomes 0 while running is not
    // reported.
    if (divisor != nullptr && b.zeroFixed(*divisor)) {
        issues.add(Severity::error, "Dělení nulou v bloku „" + b.block.name + "“",
                   "Dělitel B je pevně 0.",
                   "Nastav B na nenulovou hodnotu nebo připoj správný signál.", b.module);
    }
}

void checkAndOr(const BlockView& b, IssueList& issues) {
    if (b.block.type == "And") {
        // One input held at 0 is enough to keep an And at 0, so the first such pin is named and
        // the rest are not listed.
        if (const ResolvedPin* pin = b.firstStuckInput(b.data)) {
            issues.add(Severity::error, "Výstup „" + b.block.name + "“ bude vždy 0",
                       "Vstup " + pin->label +
                           " není připojený a má hodnotu 0 – And pak nikdy nesepne.",
                       "Připoj na " + pin->label +
                           " signál, nebo zmenši počet vstupů bloku (Upravit vstupy).",
                       b.module);
        }
    } else if (b.block.type == "Or") {
        // For Or the deciding value is the opposite one: a fixed 0 changes nothing, while a fixed
        // non-zero input settles the result whatever the others do.
        if (const ResolvedPin* pin = b.firstFixedNonZeroInput(b.data)) {
            issues.add(Severity::warning, "Výstup „" + b.block.name + "“ bude vždy 1",
                       "Vstup " + pin->label + " má pevnou hodnotu 1.",
                       "Zkontroluj, jestli tam nemá být připojený signál.", b.module);
        }
    }
}

void checkNothingConnected(const BlockView& b, IssueList& issues) {
    const std::string& type = b.block.type;
    // The test for empty `data` keeps a block with no data inputs from counting as "all unwired".
    // Variables, sources, sinks and macros are exempt, and parameters are not looked at.
    if (b.roles.variable || b.roles.source || b.roles.sink || type == "Macro" || b.data.empty() ||
        !b.allUnwired(b.data.begin(), b.data.end())) {
        return;
    }
    issues.add(Severity::warning, "Blok „" + b.block.name + "“ nemá připojené žádné vstupy",
               "Pracuje jen s pevnými hodnotami, takže jeho výsledek se nikdy nezmění.",
               "Připoj vstupy, nebo blok smaž, pokud není potřeba.", b.module);
}

void checkFlipFlopAndCounter(const BlockView& b, IssueList& issues) {
    if (b.block.type == "RS") {
        // S and R are judged separately, so a flip-flop with neither wired gets two findings. A
        // label the block does not have is skipped.
        for (const std::string_view input : {"S", "R"}) {
            const ResolvedPin* pin = firstLabelled(b.block.pins.inputs, input);
            if (pin == nullptr || b.wired(*pin)) {
                continue;
            }
            const std::string x(input);
            issues.add(Severity::warning,
                       "Klopný obvod „" + b.block.name + "“ nemá připojený vstup " + x,
                       x == "S" ? "Bez S se výstup nikdy nenastaví na 1."
                                : "Bez R se výstup po nastavení už nikdy nevynuluje.",
                       "Připoj na " + x + " signál (tlačítko, vstup PLC…).", b.module);
        }
    } else if (b.block.type == "Counter") {
        const ResolvedPin* reset = firstLabelled(b.block.pins.inputs, "Rst");
        // Only information, because counting without a reset can be intended. The text names 32767
        // as it is the largest signed 16-bit number.
        if (reset != nullptr && !b.wired(*reset)) {
            issues.add(Severity::info, "Čítač „" + b.block.name + "“ se nikdy nevynuluje",
                       "Vstup Rst není připojený – počítá do nekonečna (po 32767 přeteče do "
                       "záporných čísel).",
                       "Pokud má počítat jen do určité hodnoty, připoj Rst např. na komparátor.",
                       b.module);
        }
    }
}

void checkTimes(const BlockView& b, IssueList& issues) {
    if (!isOneOf(b.block.type, timingTypes)) {
        return;
    }
    for (const std::string_view name : timePins) {
        const std::string x(name);
        // The same name may be an input or a parameter, so both sides are searched. Each zero time
        // gives its own finding: a block with TOn and TOff both fixed at 0 gets two.
        for (const bool isParam : {false, true}) {
            const ResolvedPin* pin =
                firstLabelled(isParam ? b.block.pins.params : b.block.pins.inputs, name);
            if (pin != nullptr && b.zeroFixed(*pin, isParam)) {
                issues.add(Severity::warning, "Čas " + x + " v bloku „" + b.block.name + "“ je 0",
                           "Blok pak nemá žádné zpoždění ani délku pulzu.",
                           "Nastav " + x + " na počet cyklů vlákna (např. 10).", b.module);
            }
        }
    }
}

void checkComparator(const BlockView& b, IssueList& issues) {
    // The size test must come first, because `begin() + 2` is only valid with at least two data
    // inputs. Just the first two are compared values here; wiring on a later input does not
    // prevent the finding.
    if (!isOneOf(b.block.type, comparatorTypes) || b.data.size() < 2 ||
        !b.allUnwired(b.data.begin(), b.data.begin() + 2)) {
        return;
    }
    issues.add(Severity::warning, "Komparátor „" + b.block.name + "“ porovnává dvě pevná čísla",
               "Výsledek je pořád stejný.", "Připoj alespoň jeden vstup na měnící se hodnotu.",
               b.module);
}

void checkUse(const BlockView& b, const std::unordered_set<std::int64_t>& shownOnGraphic,
              IssueList& issues) {
    const std::string& type = b.block.type;
    const bool variable = b.roles.variable;
    // Being shown by a drawing object counts as use, just like a wire from any output. Sinks and
    // macros are exempt, and variables are handled by the separate test below.
    if (!variable && !b.roles.sink && type != "Macro" && !b.block.pins.outputs.empty() &&
        !b.anyOutputUsed() && !shownOnGraphic.contains(b.id)) {
        issues.add(Severity::info, "Výsledek bloku „" + b.block.name + "“ se nikde nepoužívá",
                   "Žádný jeho výstup není připojený ani zobrazený.",
                   "Připoj výstup tam, kde ho potřebuješ, nebo blok smaž.", b.module);
    }
    if (variable && !b.facts.hasConsumers(b.id, 0)) {
        issues.add(Severity::info, "Proměnná „" + b.block.name + "“ se nikde nepoužívá",
                   "Její výstup není připojený k žádnému bloku.", "Připoj ji, nebo ji smaž.",
                   b.module);
    }
}

void checkThreadsAndOrder(const BlockView& b, const DataFlow& flow, IssueList& issues) {
    // Both numbers belong to the reading block and are compared with those of each driving block
    // in turn.
    const std::int64_t thread = intAttribute(b.module, "THREAD_ID");
    const std::int64_t order = intAttribute(b.module, "ORDER");
    for (const bool isParam : {false, true}) {
        for (const ResolvedPin& pin : isParam ? b.block.pins.params : b.block.pins.inputs) {
            const std::optional<ProjectFacts::Driver>& driver = b.driver(pin, isParam);
            // An unwired pin reads no other block, so it has neither a thread nor an order to
            // compare.
            if (!driver) {
                continue;
            }
            const QvnModule& source = driver->module;
            const std::string& sourceType = b.facts.typeName(source);
            const TypeRoles sourceRoles = rolesOf(sourceType);
            const bool sourceIsVariable = sourceRoles.variable;
            if (intAttribute(source, "THREAD_ID") != thread) {
                // Sharing values between threads through variables is not reported, and neither is
                // reading from a macro call.
                if (!sourceIsVariable && sourceType != "Macro") {
                    issues.add(Severity::info,
                               "„" + b.block.name + "“ čte výsledek z jiného vlákna",
                               pin.label + " bere hodnotu z „" + source.name() +
                                   "“, který běží ve vlákně „" + b.facts.thread(source).name +
                                   "“, kdežto tento blok ve vlákně „" +
                                   b.facts.thread(b.module).name + "“.",
                               "To je v pořádku, jen počítej s tím, že se hodnota mění v jiném "
                               "rytmu.",
                               b.module);
                }
                // Skips the order test even when nothing was reported, because ORDER only ranks
                // blocks within one thread.
                continue;
            }
            // A block with order 3 reading from one with order 7 runs first and sees the value of
            // the previous cycle. Equal or lower source orders raise nothing.
            const std::int64_t sourceOrder = intAttribute(source, "ORDER");
            // The wire already leads from the source to this block, so the block reaches its
            // source exactly when both lie on one loop; such a delay is the loop's own.
            if (sourceOrder > order && !sourceIsVariable &&
                (!sourceRoles.source || sourceType == "PulseGen") &&
                !flow.inOneLoop(b.id, driver->moduleID)) {
                // joined() takes views, and the std::to_string temporaries they refer to live
                // until this whole call ends, so the pieces must be built inside the call as here.
                issues.add(
                    Severity::warning,
                    joined({"„", b.block.name, "“ se provádí dřív než „", nameOf(source),
                            "“, ze kterého čte"}),
                    joined({"Pořadí ", std::to_string(order), " < ", std::to_string(sourceOrder),
                            ": blok dostane hodnotu až v dalším cyklu (zpoždění o jeden "
                            "cyklus)."}),
                    "Projekt ▸ Pořadí bloků ▸ Přeřadit bloky (podle toku dat) to srovná.",
                    b.module);
            }
        }
    }
}

} // namespace

void checkBlock(const CheckedBlock& block, const ProjectFacts& facts, const DataFlow& flow,
                const std::unordered_set<std::int64_t>& shownOnGraphic, IssueList& issues) {
    // Built once so that all checks share the same roles and data inputs. No check reads another's
    // result; their order only decides the order in which findings are added.
    const BlockView b(block, facts);
    checkEnable(b, issues);
    checkDivision(b, issues);
    checkAndOr(b, issues);
    checkNothingConnected(b, issues);
    checkFlipFlopAndCounter(b, issues);
    checkTimes(b, issues);
    checkComparator(b, issues);
    checkUse(b, shownOnGraphic, issues);
    checkThreadsAndOrder(b, flow, issues);
}

} // namespace tarvik

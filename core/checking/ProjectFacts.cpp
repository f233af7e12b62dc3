/*
 * Builds lookup tables from a project's blocks and wires once, at construction, then answers
 * questions about pins, drivers, consumers, threads and display texts from them. Wires are stored
 * by identifier only, in both directions, and whether the block at the other end exists is decided
 * when a question is asked. Text building goes through the same driver lookup as the constant
 * check, so both agree on what counts as wired. Definitions and threads are looked up on first
 * request and remembered in mutable members, so const calls can still write to the object.
 */
#include "checking/ProjectFacts.h"

#include "catalog/BlockCatalog.h"
#include "catalog/BoardPinout.h"
#include "catalog/PlcProfiles.h"
#include "simulator/NumberText.h"

#include <algorithm>
#include <functional>

namespace tarvik {

namespace {

// Folds one value into a running hash. The shifted seed makes the result depend on order, so
// module 1 pin 2 and module 2 pin 1 are hashed as different sequences.
std::size_t mix(std::size_t seed, std::int64_t value) {
    return seed ^
           (std::hash<std::int64_t>{}(value) + 0x9E3779B97F4A7C15ULL + (seed << 6) + (seed >> 2));
}

std::string attributeOr(const XmlNode& node, std::string_view name, std::string_view fallback) {
    const std::string* value = node.findAttribute(name);
    return value != nullptr ? *value : std::string(fallback);
}

} // namespace

// The side takes part in the hash as it does in equality: input 0 and parameter 0 of one block are
// separate pins.
std::size_t ProjectFacts::KeyHash::operator()(const PinKey& key) const {
    return mix(mix(mix(0, key.module), key.pin), key.isParam ? 1 : 0);
}

std::size_t ProjectFacts::KeyHash::operator()(const OutputKey& key) const {
    return mix(mix(0, key.module), key.pin);
}

// Members are initialised in declaration order, which this relies on: the profile text is read
// from the stored project, and the board is then chosen by that text. The memory resource is
// likewise declared before the maps that allocate from it.
ProjectFacts::ProjectFacts(QvnProject project, const BlockCatalog& catalog,
                           const PlcProfiles& profiles)
    : m_project(std::move(project)), m_catalog(catalog), m_profiles(profiles),
      m_profile(attributeOr(*m_project.root(), "PROFILE", "")),
      m_board(BoardPinout::forProfile(m_profile, profiles)) {
    const std::vector<QvnModule> modules = m_project.modules();
    // Reserving up front matters with a monotonic resource: tables outgrown by rehashing would
    // keep their memory until the whole index is destroyed.
    m_byID.reserve(modules.size());
    for (const QvnModule& module : modules) {
        // try_emplace leaves an existing entry alone, so of two blocks with ID 7 the first in the
        // list stays indexed.
        m_byID.try_emplace(module.id(), Entry{module, std::nullopt});
    }
    addWires(m_project.inputConnections(), false);
    addWires(m_project.paramConnections(), true);
}

void ProjectFacts::addWires(const std::vector<QvnConnection>& wires, bool isParam) {
    m_sources.reserve(m_sources.size() + wires.size());
    m_consumers.reserve(m_consumers.size() + wires.size());
    for (const QvnConnection& wire : wires) {
        // A missing number becomes 0, the same value a block without an identifier has, so both
        // sides of the lookup use one convention.
        const std::int64_t in = wire.inModuleID().value_or(0);
        const std::int64_t inPin = wire.inPinID().value_or(0);
        const std::int64_t out = wire.outModuleID().value_or(0);
        const std::int64_t outPin = wire.outPinID().value_or(0);
        // A later wire into the same pin replaces the earlier one as its source, but both
        // drivers still list the pin among their consumers.
        m_sources.insert_or_assign(PinKey{in, inPin, isParam}, Source{out, outPin});
        // A new list is created on the first wire of an output and takes the map's memory
        // resource. Appending keeps wire order.
        m_consumers[OutputKey{out, outPin}].push_back(Wire{in, inPin, isParam});
    }
}

std::optional<QvnModule> ProjectFacts::module(std::int64_t id) const {
    const auto found = m_byID.find(id);
    if (found == m_byID.end()) {
        return std::nullopt;
    }
    return found->second.module;
}

std::optional<ProjectFacts::Driver> ProjectFacts::source(const QvnModule& module, int index,
                                                         bool isParam) const {
    return source(module.id(), index, isParam);
}

// Takes two steps: pin to wire, then wire to block. A wire whose source block is not indexed ends
// in the second step and gives the same empty result as no wire.
std::optional<ProjectFacts::Driver> ProjectFacts::source(std::int64_t moduleID, int index,
                                                         bool isParam) const {
    const auto wire = m_sources.find(PinKey{moduleID, index, isParam});
    if (wire == m_sources.end()) {
        return std::nullopt;
    }
    const auto driver = m_byID.find(wire->second.module);
    if (driver == m_byID.end()) {
        return std::nullopt;
    }
    return Driver{driver->second.module, static_cast<int>(wire->second.output), driver->first};
}

std::optional<double> ProjectFacts::pinNumber(const XmlNode& pin) {
    std::string text = attributeOr(pin, "VALUE", "0");
    // A stored "2,5" is parsed as "2.5".
    std::replace(text.begin(), text.end(), ',', '.');
    return NumberText::parse(text);
}

const XmlNode* ProjectFacts::pinElement(const QvnModule& module, PinKind kind, int index) {
    if (index < 0) {
        return nullptr;
    }
    const XmlNode* found = nullptr;
    int position = 0;
    // The visit runs over all pins of the side, and the counter advances on each one, so only the
    // pin at the requested position is kept. The returned pointer does not own the element.
    module.visitPins(kind, [&](const XmlNodePtr& pin) {
        if (position++ == index) {
            found = pin.get();
        }
    });
    return found;
}

std::optional<double> ProjectFacts::constantValue(const QvnModule& module, int index,
                                                  bool isParam) const {
    // A pin whose wire leads from a vanished block passes this test, so its stored value is used.
    if (source(module, index, isParam)) {
        return std::nullopt;
    }
    const XmlNode* pin = pinElement(module, isParam ? PinKind::parameter : PinKind::input, index);
    if (pin == nullptr) {
        return std::nullopt;
    }
    return pinNumber(*pin);
}

std::vector<ProjectFacts::Consumer> ProjectFacts::consumers(const QvnModule& module,
                                                            int output) const {
    std::vector<Consumer> targets;
    const auto wires = m_consumers.find(OutputKey{module.id(), output});
    if (wires == m_consumers.end()) {
        return targets;
    }
    for (const Wire& wire : wires->second) {
        if (const auto target = m_byID.find(wire.module); target != m_byID.end()) {
            targets.push_back(
                Consumer{target->second.module, static_cast<int>(wire.pin), wire.isParam});
        }
    }
    return targets;
}

// Blocks without a THREAD_ID share the entry for thread 0. For n = 2 the profile keys are
// "Thread2Name" and "Thread2Interval"; an interval that is missing or cannot be parsed becomes
// 100.
ProjectFacts::Thread ProjectFacts::thread(const QvnModule& module) const {
    const std::int64_t n = module.node->intAttribute("THREAD_ID").value_or(0);
    if (const auto known = m_threads.find(n); known != m_threads.end()) {
        return known->second;
    }
    const std::string key = "Thread" + std::to_string(n);
    Thread thread;
    thread.name = m_profiles.value(key + "Name", m_profile).value_or("vlákno " + std::to_string(n));
    thread.interval =
        NumberText::parse(m_profiles.value(key + "Interval", m_profile).value_or("100"))
            .value_or(100.0);
    m_threads.emplace(n, thread);
    return thread;
}

std::string ProjectFacts::outputLabel(const QvnModule& module, int index) const {
    const ResolvedPins pins = resolvedPins(module);
    // The sign is tested before the cast, because a negative index would turn into a huge unsigned
    // one.
    if (index >= 0 && static_cast<std::size_t>(index) < pins.outputs.size()) {
        return pins.outputs[static_cast<std::size_t>(index)].label;
    }
    return std::to_string(index);
}

std::string ProjectFacts::outputText(const QvnModule& module, int pin) const {
    const std::string name = module.name();
    const std::string type = typeName(module);
    // Variables are named by the block alone, so they return before the pins are resolved.
    if (type == "BoolVar") {
        switch (module.node->intAttribute("SimulMode").value_or(0)) {
        case 1:
            return "přepínač „" + name + "“";
        case 2:
            return "tlačítko „" + name + "“";
        default:
            return "proměnná „" + name + "“";
        }
    }
    if (type == "IntVar" || type == "LongVar" || type == "FloatVar") {
        return "proměnná „" + name + "“";
    }
    const ResolvedPins pins = resolvedPins(module);
    const std::string label = pin >= 0 && static_cast<std::size_t>(pin) < pins.outputs.size()
                                  ? pins.outputs[static_cast<std::size_t>(pin)].label
                                  : std::to_string(pin);
    const std::string channel = m_board.channelDescription(type, label);
    if (type == "8xDI") {
        return "digitální vstup PLC " + channel;
    }
    if (type == "8xAI") {
        return "analogový vstup PLC " + channel;
    }
    if (type == "Macro") {
        return "výstup " + channel + " makra „" + name + "“";
    }
    // With a single output the block name is unambiguous; with more, the channel is appended, as
    // in "C1.Q".
    if (pins.outputs.size() == 1) {
        return name;
    }
    return name + "." + channel;
}

// The order of precedence is driver, then named constant, then stored value. The inversion suffix
// is worked out first because it applies to all three.
std::string ProjectFacts::sourceText(const QvnModule& module, int index, bool isParam) const {
    const XmlNode* pin = pinElement(module, isParam ? PinKind::parameter : PinKind::input, index);
    const bool inverted = pin != nullptr && pin->boolAttribute("INVERTED") == true;
    const std::string suffix = inverted ? " (negovaný)" : "";
    if (const auto driver = source(module, index, isParam)) {
        return outputText(driver->module, driver->output) + suffix;
    }
    if (pin == nullptr) {
        return "0";
    }
    if (const auto constantID = pin->intAttribute("CONSTANT_ID")) {
        for (const XmlNodePtr& constant : m_project.constants()) {
            // The wanted ID is known to be present here, so a constant without an ID cannot match.
            // If no constant matches, the pin's own VALUE is used.
            if (constant->intAttribute("ID") == constantID) {
                return "konstanta „" + attributeOr(*constant, "NAME", "") +
                       "“ = " + attributeOr(*constant, "VALUE", "") + suffix;
            }
        }
    }
    return attributeOr(*pin, "VALUE", "0") + suffix;
}

const std::string& ProjectFacts::typeName(const QvnModule& module) const {
    // Static because the function returns a reference, which must outlive the call.
    static const std::string unknown = "?";
    const BlockDef* def = definition(module);
    return def != nullptr ? def->type : unknown;
}

const BlockDef* ProjectFacts::definition(const QvnModule& module) const {
    // A block that lost its identifier to an earlier one is looked up on its own.
    const auto entry = m_byID.find(module.id());
    if (entry != m_byID.end() && entry->second.module.node == module.node) {
        // An empty optional means not looked up yet, while a held nullptr means the catalog has no
        // such block. Testing the pointer instead would repeat failed lookups.
        if (!entry->second.def) {
            entry->second.def = definition(module.guid());
        }
        return *entry->second.def;
    }
    return definition(module.guid());
}

const BlockDef* ProjectFacts::definition(std::string_view guid) const {
    // The transparent hash lets the view be searched without building a string; one is made only
    // when a new GUID is stored. Failed lookups are stored too.
    const auto known = m_byGUID.find(guid);
    if (known != m_byGUID.end()) {
        return known->second;
    }
    const BlockDef* def = m_catalog.block(guid);
    m_byGUID.emplace(guid, def);
    return def;
}

// A non-empty wire list is not enough, since its targets may no longer exist. The search stops at
// the first one that does.
bool ProjectFacts::hasConsumers(std::int64_t moduleID, int output) const {
    const auto wires = m_consumers.find(OutputKey{moduleID, output});
    return wires != m_consumers.end() &&
           std::any_of(wires->second.begin(), wires->second.end(),
                       [&](const Wire& wire) { return m_byID.contains(wire.module); });
}

ResolvedPins ProjectFacts::resolvedPins(const QvnModule& module) const {
    return m_catalog.resolvedPins(module, m_profile, &m_profiles);
}

} // namespace tarvik

/*
 * Matches the outputs that a project's visualisation binds with the places where the compiled
 * program stores them, and turns the matches into a plan a board can publish from. Both public
 * methods walk the document's bindings in order and put each one without a station to storedAt:
 * make keeps those that have an address, unstoredSignalNames names those that have none. Nothing
 * is kept between calls, so a result reflects the document and program passed in.
 */
#include "visualisation/OrvaneBoardPlan.h"

#include "compiler/CompiledProgram.h"
#include "project/QvnProject.h"
#include "visualisation/OrvaneHost.h"
#include "visualisation/OrvaneSignals.h"

#include <limits>
#include <unordered_map>

namespace tarvik {

namespace {

// The span only borrows the characters, so the string must outlive it.
std::span<const std::uint8_t> bytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The board's address of a program output; none when the program does not store it or keeps
// it where a board address cannot name it (a bit outside its word, an index beyond 16 bits),
// since a cut-down address would publish some other value.
std::optional<BoardAddress> storedAt(const CompiledProgram& program, const OrvaneBinding& binding) {
    const auto module = program.outputs.find(binding.moduleID);
    if (module == program.outputs.end()) {
        return std::nullopt;
    }
    const auto pin = module->second.find(binding.pin);
    if (pin == module->second.end()) {
        return std::nullopt;
    }
    const VarRef& ref = pin->second;
    const bool isBit = ref.kind == VarRef::Kind::bit;
    // 65535 is the last index that fits; 70000 would be cut to 4464 by the cast below and name
    // another variable. The bit is checked for bit variables only, since the address carries 0 for
    // the other kinds.
    if (ref.index < 0 || ref.index > std::numeric_limits<std::uint16_t>::max() ||
        (isBit && (ref.bit < 0 || ref.bit > 15))) {
        return std::nullopt;
    }
    // The kind's number is taken over unchanged, so the order of VarRef::Kind has to agree with
    // the numbers listed at BoardAddress::kind.
    return BoardAddress{.kind = static_cast<std::uint8_t>(ref.kind),
                        .bit = static_cast<std::uint8_t>(isBit ? ref.bit : 0),
                        .index = static_cast<std::uint16_t>(ref.index)};
}

} // namespace

std::optional<OrvaneBoardPlan> OrvaneBoardPlan::make(QvnProject& project,
                                                     const CompiledProgram& program) {
    const std::string* document = project.orvaneText();
    if (document == nullptr || document->empty()) {
        return std::nullopt;
    }
    std::unordered_map<OrvaneBinding, OrvaneSignal, OrvaneBindingHash> signals;
    for (OrvaneSignal& signal : OrvaneSignals::signals(project)) {
        // When two signals share a binding the first one stays, as try_emplace leaves an existing
        // entry alone; the settings below follow the same rule.
        signals.try_emplace(signal.binding, std::move(signal));
    }
    std::unordered_map<OrvaneBinding, OrvaneSignalSettings, OrvaneBindingHash> settings;
    for (OrvaneSignalSettings& entry : OrvaneSignals::settings(bytes(*document))) {
        settings.try_emplace(entry.binding, std::move(entry));
    }
    OrvaneBoardPlan plan;
    for (const OrvaneBinding& binding : OrvaneHost::bindings(bytes(*document))) {
        if (binding.station || plan.signals.size() >= maxSignals) {
            continue;
        }
        const auto address = storedAt(program, binding);
        const auto signal = signals.find(binding);
        if (!address || signal == signals.end()) {
            continue;
        }
        const auto own = settings.find(binding);
        const OrvaneSignalSettings scaling =
            own != settings.end() ? own->second : OrvaneSignalSettings::defaults(binding);
        // Signal and address are appended together, after the last continue, which keeps index i
        // the same in both lists.
        plan.signals.push_back({.key = binding.key(),
                                .k = scaling.k,
                                .q = scaling.q,
                                .min = scaling.min,
                                .max = scaling.max,
                                .writable = signal->second.isVariable});
        plan.addresses.push_back(*address);
    }
    if (plan.signals.empty()) {
        return std::nullopt;
    }
    return plan;
}

std::vector<std::string> OrvaneBoardPlan::unstoredSignalNames(QvnProject& project,
                                                              const CompiledProgram& program) {
    const std::string* document = project.orvaneText();
    if (document == nullptr || document->empty()) {
        return {};
    }
    std::unordered_map<OrvaneBinding, std::string, OrvaneBindingHash> names;
    for (const OrvaneSignal& signal : OrvaneSignals::signals(project)) {
        names.try_emplace(signal.binding, signal.name);
    }
    std::vector<std::string> result;
    for (const OrvaneBinding& binding : OrvaneHost::bindings(bytes(*document))) {
        // No maxSignals cut applies here. A binding that has no known signal is dropped further
        // down because there is no name to show for it.
        if (binding.station || storedAt(program, binding)) {
            continue;
        }
        if (const auto name = names.find(binding); name != names.end()) {
            result.push_back(name->second);
        }
    }
    return result;
}

} // namespace tarvik

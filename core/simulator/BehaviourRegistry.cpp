/*
 * Builds the table that maps block type names to behaviours and binds modules to it. shared()
 * hands one registry to the families' registration steps, and the other add() overloads end in the
 * one that fills m_entries. attach() looks a module's type up through find() and copies what the
 * simulator needs into the module, so that a tick searches for neither type nor label. The named
 * pins are pointers into the module's own inputs and parameters, so those lists must not be
 * reallocated afterwards.
 */
#include "simulator/BehaviourRegistry.h"

#include "simulator/CarBlocks.h"
#include "simulator/ComparatorBlocks.h"
#include "simulator/DisplayBlocks.h"
#include "simulator/FloatBlocks.h"
#include "simulator/HeatingBlocks.h"
#include "simulator/I2cBlocks.h"
#include "simulator/IntegerBlocks.h"
#include "simulator/LogicBlocks.h"
#include "simulator/RadioBlocks.h"
#include "simulator/SensorBlocks.h"
#include "simulator/SmoothingBlocks.h"
#include "simulator/SwitchBlocks.h"
#include "simulator/SystemBlocks.h"
#include "simulator/TimerBlocks.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>

namespace tarvik {

namespace {

const SimInput* findLabel(const std::vector<SimInput>& pins, std::string_view label) {
    const auto found = std::find_if(pins.begin(), pins.end(),
                                    [&](const SimInput& pin) { return pin.label == label; });
    return found == pins.end() ? nullptr : &*found;
}

} // namespace

const BehaviourRegistry& BehaviourRegistry::shared() {
    // The steps must use the registry they are handed: calling shared() from one would re-enter
    // this initialisation, which is undefined behaviour.
    static const BehaviourRegistry registry = [] {
        BehaviourRegistry built;
        // The families in their fixed order; each adds its names exactly once.
        LogicBlocks::registerBehaviours(built);
        IntegerBlocks::registerBehaviours(built);
        FloatBlocks::registerBehaviours(built);
        ComparatorBlocks::registerBehaviours(built);
        TimerBlocks::registerBehaviours(built);
        SystemBlocks::registerCounters(built);
        SmoothingBlocks::registerBehaviours(built);
        HeatingBlocks::registerBehaviours(built);
        SwitchBlocks::registerBehaviours(built);
        SystemBlocks::registerCalendarAndSystem(built);
        I2cBlocks::registerBehaviours(built);
        RadioBlocks::registerBehaviours(built);
        SensorBlocks::registerBehaviours(built);
        DisplayBlocks::registerBehaviours(built);
        CarBlocks::registerBehaviours(built);
        return built;
    }();
    return registry;
}

void BehaviourRegistry::add(std::initializer_list<std::string_view> names, Behaviour behaviour,
                            std::initializer_list<std::string_view> labels,
                            SettingsReader settings) {
    add(names, Entry{behaviour, std::vector<std::string>(labels.begin(), labels.end()), settings,
                     Kernels{}});
}

void BehaviourRegistry::add(std::initializer_list<std::string_view> names, Behaviour behaviour,
                            Kernels kernels) {
    add(names, Entry{behaviour, {}, nullptr, kernels});
}

void BehaviourRegistry::add(std::initializer_list<std::string_view> names, const Entry& entry) {
    for (std::string_view name : names) {
        // emplace leaves an existing entry alone and reports false, so a clash is caught even
        // within one list of names.
        if (!m_entries.emplace(std::string(name), entry).second) {
            // No project can cause this: two families claim one block type.
            std::cerr << "block behaviour registered twice: " << name << '\n';
            std::abort();
        }
    }
}

const BehaviourRegistry::Entry* BehaviourRegistry::find(std::string_view type) const {
    const auto found = m_entries.find(type);
    return found == m_entries.end() ? nullptr : &found->second;
}

void BehaviourRegistry::attach(SimModule& module) const {
    const Entry* entry = find(module.type);
    // These fields are reset before the early return, so an unknown type also clears what an
    // earlier attach left.
    module.behaviour = entry != nullptr ? entry->behaviour : nullptr;
    module.kernels = entry != nullptr ? entry->kernels : Kernels{};
    module.namedPins.clear();
    module.settings = 0;
    if (entry == nullptr) {
        return;
    }
    // The reader runs while namedPins is still empty, so it cannot rely on slots.
    if (entry->settings != nullptr) {
        module.settings = entry->settings(module);
    }
    for (const std::string& label : entry->labels) {
        const SimInput* pin = findLabel(module.inputs, label);
        // A missing label still takes its slot, as nullptr: with labels Tr, A, Mode and no A pin,
        // Mode stays at slot 2.
        module.namedPins.push_back(pin != nullptr ? pin : findLabel(module.params, label));
    }
}

BehaviourRegistry BehaviourRegistry::withoutKernels() const {
    // The copy owns its entries, so modules attached through the original keep their kernels.
    BehaviourRegistry copy = *this;
    for (auto& entry : copy.m_entries) {
        entry.second.kernels = {};
    }
    return copy;
}

} // namespace tarvik

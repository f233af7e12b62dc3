#pragma once

// Board blocks placed by hand for the board-side tests: each block gets the labels and values
// a test gives it, and no behaviour runs, so its outputs hold what the test forces.

#include "SimulatorFixture.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tarvik::testing {

/// A wall clock the test moves by hand, in milliseconds.
class HandClock : public SimClock {
public:
    std::int64_t localSeconds() const override { return static_cast<std::int64_t>(now / 1000); }
    double milliseconds() const override { return now; }
    double now = 1'000'000;
};

/// The board profiles the board-side tests tell apart, each with one thread of 10 ms.
inline const PlcProfiles& boardProfiles() {
    static const PlcProfiles profiles =
        profilesWith("Threads=1\nThread1Interval=10\n"
                     "[Tarvik micro:bit]\nThreads=1\n"
                     "Thread1Interval=10\n"
                     "[ESP32-DevKit]\nThreads=1\nThread1Interval=10\n"
                     "[LedBoard]\nThreads=1\nLedBuiltin=13\n");
    return profiles;
}

/// An input or parameter with a constant value.
struct RigPin {
    std::string label;
    SimValue value;
};

class BoardRig {
public:
    explicit BoardRig(std::string profile = "Braxo-P") : m_profile(std::move(profile)) {}

    /// A block in thread `thread` whose order key is `key`; outputs are ints unless their label
    /// begins with "DI" (bools).
    BoardRig& add(std::string type, std::int64_t id, std::vector<RigPin> inputs,
                  std::vector<std::string> outputs = {}, std::vector<RigPin> params = {},
                  std::int64_t thread = 1, std::vector<std::int64_t> key = {}) {
        SimModule::Setup setup;
        setup.id = id;
        setup.type = std::move(type);
        setup.node = XmlNode::make("MODULE", {{"ID", std::to_string(id)}});
        setup.thread = thread;
        setup.orderKey = key.empty() ? std::vector<std::int64_t>{id} : std::move(key);
        for (RigPin& pin : inputs) {
            setup.inputs.push_back({pin.label, pin.value.type(), pin.value});
        }
        for (RigPin& pin : params) {
            setup.params.push_back({pin.label, pin.value.type(), pin.value});
        }
        for (std::string& label : outputs) {
            setup.outputTypes.push_back(label.starts_with("DI") ? PinDataType::boolean
                                                                : PinDataType::integer);
            setup.outputLabels.push_back(std::move(label));
        }
        m_setups.push_back(std::move(setup));
        return *this;
    }
    /// Sets an attribute of the block added last.
    BoardRig& attribute(const char* name, std::string value) {
        m_setups.back().node->setAttribute(std::move(value), name);
        return *this;
    }

    /// The simulator over the blocks so far, built on first use.
    Simulator& sim() {
        if (!m_sim) {
            std::vector<std::unique_ptr<SimModule>> modules;
            for (SimModule::Setup& setup : m_setups) {
                modules.push_back(std::make_unique<SimModule>(std::move(setup), testCatalog()));
            }
            SimServices services;
            services.profiles = &boardProfiles();
            services.behaviours = &m_behaviours;
            services.clock = &clock;
            memory = std::make_shared<PlcMemory>();
            m_sim = std::make_unique<Simulator>(
                std::move(modules), Simulator::Thread::forProfile(m_profile, boardProfiles()),
                memory, m_profile, 7.0, services);
        }
        return *m_sim;
    }

    HandClock clock;
    std::shared_ptr<PlcMemory> memory;

private:
    std::string m_profile;
    std::vector<SimModule::Setup> m_setups;
    BehaviourRegistry m_behaviours;
    std::unique_ptr<Simulator> m_sim;
};

inline const SimValue on{true};
inline const SimValue off{false};
inline SimValue word(int value) {
    return SimValue(static_cast<std::int16_t>(value));
}

} // namespace tarvik::testing

#pragma once

// One program run two ways: the simulator built from the project, and the simulator built
// from the image the compiler makes of it and the decoder reads back. Both get the same board
// inputs at the same times; every block output must then hold the same value in the project's
// simulator as in the board variable the compiler gave it.

#include "BoardRig.h"
#include "core/compiler/RecordFixture.h"
#include "core/macros/MacroFixture.h"

#include "catalog/BlockCatalog.h"
#include "compiler/ImageDecoder.h"
#include "simulator/SimulatorBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace tarvik::testing {

/// A project whose first two blocks are the board inputs (8 digital,
/// 8 analog); every block placed after them takes each input from the outputs placed before
/// it, round robin per data type, so that values flow through chains of the family.
class RoundTripProject {
public:
    static constexpr std::int64_t digitalID = 1;
    static constexpr std::int64_t analogID = 2;

    explicit RoundTripProject(std::string profile = "Plain") : m_profile(std::move(profile)) {
        project.root()->setAttribute(m_profile, "PROFILE");
        place("8xDI", false);
        place("8xAI", false);
    }

    /// A block of a shipped type with its default pins, fed from the outputs so far.
    QvnModule place(std::string_view type, bool feed = true) {
        const BlockDef* def = catalog().blockOfType(type);
        EXPECT_NE(def, nullptr) << type;
        QvnModule block = project.addModule(*def, "List 1", {0, 0});
        block.node->setAttribute("1", "THREAD_ID");
        const ResolvedPins pins = catalog().resolvedPins(block, m_profile, &plainProfiles());
        if (feed) {
            for (const ResolvedPin& pin : pins.inputs) {
                if (const std::optional<PinRef> from = source(pin.type)) {
                    project.addConnection(*from, {block.id(), PinRef::Side::input, pin.index});
                }
            }
        }
        for (const ResolvedPin& pin : pins.outputs) {
            m_pool[poolOf(pin.type)].push_back({block.id(), PinRef::Side::output, pin.index});
        }
        return block;
    }

    /// Blocks of those types in that order, each fed from the outputs before it.
    void place(std::span<const std::string_view> types) {
        for (std::string_view type : types) {
            place(type);
        }
    }
    void place(std::initializer_list<std::string_view> types) {
        place(std::span<const std::string_view>(types.begin(), types.size()));
    }

    /// Replaces the wire into input `in` of `to` with one from output `out` of `from`.
    void wire(std::int64_t from, int out, std::int64_t to, int in) {
        project.addConnection({from, PinRef::Side::output, out}, {to, PinRef::Side::input, in});
    }

    static const BlockCatalog& catalog() { return BlockCatalog::shared(); }

    QvnProject project = emptyProject();

private:
    /// Numbers of every width share one pool, so that a chain mixes ints, longs and floats.
    static int poolOf(PinDataType type) { return type == PinDataType::boolean ? 0 : 1; }

    std::optional<PinRef> source(PinDataType type) {
        std::vector<PinRef>& pool = m_pool[poolOf(type)];
        if (pool.empty()) {
            return std::nullopt;
        }
        std::size_t& next = m_next[poolOf(type)];
        // Newest outputs first, so the block placed just before feeds this one.
        const PinRef from = pool[pool.size() - 1 - next % pool.size()];
        next += 3;
        return from;
    }

    std::string m_profile;
    std::map<int, std::vector<PinRef>> m_pool;
    std::map<int, std::size_t> m_next;
};

/// The blocks whose outputs the board inputs force. The project's simulator shows a forced
/// output at once while the image's shows it once the block has run, so they are stimulus
/// here and are placed without wiring their enable.
inline bool isBoardInput(std::string_view type) {
    return type == "8xDI" || type == "8xAI" || type == "ReadAI";
}

/// A clock that stands still, so calendar blocks read the same second in both runs.
class StillClock : public SimClock {
public:
    std::int64_t localSeconds() const override { return 1'700'000'000; }
};

/// The two simulators of one project and the board variables of its outputs.
class RoundTrip {
    StillClock m_clock;

public:
    explicit RoundTrip(const QvnProject& project) {
        const std::string profile = project.root()->attribute("PROFILE").value_or("");
        program = compiledProgram(project);
        EXPECT_TRUE(program.errors.empty())
            << (program.errors.empty() ? "" : program.errors.front());
        SimServices services;
        services.profiles = &plainProfiles();
        services.clock = &m_clock;
        fromProject = SimulatorBuilder::build(project, RoundTripProject::catalog(), services);

        memory = std::make_shared<PlcMemory>();
        ImageDecoder::Result decoded =
            ImageDecoder::decode(program.image, *memory, RoundTripProject::catalog());
        EXPECT_TRUE(decoded.errors.empty())
            << (decoded.errors.empty() ? "" : decoded.errors.front());
        fromImage = std::make_unique<Simulator>(
            std::move(decoded.modules), Simulator::Thread::forProfile(profile, plainProfiles()),
            memory, profile, 7.0, services);
    }

    /// The same board inputs for both, then one tick of both in which every thread runs.
    void step(int k) {
        // A fixed pseudo-random sequence: the same inputs on every run of the test.
        m_seed = m_seed * 1103515245u + 12345u;
        for (int channel = 0; channel < 8; ++channel) {
            const bool level = ((m_seed >> (8 + channel)) & 1) != 0;
            // Channels 0 and 1 stay near the indexes of selectors and demultiplexers.
            const int spread = channel < 2 ? 10 : 1200;
            const auto value = static_cast<std::int16_t>(
                static_cast<int>((m_seed >> (4 + channel)) % spread) - (channel < 2 ? 1 : 100));
            for (Simulator* sim : {fromProject.get(), fromImage.get()}) {
                sim->setDigitalInput(channel, level);
                sim->setAnalogInput(channel, value);
            }
        }
        fromProject->step(101.0 * k);
        fromImage->step(101.0 * k);
    }

    /// The first output whose value differs between the two, as text; empty when none does.
    std::string difference(const std::set<std::int64_t>& skipped = {}) const {
        for (const auto& [id, outputs] : program.outputs) {
            if (skipped.contains(id)) {
                continue;
            }
            for (const auto& [index, ref] : outputs) {
                const std::optional<PinState> own = fromProject->outputValue(id, index);
                const SimValue board = memory->read(ref);
                const SimValue expected =
                    own ? own->value.converted(board.type()) : SimValue::zero(board.type());
                const bool bothNaN = board.type() == PinDataType::floating &&
                                     std::isnan(board.floatValue()) &&
                                     std::isnan(expected.floatValue());
                if (!(board == expected) && !bothNaN) {
                    const SimModule* module = fromProject->module(id);
                    return (module ? module->type : "?") + " " + std::to_string(id) + " output " +
                           std::to_string(index) + ": project " + expected.description() +
                           ", image " + board.description();
                }
            }
        }
        return {};
    }

    /// Runs `steps` ticks and gives the first difference with its step, empty when none.
    std::string run(int steps, const std::set<std::int64_t>& skipped = {}) {
        for (int k = 0; k < steps; ++k) {
            step(k);
            if (std::string found = difference(skipped); !found.empty()) {
                return "step " + std::to_string(k) + ": " + found;
            }
        }
        return {};
    }

    CompiledProgram program;
    std::unique_ptr<Simulator> fromProject;
    std::shared_ptr<PlcMemory> memory;
    std::unique_ptr<Simulator> fromImage;

private:
    std::uint32_t m_seed = 20261221;
};

} // namespace tarvik::testing

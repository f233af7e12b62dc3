#include "simulator/Simulator.h"

#include "catalog/PlcProfiles.h"
#include "project/XmlNode.h"
#include "simulator/BehaviourRegistry.h"
#include "simulator/BlockContext.h"
#include "simulator/NumberText.h"

#include <algorithm>
#include <cmath>

namespace tarvik {

namespace {

/// A thread run that never reaches its end (a compiled loop) is cut here for the tick.
constexpr std::size_t maxVisits = 100000;
/// How many visits ahead the run loop fetches a module.
constexpr std::size_t prefetchDistance = 16;
constexpr std::size_t cacheLine = 64;
/// How far a store follows wires through "Yes" buffers.
constexpr int maxStoreHops = 64;

bool inside(std::int64_t n, std::size_t size) {
    return n >= 0 && static_cast<std::uint64_t>(n) < size;
}

bool isVariableBlock(std::string_view type) {
    return type == "BoolVar" || type == "IntVar" || type == "LongVar" || type == "FloatVar";
}

} // namespace

std::vector<Simulator::Thread> Simulator::Thread::forProfile(std::string_view profile,
                                                             const PlcProfiles& profiles) {
    const auto count = parseDecimal(profiles.value("Threads", profile).value_or("")).value_or(4);
    std::vector<Thread> threads;
    for (int n = 1; n <= std::max<std::int64_t>(count, 1); ++n) {
        const std::string key = "Thread" + std::to_string(n);
        const auto interval =
            NumberText::parse(profiles.value(key + "Interval", profile).value_or(""));
        threads.emplace_back(
            n, profiles.value(key + "Name", profile).value_or("Thread " + std::to_string(n)),
            interval.value_or(100.0));
    }
    return threads;
}

Simulator::Simulator(std::vector<std::unique_ptr<Module>> modules, std::vector<Thread> threads,
                     std::shared_ptr<PlcMemory> memory, std::string_view profile, double cycleDelay,
                     Services services)
    : m_modules(std::move(modules)), m_threads(std::move(threads)), m_memory(std::move(memory)),
      m_cycleDelay(cycleDelay),
      m_clock(services.clock != nullptr ? services.clock : &SimClock::system()) {
    const PlcProfiles& profiles =
        services.profiles != nullptr ? *services.profiles : PlcProfiles::shared();
    const BehaviourRegistry& behaviours =
        services.behaviours != nullptr ? *services.behaviours : BehaviourRegistry::shared();
    m_profile = profiles.canonicalName(profile);
    m_ledChannel = parseDecimal(profiles.value("LedBuiltin", m_profile).value_or(""));

    for (const auto& module : m_modules) {
        m_byID[module->id] = module.get();
    }
    const std::vector<Module*> runOrder = modulesInRunOrder();
    gatherOutputs(runOrder);
    // The structure never changes from here on, so wires and behaviours are found once.
    for (const auto& module : m_modules) {
        for (auto* pins : {&module->inputs, &module->params}) {
            for (Input& input : *pins) {
                const auto* wire = std::get_if<Wire>(&input.source);
                input.driver = wire != nullptr ? this->module(wire->moduleID) : nullptr;
                input.driverOutput =
                    input.driver != nullptr && inside(wire->pin, input.driver->outputs.size())
                        ? &input.driver->outputs[static_cast<std::size_t>(wire->pin)]
                        : nullptr;
            }
        }
        behaviours.attach(*module);
    }
    buildRunLists(runOrder);
    m_transientWrites.reserve(16);
}

std::vector<Simulator::Module*> Simulator::modulesInRunOrder() const {
    std::vector<Module*> order;
    order.reserve(m_modules.size());
    for (const auto& module : m_modules) {
        order.push_back(module.get());
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const Module* a, const Module* b) { return a->thread < b->thread; });
    return order;
}

void Simulator::gatherOutputs(const std::vector<Module*>& runOrder) {
    std::size_t count = 0;
    for (const Module* module : runOrder) {
        count += module->outputs.size();
    }
    m_outputs.resize(count);
    PinState* next = m_outputs.data();
    for (Module* module : runOrder) {
        const std::size_t size = module->outputs.size();
        module->outputs.relocate(next);
        next += size;
    }
}

void Simulator::buildRunLists(const std::vector<Module*>& runOrder) {
    // The kernel table in run order, so that consecutive compiled visits have their compiled
    // forms side by side.
    m_kernels = KernelTable(runOrder);
    for (std::size_t next = 0; next < runOrder.size(); ++next) {
        Module* module = runOrder[next];
        m_threadModules[module->thread].push_back(visitOf(*module, m_kernels.block(next)));
    }
    for (auto& [thread, visits] : m_threadModules) {
        // Backwards, so that each compiled visit counts the compiled visits from it on.
        for (std::size_t i = visits.size(); i-- > 0;) {
            if (visits[i].kind == Visit::Kind::compiled) {
                const bool followed =
                    i + 1 < visits.size() && visits[i + 1].kind == Visit::Kind::compiled;
                visits[i].run = followed ? visits[i + 1].run + 1 : 1;
            }
        }
    }
}

Simulator::Module* Simulator::module(std::int64_t id) const {
    const auto found = m_byID.find(id);
    return found == m_byID.end() ? nullptr : found->second;
}

void Simulator::reset() {
    m_sample = 0;
    displayState.reset();
    microbit.radio.clear();
    microbit.lastTx.reset();
    microbit.shake = false;
    for (const auto& module : m_modules) {
        module->state.clear();
        module->resetOutputs();
    }
    m_kernels.clearCells();
    for (Thread& thread : m_threads) {
        thread.lastRun = -std::numeric_limits<double>::infinity();
    }
}

bool Simulator::step(double now) {
    ++m_sample;
    cutebot.step(now);
    bool ran = false;
    for (Thread& thread : m_threads) {
        // Strictly more than the interval, and no catching up on missed runs.
        if (now - thread.lastRun > thread.interval) {
            thread.lastRun = now;
            runThread(thread.id);
            ran = true;
        }
    }
    undoTransientWrites();
    if (!ran) {
        return false;
    }
    if (segmentLatch.active()) {
        segmentLatch.update(digitalOutputs(), m_clock->milliseconds());
    }
    if (m_probe) {
        m_probe(*this, now);
    }
    return true;
}

void Simulator::runThreadNow(int threadID) {
    ++m_sample;
    runThread(threadID);
}

Simulator::Visit Simulator::visitOf(Module& module, const CompiledBlock* compiled) {
    Visit::Kind kind = Visit::Kind::plain;
    if (module.jump) {
        kind = Visit::Kind::jump;
    } else if (module.flow != FlowKind::none) {
        kind = Visit::Kind::flow;
    } else if (compiled != nullptr) {
        kind = Visit::Kind::compiled;
    } else if (module.isP1 || module.hasEnable) {
        kind = Visit::Kind::guarded;
    }
    return {&module, kind == Visit::Kind::compiled ? compiled : nullptr, 0, kind};
}

// Fetches what a visit some way ahead will read, and for one half as far ahead what that
// first fetch has brought in points to.
inline void Simulator::prefetch(const Visit& far, const Visit& near) {
    if (far.compiled != nullptr) {
        __builtin_prefetch(far.compiled->outputs, 1);
    } else {
        // A module's hot fields, its state included, span three cache lines, as modules are
        // not aligned to one.
        const char* ahead = reinterpret_cast<const char*>(far.module);
        __builtin_prefetch(ahead);
        __builtin_prefetch(ahead + cacheLine);
        __builtin_prefetch(ahead + 2 * cacheLine);
    }
    if (near.compiled == nullptr) {
        __builtin_prefetch(near.module->inputs.data());
        __builtin_prefetch(near.module->outputs.data());
        __builtin_prefetch(near.module->namedPins.data());
    }
}

// Both run on every visit: inline, so that the run loop makes no call of its own.
inline bool Simulator::skips(const Module& module) const {
    if (module.isP1 && m_flow.skipping()) {
        return true;
    }
    if (module.hasEnable) {
        const Input& enable = module.inputs.front();
        return !enable.value(m_memory.get()).value.isTrue(enable.inverted);
    }
    return false;
}

inline void Simulator::runBlock(Module& module) {
    if (module.behaviour != nullptr) {
        BlockContext context(module, *this);
        module.behaviour(context);
    }
    if (m_memory) {
        for (std::size_t i = 0; i < module.outputRefs.size(); ++i) {
            mirrorOutput(module, i);
        }
    }
}

// The checks are those of skips(), on the blocks' compiled operands. No flow block lies
// between the blocks, so the region cannot change while they run, and the loop is chosen once.
// A run of settled blocks ends where the thread's consecutive compiled visits do at the latest,
// so it is one call unless the visit limit cuts the blocks short.
inline void Simulator::runCompiled(const CompiledBlock* blocks, std::size_t count, bool cut) const {
    const auto runEnabled = [](const CompiledBlock& block, Kernel kernel) {
        // Most blocks have no "En" or a constant true one: their visit runs straight through.
        if (const CompiledOperand* enable = block.enable; enable != nullptr) [[unlikely]] {
            if (!enable->state->value.isTrue(enable->inverted)) {
                return;
            }
        }
        kernel(block);
    };
    // Within a run, a block's kernel goes on to the rest of it.
    const auto alone = [this](const CompiledBlock& block) {
        return block.runLength > 1 ? m_kernels.alone(block) : block.kernel;
    };
    const CompiledBlock* const end = blocks + count;
    const bool skipping = m_flow.skipping();
    if (skipping || cut) [[unlikely]] {
        for (const CompiledBlock* block = blocks; block != end; ++block) {
            if (!(skipping && block->isP1)) {
                runEnabled(*block, alone(*block));
            }
        }
        return;
    }
    for (const CompiledBlock* block = blocks; block < end; block += block->runLength) {
        runEnabled(*block, block->kernel);
    }
}

void Simulator::runThread(int threadID) {
    m_flow.startRun();
    const auto found = m_threadModules.find(threadID);
    if (found == m_threadModules.end()) {
        return;
    }
    const Visit* const list = found->second.data();
    const std::size_t size = found->second.size();
    std::size_t position = 0;
    for (std::size_t visits = 0; position < size && visits < maxVisits;) {
        // The modules lie apart on the heap: fetch the coming ones while this one runs, the
        // module itself some visits ahead and, once it is there, its pins and outputs.
        if (position + prefetchDistance < size) {
            prefetch(list[position + prefetchDistance], list[position + prefetchDistance / 2]);
        }
        const Visit& visit = list[position];
        switch (visit.kind) {
        case Visit::Kind::compiled: {
            // The compiled blocks from here on run in one go, as far as the visit cap allows.
            const std::size_t count = std::min(visit.run, maxVisits - visits);
            runCompiled(visit.compiled, count, count < visit.run);
            position += count;
            visits += count;
            continue;
        }
        case Visit::Kind::guarded:
            if (skips(*visit.module)) {
                break;
            }
            [[fallthrough]];
        case Visit::Kind::plain:
            runBlock(*visit.module);
            break;
        case Visit::Kind::flow:
            m_flow.apply(*visit.module, m_memory.get());
            break;
        case Visit::Kind::jump:
            position = m_flow.jump(*visit.module, position, m_memory.get());
            ++visits;
            continue;
        }
        ++position;
        ++visits;
    }
}

void Simulator::mirrorOutput(const Module& module, std::size_t output) {
    if (m_memory && output < module.outputRefs.size() && module.outputRefs[output] &&
        output < module.outputs.size()) {
        m_memory->write(*module.outputRefs[output], module.outputs[output].value);
    }
}

void Simulator::undoTransientWrites() {
    // Backwards, so an output written twice ends with its state from before the first write.
    for (auto write = m_transientWrites.rbegin(); write != m_transientWrites.rend(); ++write) {
        write->module->outputs[write->output] = write->previous;
    }
    m_transientWrites.clear();
}

std::optional<PinState> Simulator::outputValue(std::int64_t id, int output) const {
    const Module* found = module(id);
    if (found == nullptr || !inside(output, found->outputs.size())) {
        return std::nullopt;
    }
    return found->outputs[static_cast<std::size_t>(output)];
}

std::optional<PinState> Simulator::inputValue(std::int64_t id, int index, bool isParam) const {
    const Module* found = module(id);
    if (found == nullptr) {
        return std::nullopt;
    }
    const std::vector<Input>& pins = isParam ? found->params : found->inputs;
    if (!inside(index, pins.size())) {
        return std::nullopt;
    }
    const Input& input = pins[static_cast<std::size_t>(index)];
    PinState state = input.value(m_memory.get());
    if (input.inverted && state.value.type() == PinDataType::boolean) {
        state.value = SimValue(!state.value.isTrue());
    }
    return state;
}

void Simulator::setUserValue(std::int64_t id, int output, const SimValue& value) {
    Module* found = module(id);
    if (found == nullptr || !inside(output, found->outputs.size())) {
        return;
    }
    found->userValues[output] = value;
    PinState& state = found->outputs[static_cast<std::size_t>(output)];
    state = {value, 0};
    m_kernels.outputForced(state, value);
}

void Simulator::setInputValue(std::int64_t id, int index, const SimValue& value) {
    Module* found = module(id);
    if (found == nullptr || !inside(index, found->inputs.size())) {
        return;
    }
    Input& input = found->inputs[static_cast<std::size_t>(index)];
    if (const auto* wire = std::get_if<Wire>(&input.source)) {
        const Module* driver = input.driver;
        if (driver != nullptr && inside(wire->pin, driver->outputTypes.size())) {
            setUserValue(wire->moduleID, wire->pin,
                         value.converted(driver->outputTypes[static_cast<std::size_t>(wire->pin)]));
        }
        return;
    }
    input.source = value.converted(input.type);
    m_kernels.constantChanged(input);
}

void Simulator::turnEncoder(std::int64_t encoder, std::int64_t steps) {
    m_encoderSteps[encoder] += steps;
}

void Simulator::store(const SimValue& value, const Input& into) {
    const Input* target = &into;
    for (int hop = 0; hop < maxStoreHops; ++hop) {
        const auto* wire = std::get_if<Wire>(&target->source);
        if (wire == nullptr) {
            break;
        }
        Module* driver = target->driver;
        if (driver == nullptr || !inside(wire->pin, driver->outputs.size())) {
            return;
        }
        const auto pin = static_cast<std::size_t>(wire->pin);
        // Writes into variable blocks persist; any other output is only changed for the tick.
        if (!isVariableBlock(driver->type)) {
            m_transientWrites.push_back({driver, pin, driver->outputs[pin]});
        }
        driver->outputs[pin] = {value.converted(driver->outputTypes[pin]), 0};
        mirrorOutput(*driver, pin);
        // A buffer passes the write on to what feeds it.
        if (driver->type != "Yes" || pin >= driver->inputs.size()) {
            return;
        }
        target = &driver->inputs[pin];
    }
    if (const auto* ref = std::get_if<VarRef>(&target->source); ref != nullptr && m_memory) {
        m_memory->write(*ref, value);
    }
}

} // namespace tarvik

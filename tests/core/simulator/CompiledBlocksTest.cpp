// The compiled forms of the data-input blocks held to their behaviours: one project run side by
// side by a simulator that compiles what it can and by one whose registry has no kernels.

#include "DeviceProject.h"

#include "simulator/BehaviourRegistry.h"
#include "simulator/KernelTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {
namespace {

using testing::DeviceProject;

std::unique_ptr<Simulator> simulate(const QvnProject& project,
                                    const BehaviourRegistry* behaviours = nullptr) {
    SimServices services;
    services.profiles = &testing::oneThreadProfiles();
    services.behaviours = behaviours;
    return SimulatorBuilder::build(project, testing::shippedCatalog(), services);
}

std::vector<SimModule*> modulesOf(const Simulator& sim) {
    std::vector<SimModule*> modules;
    for (const auto& module : sim.modules()) {
        modules.push_back(module.get());
    }
    return modules;
}

/// Input `index` of a placed block holds the constant text.
void setConstant(DeviceProject& p, std::int64_t id, int index, std::string value) {
    testing::setPin(*p.project.module(id), "IN_PINS", index, "VALUE", std::move(value));
}

TEST(CompiledBlocksTest, CompiledBlocksMatchTheirBehavioursStepByStep) {
    DeviceProject p;
    const std::int64_t b1 = p.add("BoolVar");
    const std::int64_t b2 = p.add("BoolVar");
    const std::int64_t i1 = p.add("IntVar");
    const std::int64_t i2 = p.add("IntVar");
    const std::int64_t l1 = p.add("LongVar");
    const std::int64_t f1 = p.add("FloatVar");
    // Error 3 whenever i2 is 0, for the blocks downstream to pass on.
    const std::int64_t div = p.add("Div");
    p.wire(i1, 0, div, "A");
    p.wire(i2, 0, div, "B");

    const std::int64_t andGate = p.add("And");
    p.wire(b1, 0, andGate, 1);
    p.wire(div, 0, andGate, 2);
    const std::int64_t orGate = p.add("Or");
    p.wire(b1, 0, orGate, 1);
    p.invert(orGate, "X");
    // Enabled by a wire.
    const std::int64_t xorGate = p.add("Xor");
    p.wire(b2, 0, xorGate, 0);
    p.wire(b1, 0, xorGate, 1);
    p.wire(b2, 0, xorGate, 2);
    const std::int64_t notGate = p.add("Not");
    p.wire(xorGate, 0, notGate, 1);
    const std::int64_t iadd = p.add("IAdd");
    p.wire(i1, 0, iadd, 1);
    p.wire(div, 0, iadd, 2);
    // Reads its own output: counts up by 12345 and wraps.
    const std::int64_t counter = p.add("IAdd");
    p.wire(counter, 0, counter, 1);
    setConstant(p, counter, 2, "12345");
    const std::int64_t isub = p.add("ISub");
    p.wire(i1, 0, isub, 1);
    setConstant(p, isub, 2, "7");
    const std::int64_t imul = p.add("IMul");
    p.wire(i1, 0, imul, "A");
    p.wire(i2, 0, imul, "B");
    const std::int64_t ineg = p.add("INeg");
    p.wire(iadd, 0, ineg, 1);
    const std::int64_t ladd = p.add("LAdd");
    p.wire(l1, 0, ladd, 1);
    p.wire(i1, 0, ladd, 2);
    const std::int64_t fadd = p.add("FAdd");
    p.wire(f1, 0, fadd, 1);
    p.wire(i2, 0, fadd, 2);
    const std::int64_t fdiv = p.add("FDiv");
    p.wire(f1, 0, fdiv, 1);
    p.wire(i2, 0, fdiv, 2);
    const std::int64_t bits = p.add("Bits2Int");
    p.wire(b1, 0, bits, 1);
    p.wire(b2, 0, bits, 2);
    p.invert(bits, "B");
    setConstant(p, bits, 3, "1");
    const std::int64_t yes = p.add("Yes");
    p.wire(f1, 0, yes, 0);
    const std::int64_t copy = p.add("Copy");
    p.wire(div, 0, copy, 1);
    // Counts only while the region is true.
    const std::int64_t ifBlock = p.add("If");
    p.wire(b2, 0, ifBlock, 0);
    const std::int64_t guarded = p.add("IAdd");
    p.wire(guarded, 0, guarded, 1);
    setConstant(p, guarded, 2, "1");
    p.add("EndIf");
    // Blocks that keep state from run to run: an on-delay timer whose delay the user changes,
    // a pulse timer on an inverted input with a delay that errs, a counter stepping by a value
    // that errs, and both comparators (which hold their last error-free inputs).
    const std::int64_t onDelay = p.add("Timer");
    p.wire(b2, 0, onDelay, "In");
    const int onDelayDly = 3;
    setConstant(p, onDelay, onDelayDly, "2");
    const std::int64_t pulseTimer = p.add("Timer");
    p.project.module(pulseTimer)->node->setAttribute("2", "MODE");
    p.wire(b2, 0, pulseTimer, "In");
    p.invert(pulseTimer, "In");
    p.wire(div, 0, pulseTimer, "Dly");
    const std::int64_t count = p.add("Counter");
    p.wire(b1, 0, count, "Tr");
    p.wire(div, 0, count, "St");
    const std::int64_t compare = p.add("Comparator");
    p.wire(div, 0, compare, "A");
    p.wire(i1, 0, compare, "B");
    const std::int64_t longCompare = p.add("LComparator");
    p.wire(l1, 0, longCompare, "A");
    p.wire(i1, 0, longCompare, "B");
    const std::vector<std::int64_t> checked = {
        andGate, orGate,  xorGate, notGate,    iadd,  counter, isub,
        imul,    ineg,    ladd,    fadd,       fdiv,  bits,    yes,
        copy,    guarded, onDelay, pulseTimer, count, compare, longCompare};

    const BehaviourRegistry behavioursOnly = BehaviourRegistry::shared().withoutKernels();
    const std::unique_ptr<Simulator> compiled = simulate(p.project);
    const std::unique_ptr<Simulator> reference = simulate(p.project, &behavioursOnly);
    for (int k = 0; k < 40; ++k) {
        for (Simulator* sim : {compiled.get(), reference.get()}) {
            sim->setUserValue(b1, 0, SimValue(k % 2 == 1));
            sim->setUserValue(b2, 0, SimValue(k / 2 % 2 == 1));
            sim->setUserValue(i1, 0, SimValue(static_cast<std::int16_t>(k * 1700 - 30000)));
            sim->setUserValue(i2, 0, SimValue(static_cast<std::int16_t>(k % 3 == 0 ? 0 : k - 20)));
            sim->setUserValue(l1, 0, SimValue(std::int32_t{k * 99991}));
            sim->setUserValue(f1, 0, SimValue(static_cast<float>(k) * 0.75f + 0.5f));
            // Constants the user changes while the program runs: an enable and a data input.
            if (k == 10 || k == 20) {
                sim->setInputValue(copy, 0, SimValue(k == 20));
            }
            if (k == 15) {
                sim->setInputValue(isub, 2, SimValue(std::int16_t{-3}));
                sim->setInputValue(onDelay, onDelayDly, SimValue(std::int16_t{1}));
            }
            // A reset forgets what the blocks kept.
            if (k == 30) {
                sim->reset();
            }
            // A forced output is shown until the block runs again.
            if (k == 25) {
                sim->setUserValue(iadd, 0, SimValue(std::int16_t{99}));
            }
            sim->step(101.0 * k);
        }
        for (const std::int64_t id : checked) {
            const SimModule& ours = *compiled->module(id);
            const SimModule& theirs = *reference->module(id);
            ASSERT_EQ(ours.outputs, theirs.outputs) << ours.type << " " << id << " at step " << k;
        }
    }
}

/// Places a block whose "En" is the constant 1 and whose data inputs hold the constant texts
/// (an empty text leaves the input for a wire); its id.
std::int64_t addEnabled(DeviceProject& p, std::string_view type,
                        const std::vector<std::string>& inputs) {
    const std::int64_t id = p.add(type);
    setConstant(p, id, 0, "1");
    for (std::size_t k = 0; k < inputs.size(); ++k) {
        if (!inputs[k].empty()) {
            setConstant(p, id, static_cast<int>(k) + 1, inputs[k]);
        }
    }
    return id;
}

TEST(CompiledBlocksTest, SettledChainsMatchTheirBehavioursWhileOutputsAreForced) {
    DeviceProject p;
    // Runs first, so that it reads gates[3] as forced, before the gate runs again.
    const std::int64_t early = addEnabled(p, "Not", {""});
    // Gates and adders in turns, each folding the previous one's output with a constant; the
    // first of each reads the last one's output from the tick before.
    std::vector<std::int64_t> gates;
    std::vector<std::int64_t> adders;
    for (int k = 0; k < 6; ++k) {
        gates.push_back(addEnabled(p, "Xor", {"", k % 2 == 0 ? "1" : "0"}));
        adders.push_back(addEnabled(p, "IAdd", {"", std::to_string(k * 7001 + 3)}));
    }
    for (std::size_t k = 0; k < gates.size(); ++k) {
        const std::size_t previous = (k + gates.size() - 1) % gates.size();
        p.wire(gates[previous], 0, gates[k], 1);
        p.wire(adders[previous], 0, adders[k], 1);
    }
    // Inverted marks on a gate's wired input and on an adder's (where the mark means nothing).
    testing::setPin(*p.project.module(gates[2]), "IN_PINS", 1, "INVERTED", "True");
    testing::setPin(*p.project.module(adders[2]), "IN_PINS", 1, "INVERTED", "True");
    p.wire(gates[3], 0, early, 1);
    const std::int64_t product = addEnabled(p, "IMul", {"", ""});
    p.wire(adders[1], 0, product, "A");
    p.wire(adders[4], 0, product, "B");
    const std::int64_t wide = addEnabled(p, "LAdd", {"", "-70000"});
    p.wire(product, 0, wide, 1);
    const std::int64_t negated = addEnabled(p, "INeg", {""});
    p.wire(adders[5], 0, negated, 1);
    // Adds 0.75 to itself each run.
    const std::int64_t sum = addEnabled(p, "FAdd", {"", "0.75"});
    p.wire(sum, 0, sum, 1);
    // A chain behind a division that errs while the divisor is 0: no block of it is settled,
    // and the error travels along it.
    const std::int64_t divisor = p.add("IntVar");
    const std::int64_t div = p.add("Div");
    setConstant(p, div, 1, "1000");
    p.wire(divisor, 0, div, "B");
    const std::int64_t erring = addEnabled(p, "LAdd", {"", "1"});
    p.wire(div, 0, erring, 1);
    const std::int64_t after = addEnabled(p, "LAdd", {"", "2"});
    p.wire(erring, 0, after, 1);

    const BehaviourRegistry behavioursOnly = BehaviourRegistry::shared().withoutKernels();
    const std::unique_ptr<Simulator> compiled = simulate(p.project);
    const std::unique_ptr<Simulator> reference = simulate(p.project, &behavioursOnly);
    bool errorArrived = false;
    for (int k = 0; k < 40; ++k) {
        for (Simulator* sim : {compiled.get(), reference.get()}) {
            sim->setUserValue(divisor, 0, SimValue(static_cast<std::int16_t>(k % 4 == 1 ? 0 : k)));
            // Outputs forced to values of other types, which the blocks reading them take as
            // their types say: 2 and 0.5 are true, 2.5 is the int 2, true the float 1.
            if (k == 5) {
                sim->setUserValue(gates[5], 0, SimValue(std::int16_t{2}));
                sim->setUserValue(gates[3], 0, SimValue(0.5f));
            }
            if (k == 8) {
                sim->setUserValue(adders[5], 0, SimValue(2.5f));
                sim->setUserValue(sum, 0, SimValue(true));
            }
            // A reset writes the forced values back.
            if (k == 12 || k == 30) {
                sim->reset();
            }
            // Forced to values of their own types again.
            if (k == 20) {
                sim->setUserValue(gates[5], 0, SimValue(false));
                sim->setUserValue(gates[3], 0, SimValue(true));
                sim->setUserValue(adders[5], 0, SimValue(std::int16_t{-7}));
                sim->setUserValue(sum, 0, SimValue(-1.5f));
            }
            // A settled block's constant changed while the program runs.
            if (k == 25) {
                sim->setInputValue(adders[3], 2, SimValue(std::int16_t{-32000}));
            }
            sim->step(101.0 * k);
        }
        for (const auto& module : compiled->modules()) {
            const SimModule& theirs = *reference->module(module->id);
            ASSERT_EQ(module->outputs, theirs.outputs)
                << module->type << " " << module->id << " at step " << k;
        }
        errorArrived = errorArrived || compiled->outputValue(after, 0)->error != 0;
    }
    EXPECT_TRUE(errorArrived);
}

TEST(CompiledBlocksTest, SettledFormsRunWhereEveryFeedingBlockIsSettled) {
    DeviceProject p;
    const std::int64_t variable = p.add("IntVar");
    const std::int64_t gate = addEnabled(p, "Xor", {"1", "0"});
    const std::int64_t next = addEnabled(p, "Xor", {"", "1"});
    p.wire(gate, 0, next, 1);
    const std::int64_t inverse = addEnabled(p, "Not", {""});
    p.wire(next, 0, inverse, 1);
    const std::int64_t adder = addEnabled(p, "IAdd", {"5", "6"});
    // Behind a variable block, whose behaviour may write any type.
    const std::int64_t behindVariable = addEnabled(p, "IAdd", {"", "1"});
    p.wire(variable, 0, behindVariable, 1);
    const std::int64_t further = addEnabled(p, "IAdd", {"", "1"});
    p.wire(behindVariable, 0, further, 1);
    // A gate reading an int is not settled.
    const std::int64_t mixedTypes = addEnabled(p, "Xor", {"", "1"});
    p.wire(adder, 0, mixedTypes, 1);
    const std::int64_t product = addEnabled(p, "IMul", {"3", "4"});
    const std::unique_ptr<Simulator> sim = simulate(p.project);

    const std::vector<SimModule*> modules = modulesOf(*sim);
    const auto settledOnes = [&](const KernelTable& table) {
        std::vector<std::int64_t> ids;
        for (std::size_t i = 0; i < modules.size(); ++i) {
            const SettledKernels& forms = modules[i]->kernels.settled;
            const CompiledBlock* block = table.block(i);
            if (block != nullptr && forms.anyInputs != nullptr &&
                (block->kernel == forms.anyInputs || block->kernel == forms.twoInputs ||
                 block->kernel == forms.anyInputsOnward ||
                 block->kernel == forms.twoInputsOnward)) {
                ids.push_back(modules[i]->id);
            }
        }
        return ids;
    };
    const auto output = [&](std::int64_t id) -> const PinState& {
        return sim->module(id)->outputs[0];
    };
    KernelTable table(modules);
    EXPECT_EQ(settledOnes(table), (std::vector{gate, next, inverse, adder, product}));

    // Forced to another type, a first output leaves its block and all it feeds unsettled,
    // until it is forced to its own type again.
    table.outputForced(output(gate), SimValue(std::int16_t{1}));
    EXPECT_EQ(settledOnes(table), (std::vector{adder, product}));
    table.outputForced(output(next), SimValue(true));
    EXPECT_EQ(settledOnes(table), (std::vector{adder, product}));
    table.outputForced(output(gate), SimValue(false));
    EXPECT_EQ(settledOnes(table), (std::vector{gate, next, inverse, adder, product}));
    table.outputForced(output(product), SimValue(std::int16_t{1}));
    EXPECT_EQ(settledOnes(table), (std::vector{gate, next, inverse, adder}));

    // A table built after the user forced an output starts from what is forced.
    sim->setUserValue(next, 0, SimValue(1.0f));
    EXPECT_EQ(settledOnes(KernelTable(modules)), (std::vector{gate, adder, product}));
}

/// The runs of the table's compiled blocks, by their lengths in block order, each checked to
/// be one: its blocks count down to its end, and all but its last go on to the next block.
std::vector<int> runsOf(const KernelTable& table, const std::vector<SimModule*>& modules) {
    std::vector<const CompiledBlock*> blocks;
    std::vector<const SettledKernels*> forms;
    for (std::size_t i = 0; i < modules.size(); ++i) {
        if (const CompiledBlock* block = table.block(i)) {
            blocks.push_back(block);
            forms.push_back(&modules[i]->kernels.settled);
        }
    }
    std::vector<int> runs;
    for (std::size_t i = 0; i < blocks.size(); i += blocks[i]->runLength) {
        const std::size_t length = blocks[i]->runLength;
        runs.push_back(static_cast<int>(length));
        EXPECT_LE(i + length, blocks.size());
        for (std::size_t k = i; k < i + length && k < blocks.size(); ++k) {
            EXPECT_EQ(blocks[k]->runLength, i + length - k) << "block " << k;
            const bool onward = blocks[k]->kernel == forms[k]->anyInputsOnward ||
                                blocks[k]->kernel == forms[k]->twoInputsOnward;
            EXPECT_EQ(onward, k + 1 < i + length) << "block " << k;
        }
    }
    return runs;
}

TEST(CompiledBlocksTest, SettledBlocksRunAsRunsThatSplitAndJoinAsTheyLeaveAndReturn) {
    DeviceProject p;
    // Gates and adders in turns, each chain on its own, then two adders behind a block that is
    // not compiled, then a series of adders longer than a run may be.
    std::vector<std::int64_t> gates;
    std::vector<std::int64_t> adders;
    const auto addAdder = [&](std::vector<std::int64_t>& chain) {
        chain.push_back(addEnabled(p, "IAdd", {chain.empty() ? "0" : "", "3"}));
        if (chain.size() > 1) {
            p.wire(chain[chain.size() - 2], 0, chain.back(), 1);
        }
    };
    for (int k = 0; k < 3; ++k) {
        gates.push_back(addEnabled(p, "Xor", {k == 0 ? "0" : "", "1"}));
        if (k > 0) {
            p.wire(gates[k - 1], 0, gates[k], 1);
        }
        addAdder(adders);
    }
    p.add("Div");
    std::vector<std::int64_t> behindGap;
    addAdder(behindGap);
    addAdder(behindGap);
    p.add("Div");
    std::vector<std::int64_t> series;
    for (int k = 0; k < KernelTable::maxRun + 6; ++k) {
        addAdder(series);
    }
    const std::unique_ptr<Simulator> sim = simulate(p.project);
    const std::vector<SimModule*> modules = modulesOf(*sim);
    const auto output = [&](std::int64_t id) -> const PinState& {
        return sim->module(id)->outputs[0];
    };
    KernelTable table(modules);
    const int maxRun = KernelTable::maxRun;
    EXPECT_EQ(runsOf(table, modules), (std::vector{6, 2, maxRun, 6}));

    // The middle gate forced away leaves it and the gate it feeds out, between runs of what
    // stays settled; forced back, the runs join again.
    table.outputForced(output(gates[1]), SimValue(std::int16_t{1}));
    EXPECT_EQ(runsOf(table, modules), (std::vector{2, 1, 1, 1, 1, 2, maxRun, 6}));
    table.outputForced(output(gates[1]), SimValue(true));
    EXPECT_EQ(runsOf(table, modules), (std::vector{6, 2, maxRun, 6}));
    // Forced away near the end of the long run, an adder leaves it and those after it single.
    const std::size_t away = KernelTable::maxRun - 2;
    table.outputForced(output(series[away]), SimValue(1.5f));
    std::vector<int> split{6, 2, static_cast<int>(away)};
    split.resize(split.size() + series.size() - away, 1);
    EXPECT_EQ(runsOf(table, modules), split);
    table.outputForced(output(series[away]), SimValue(std::int16_t{2}));
    EXPECT_EQ(runsOf(table, modules), (std::vector{6, 2, maxRun, 6}));

    // An "En" that can be false is checked on every visit, outside the runs.
    SimInput& enable = sim->module(adders[1])->inputs.front();
    enable.source = SimValue(false);
    table.constantChanged(enable);
    EXPECT_EQ(runsOf(table, modules), (std::vector{3, 1, 2, 2, maxRun, 6}));
    enable.source = SimValue(true);
    table.constantChanged(enable);
    EXPECT_EQ(runsOf(table, modules), (std::vector{6, 2, maxRun, 6}));
}

TEST(CompiledBlocksTest, OnlyBlocksReadingConstantsAndWiresAreCompiled) {
    DeviceProject p;
    const std::int64_t i1 = p.add("IntVar");
    const std::int64_t constants = p.add("IAdd");
    const std::int64_t wired = p.add("Xor");
    p.wire(i1, 0, wired, 1);
    const std::int64_t timer = p.add("Timer");
    p.wire(i1, 0, timer, "Dly");
    // A behaviour without a compiled form, and a named pin wired to an output that does not
    // exist, stay with the behaviours.
    p.add("Div");
    const std::int64_t dangling = p.add("Counter");
    p.wire(i1, 7, dangling, "St");
    const std::unique_ptr<Simulator> sim = simulate(p.project);
    const BehaviourRegistry behavioursOnly = BehaviourRegistry::shared().withoutKernels();
    const std::unique_ptr<Simulator> reference = simulate(p.project, &behavioursOnly);

    const std::vector<SimModule*> modules = modulesOf(*sim);
    const KernelTable table(modules);
    const KernelTable none(modulesOf(*reference));
    for (std::size_t i = 0; i < modules.size(); ++i) {
        const std::int64_t id = modules[i]->id;
        EXPECT_EQ(table.block(i) != nullptr, id == constants || id == wired || id == timer)
            << modules[i]->type;
        EXPECT_EQ(none.block(i), nullptr) << modules[i]->type;
    }
}

} // namespace
} // namespace tarvik

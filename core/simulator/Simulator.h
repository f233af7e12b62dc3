#pragma once

#include "comm/LiveValues.h"
#include "simulator/FlowControl.h"
#include "simulator/KernelTable.h"
#include "simulator/PinState.h"
#include "simulator/PlcMemory.h"
#include "simulator/SegmentLatch.h"
#include "simulator/SimClock.h"
#include "simulator/SimDisplays.h"
#include "simulator/SimMicrobit.h"
#include "simulator/SimModule.h"
#include "simulator/SimValue.h"
#include "simulator/VirtualCutebot.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tarvik {

class BehaviourRegistry;
class PlcProfiles;

/// The shared tables a simulator uses; nullptr takes the process-wide one.
struct SimServices {
    const PlcProfiles* profiles = nullptr;
    const BehaviourRegistry* behaviours = nullptr;
    const SimClock* clock = nullptr;
};

/// Runs a block program on the computer: ticks the program threads by their intervals, walks
/// each thread's modules through the flow control and the block behaviours, and answers the
/// views' live-value questions. Used from one thread at a time; it takes no lock itself.
class Simulator : public LiveValues {
public:
    using Module = SimModule;
    using Input = SimInput;
    using Source = SimSource;
    using Wire = SimWire;
    using Jump = SimJump;

    /// One program thread.
    struct Thread {
        Thread(int id, std::string name, double interval)
            : id(id), name(std::move(name)), interval(interval) {}

        /// Numbered from 1.
        int id;
        std::string name;
        /// Period in milliseconds.
        double interval;
        /// Time of the last run in milliseconds; minus infinity before the first.
        double lastRun = -std::numeric_limits<double>::infinity();

        /// The threads of a board profile: its Threads count (4 when missing or not a number,
        /// 1 below 2), each named Thread<n>Name (else "Thread " + n) and ticking every
        /// Thread<n>Interval ms (100 when missing or not a number).
        static std::vector<Thread> forProfile(std::string_view profile,
                                              const PlcProfiles& profiles);
    };

    using Services = SimServices;

    /// Called after every tick in which a thread ran, with the tick's time.
    using Probe = std::function<void(Simulator&, double now)>;

    /// A simulator over ready modules in execution order (no sorting, no reset): links every
    /// wire to its module, takes each module's behaviour from the registry and groups the
    /// modules by thread. The profile is canonicalised.
    Simulator(std::vector<std::unique_ptr<Module>> modules, std::vector<Thread> threads,
              std::shared_ptr<PlcMemory> memory, std::string_view profile, double cycleDelay,
              Services services = {});
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // ---- Structure ----

    const std::vector<std::unique_ptr<Module>>& modules() const { return m_modules; }
    /// The module with that id (of equal ids the later one); nullptr when none.
    Module* module(std::int64_t id) const;
    const std::vector<Thread>& threads() const { return m_threads; }
    const std::shared_ptr<PlcMemory>& memory() const { return m_memory; }
    const std::string& profile() const { return m_profile; }
    /// The pause in milliseconds the runner waits between ticks.
    double cycleDelay() const { return m_cycleDelay; }
    /// The output channel of the board's built-in LED, none when the profile names none.
    std::optional<std::int64_t> ledChannel() const { return m_ledChannel; }
    const SimClock& clock() const { return *m_clock; }
    /// The ticks since the last reset.
    std::int64_t sample() const { return m_sample; }
    const FlowControl& flow() const { return m_flow; }

    // ---- Running ----

    /// Zeroes sample, block states and outputs (forced values are written back), the radio
    /// and shake of the micro:bit, and sets every thread to run at the next tick.
    void reset();
    /// One tick at `now` ms: runs each thread whose interval has strictly passed since its last
    /// run (at most once), then undoes the tick's transient writes; true when a thread ran.
    bool step(double now);
    /// Counts a tick and runs one thread once, due or not; nothing is undone and no probe
    /// called (for advancing a project without a clock).
    void runThreadNow(int threadID);
    void setProbe(Probe probe) { m_probe = std::move(probe); }

    // ---- Values ----

    std::optional<PinState> outputValue(std::int64_t module, int output) const override;
    /// The input's (or parameter's) current value; a bool through an inverted pin is negated.
    std::optional<PinState> inputValue(std::int64_t module, int index, bool isParam) const override;
    const SimDisplays* displays() const override { return &displayState; }

    /// Forces an output: the value is shown at once and written back by reset and by the
    /// behaviours of blocks the user may override.
    void setUserValue(std::int64_t module, int output, const SimValue& value);
    /// Sets an input from outside: a wired input forces the driving output (converted to its
    /// type); any other input becomes that constant (converted to the input's type).
    void setInputValue(std::int64_t module, int index, const SimValue& value);
    /// Adds steps to an encoder's count.
    void turnEncoder(std::int64_t encoder, std::int64_t steps);
    const std::unordered_map<std::int64_t, std::int64_t>& encoderSteps() const {
        return m_encoderSteps;
    }

    /// Writes a value to where an input of the running block takes its value from: through a
    /// wire into the driving output (undone after the tick unless it is a variable block's),
    /// on through "Yes" buffers (at most 64 outputs), and into a board variable.
    void store(const SimValue& value, const Input& into);

    // ---- Board side (what virtual boards, the breadboard and the scope see) ----

    /// The board's digital channels.
    static constexpr int digitalCount = 20;
    /// The profile whose board is the micro:bit with its own sensors on analog channels 3-7.
    static constexpr std::string_view microbitProfile = "Tarvik micro:bit";

    /// False only when the first input is labelled "En" and has a value that is false.
    bool isEnabled(const Module& module) const;
    /// The inputs labelled prefix + a decimal number that have a value: (number, value), in
    /// input order.
    std::vector<std::pair<int, SimValue>> indexedInputs(const Module& module,
                                                        std::string_view prefix) const;
    /// The modules in board order: by thread, then by order key (a prefix first); equal keys
    /// keep the module list's order.
    std::vector<const Module*> sortedModules() const;
    /// A switch on digital input `channel`: the micro:bit's input, and every 8xDI block (its
    /// memory word bit when it has a WORD, else its forced "DI" output).
    void setDigitalInput(int channel, bool value);
    /// A value on analog input `channel` for the 8xAI and ReadAI blocks reading it (and the
    /// micro:bit's light and temperature).
    void setAnalogInput(int channel, std::int16_t value);
    /// The 20 digital output channels as the output blocks drive them, none where none does.
    std::vector<std::optional<bool>> digitalOutputs() const;
    /// The 20 digital input channels as the 8xDI blocks read them, none where none does.
    std::vector<std::optional<bool>> digitalInputs() const;
    /// Fills the still empty entries with what one 8xDI block reads: the PIN_MASK bits (255
    /// when absent) of its memory word when it has a WORD and there is memory, else its
    /// "DI" outputs.
    void fillDigitalInputs(const Module& block, std::vector<std::optional<bool>>& inputs) const;
    /// An analog input as the first 8xAI block that has it reads it: its output labelled
    /// "AI" + channel, else its output at that position; none when no block has it.
    std::optional<std::int16_t> analogInput(int channel) const;
    /// Forces an output to an int value.
    void setUserInt(std::int64_t module, int output, std::int16_t value);

    void setMicrobitAccel(std::int16_t x, std::int16_t y, std::int16_t z);
    /// Pitch and roll in degrees become the acceleration of gravity in milli-g.
    void setMicrobitTilt(double pitch, double roll);
    void setMicrobitShake(bool shake);
    /// Stored within 0-359.
    void setMicrobitHeading(std::int16_t degrees);
    /// Clamped to 0-255.
    void setMicrobitSoundLevel(std::int16_t level);
    /// A packet heard in a group (clamped to 0-255), numbered on from the group's last one.
    void receiveMicrobitRadio(std::int64_t group, std::int16_t value, std::int16_t rssi);

    /// The simulated micro:bit's sensors and radio.
    SimMicrobit microbit;
    /// The multiplexed segment display; once active, fed after every tick in which a thread ran.
    SegmentLatch segmentLatch;
    /// What the simulated displays show; reset with the simulator.
    SimDisplays displayState;
    /// The simulated robot car; every tick advances it to the tick's time before any thread.
    VirtualCutebot cutebot;

private:
    /// An output changed for one tick only, with its state from before.
    struct TransientWrite {
        Module* module;
        std::size_t output;
        PinState previous;
    };

    /// One entry of a thread's run list: which checks a visit of the module needs, known
    /// without reading the module, in one flat array per thread.
    struct Visit {
        enum class Kind : std::uint8_t {
            /// A block with neither an enable nor a firmware enable: its behaviour just runs.
            plain,
            /// A block that a false region or its "En" input may skip.
            guarded,
            /// A block that runs its kernel, unless a false region or its "En" input skips it.
            compiled,
            flow,
            jump
        };
        Module* module;
        /// For the compiled kind: the block's compiled form and how many visits from this one
        /// on are compiled, their forms following this one in the kernel table.
        const CompiledBlock* compiled;
        std::size_t run;
        Kind kind;
    };

    /// The modules by thread, in module order within each: the order the outputs, the
    /// compiled forms and the run lists take.
    std::vector<Module*> modulesInRunOrder() const;
    /// Moves every module's outputs into m_outputs, in run order.
    void gatherOutputs(const std::vector<Module*>& runOrder);
    /// Compiles what can be compiled and lists each thread's visits in module order.
    void buildRunLists(const std::vector<Module*>& runOrder);
    /// The module's entry, with the checks a visit of it needs in the order the run makes them.
    static Visit visitOf(Module& module, const CompiledBlock* compiled);
    static void prefetch(const Visit& far, const Visit& near);
    void runThread(int threadID);
    void runBlock(Module& module);
    /// Runs `count` consecutive compiled blocks; `cut` when the visit limit ends them before
    /// the compiled visits do, and so maybe inside a run.
    void runCompiled(const CompiledBlock* blocks, std::size_t count, bool cut) const;
    bool skips(const Module& module) const;
    void mirrorOutput(const Module& module, std::size_t output);
    void undoTransientWrites();

    std::vector<std::unique_ptr<Module>> m_modules;
    /// The outputs of all modules in run order, so that a run writes them one after the other;
    /// sized once.
    std::vector<PinState> m_outputs;
    std::unordered_map<std::int64_t, Module*> m_byID;
    std::vector<Thread> m_threads;
    /// Each thread's modules in execution order, built once.
    std::unordered_map<std::int64_t, std::vector<Visit>> m_threadModules;
    KernelTable m_kernels;
    std::shared_ptr<PlcMemory> m_memory;
    std::string m_profile;
    double m_cycleDelay;
    std::optional<std::int64_t> m_ledChannel;
    const SimClock* m_clock;
    std::int64_t m_sample = 0;
    std::unordered_map<std::int64_t, std::int64_t> m_encoderSteps;
    FlowControl m_flow;
    std::vector<TransientWrite> m_transientWrites;
    Probe m_probe;
};

} // namespace tarvik

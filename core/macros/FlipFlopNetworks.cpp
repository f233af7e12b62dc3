#include "macros/TemplateNetworks.h"

#include "macros/MacroBuilder.h"

namespace tarvik {

namespace {

/// The blocks every flip-flop is made of: an edge detector, the set gate, the reset gate and
/// the Or that adds R to it, the RS memory and the negated output.
struct FlipFlopBlocks {
    QvnModule edge;
    QvnModule set;
    QvnModule resetAnd;
    QvnModule reset;
    QvnModule memory;
    QvnModule negated;
};

/// Places the blocks; the two And gates get that many inputs.
FlipFlopBlocks placeFlipFlop(MacroBuilder& b, int setInputs, int resetInputs) {
    FlipFlopBlocks f;
    f.edge = b.place("SinglePulse", 1, 0);
    f.set = b.place("And", 2, 0, setInputs);
    f.resetAnd = b.place("And", 2, 1, resetInputs);
    f.reset = b.place("Or", 3, 1, 2);
    f.memory = b.place("RS", 4, 0);
    f.negated = b.place("Not", 5, 1);
    return f;
}

/// The wires after the two gates: the gates drive the memory, which drives Q and nQ.
void wireOutputs(MacroBuilder& b, const FlipFlopBlocks& f) {
    b.connect({f.set, 0}, f.memory, 1);
    b.connect({f.reset, 0}, f.memory, 2);
    b.connect({f.memory, 0}, f.negated, 1);
    b.connect({f.memory, 0}, b.outputs(), 0);
    b.connect({f.negated, 0}, b.outputs(), 1);
}

/// JK and T: set = edge and IN.o0 and not Q and not R; reset = (edge and IN.o[k] and Q) or R,
/// with the clock at IN.o[clock] and the reset at IN.o[reset].
void buildToggling(MacroBuilder& b, int clock, int reset, int k) {
    FlipFlopBlocks f = placeFlipFlop(b, 4, 3);
    const QvnModule& in = b.inputs();
    b.connect({in, clock}, f.edge, 1);
    b.connect({f.edge, 1}, f.set, 1);
    b.connect({in, 0}, f.set, 2);
    b.connect({f.memory, 0}, f.set, 3);
    b.invert(f.set, 3);
    b.connect({in, reset}, f.set, 4);
    b.invert(f.set, 4);
    b.connect({f.edge, 1}, f.resetAnd, 1);
    b.connect({in, k}, f.resetAnd, 2);
    b.connect({f.memory, 0}, f.resetAnd, 3);
    b.connect({f.resetAnd, 0}, f.reset, 1);
    b.connect({in, reset}, f.reset, 2);
    wireOutputs(b, f);
}

} // namespace

void buildDFlipFlop(MacroBuilder& b) {
    // set = edge and D and not R; reset = (edge and not D) or R.
    FlipFlopBlocks f = placeFlipFlop(b, 3, 2);
    const QvnModule& in = b.inputs();
    b.connect({in, 1}, f.edge, 1);
    b.connect({f.edge, 1}, f.set, 1);
    b.connect({in, 0}, f.set, 2);
    b.connect({in, 2}, f.set, 3);
    b.invert(f.set, 3);
    b.connect({f.edge, 1}, f.resetAnd, 1);
    b.connect({in, 0}, f.resetAnd, 2);
    b.invert(f.resetAnd, 2);
    b.connect({f.resetAnd, 0}, f.reset, 1);
    b.connect({in, 2}, f.reset, 2);
    wireOutputs(b, f);
}

void buildJKFlipFlop(MacroBuilder& b) {
    buildToggling(b, 2, 3, 1);
}

void buildTFlipFlop(MacroBuilder& b) {
    buildToggling(b, 1, 2, 0);
}

} // namespace tarvik

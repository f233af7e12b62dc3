/*
 * Draws a PID regulator as a network of float blocks: every block is placed first, which fixes the
 * run order, and the pins are wired afterwards. The output is Kp * E plus the integral minus a
 * derivative taken from PV, and a RangeLimit holds both the integral and the final value to
 * Min...Max.
 */
#include "macros/TemplateNetworks.h"

#include "macros/RangeLimit.h"

namespace tarvik {

void buildPID(MacroBuilder& b) {
    const QvnModule& in = b.inputs();
    const QvnModule& par = b.params();
    const MacroBuilder::Output sp{in, 0}, pv{in, 1}, rst{in, 2};
    const MacroBuilder::Output kp{par, 0}, ki{par, 1}, kd{par, 2}, ts{par, 3}, min{par, 4},
        max{par, 5};

    // The previous cycle's values come from the run order: Sum runs before the integral limit
    // that feeds it back, and dPV before PVp, which keeps this cycle's PV for the next one.
    QvnModule error = b.place("FSub", 1, 0);
    QvnModule kiTs = b.place("FMul", 2, 1);
    QvnModule kiTsE = b.place("FMul", 2, 0);
    // Ki * Ts * E is added to the previous cycle's integral, so a changed Ki does not rescale what
    // has already accumulated.
    QvnModule sum = b.place("FAdd", 3, 0);
    QvnModule resetNumber = b.place("Bits2Int", 3, 1);
    QvnModule resetSwitch = b.place("FSwitch", 4, 0, 2);
    b.setValue(resetSwitch, 3, "0");
    // Limiting after the reset switch limits its constant 0 too: with Min 10 and Max 100 that
    // gives 10.
    RangeLimit integral = RangeLimit::place(b, 4, 0);
    QvnModule proportional = b.place("FMul", 2, 4);
    QvnModule pvChange = b.place("FSub", 2, 5);
    QvnModule kdChange = b.place("FMul", 3, 5);
    QvnModule derivative = b.place("FDiv", 4, 5);
    QvnModule pi = b.place("FAdd", 9, 4);
    QvnModule unlimited = b.place("FSub", 10, 4);
    RangeLimit output = RangeLimit::place(b, 10, 4);
    QvnModule previousPV = b.place("FAdd", 1, 6);
    b.setValue(previousPV, 2, "0");

    b.connect(sp, error, 1);
    b.connect(pv, error, 2);
    b.connect(ki, kiTs, 1);
    b.connect(ts, kiTs, 2);
    b.connect({kiTs, 0}, kiTsE, 1);
    b.connect({error, 0}, kiTsE, 2);
    b.connect(rst, resetNumber, 1);
    b.connect({resetNumber, 0}, resetSwitch, 1);
    b.connect({sum, 0}, resetSwitch, 2);
    integral.wire(b, {resetSwitch, 0}, min, max);
    b.connect({kiTsE, 0}, sum, 1);
    // Feeding back the limited value, not the raw sum, stops the integral from growing past
    // Min...Max while an error persists.
    b.connect(integral.result(), sum, 2);
    b.connect(kp, proportional, 1);
    b.connect({error, 0}, proportional, 2);
    b.connect(kd, kdChange, 1);
    b.connect({pvChange, 0}, kdChange, 2);
    b.connect({kdChange, 0}, derivative, 1);
    b.connect(ts, derivative, 2);
    b.connect({proportional, 0}, pi, 1);
    b.connect(integral.result(), pi, 2);
    b.connect({pi, 0}, unlimited, 1);
    // Subtracted because it follows PV, not E = SP - PV: a rising PV lowers the output, and a step
    // in SP adds no derivative.
    b.connect({derivative, 0}, unlimited, 2);
    output.wire(b, {unlimited, 0}, min, max);
    b.connect(pv, previousPV, 1);
    b.connect(pv, pvChange, 1);
    b.connect({previousPV, 0}, pvChange, 2);
    b.connect(output.result(), b.outputs(), 0);
    b.connect({error, 0}, b.outputs(), 1);
}

} // namespace tarvik

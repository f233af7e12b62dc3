#pragma once

namespace tarvik {

class MacroBuilder;

// The build procedures of the built-in templates. Each draws its network on a page whose
// interface blocks the builder already holds; the order of placement is the order of execution.

/// Dice: a pulse generator enabled by Hod counts; the count modulo 6, made positive, plus 1.
void buildDice(MacroBuilder& builder);
/// D flip-flop: on a rising edge of C, Q takes D; R resets.
void buildDFlipFlop(MacroBuilder& builder);
/// JK flip-flop: on a rising edge of C, J sets, K resets, both toggle; R resets.
void buildJKFlipFlop(MacroBuilder& builder);
/// T flip-flop: on a rising edge of C with T = 1, Q toggles; R resets.
void buildTFlipFlop(MacroBuilder& builder);
/// X limited to Min...Max.
void buildFLimiter(MacroBuilder& builder);
/// PID regulator with its integral and its output limited to Min...Max.
void buildPID(MacroBuilder& builder);

} // namespace tarvik

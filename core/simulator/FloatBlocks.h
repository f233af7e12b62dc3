#pragma once

namespace tarvik {
class BehaviourRegistry;
}

/// The single-precision blocks: the four arithmetic folds, absolute value and negation, the
/// trigonometric functions, the square root and the remainder. Infinities and NaNs flow on
/// without an error; only a negative root and a vanishing divisor of "FMod" raise one.
namespace tarvik::FloatBlocks {

/// Adds "FAdd", "FSub", "FMul", "FDiv", "FAbs", "FNeg", "FSin", "FCos", "FASin", "FACos",
/// "FSqrt" and "FMod".
void registerBehaviours(BehaviourRegistry& registry);

} // namespace tarvik::FloatBlocks

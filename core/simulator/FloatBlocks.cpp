#include "simulator/FloatBlocks.h"

#include "simulator/BehaviourRegistry.h"
#include "simulator/BlockContext.h"
#include "simulator/CompiledPins.h"
#include "simulator/DataInputBlocks.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace tarvik::FloatBlocks {

namespace {

constexpr std::uint32_t signBit = 0x80000000u;

float add(float a, float b) {
    return a + b;
}
float subtract(float a, float b) {
    return a - b;
}
float multiply(float a, float b) {
    return a * b;
}
float divide(float a, float b) {
    return a / b;
}

// Sign-bit operations, so that zeros and NaNs keep or flip exactly their sign.
float absolute(float x) {
    return std::bit_cast<float>(std::bit_cast<std::uint32_t>(x) & ~signBit);
}
float negate(float x) {
    return std::bit_cast<float>(std::bit_cast<std::uint32_t>(x) ^ signBit);
}

/// An input as a float.
struct Real {
    using Value = float;
    template <typename Pin> static float of(const Pin& pin) { return pin.state.value.floatValue(); }
};

/// A named float pin, or the block's default when the pin is absent.
float readOr(const BlockContext& context, int slot, float absent) {
    const auto pin = context.pin(slot);
    return pin ? pin->state.value.floatValue() : absent;
}

enum FunctionPin { argument, scale };

// The trigonometric functions work in double precision and round once at the end; the
// scale multiplies the argument of sine and cosine but the result of their inverses.
float sine(double x, double k) {
    return static_cast<float>(std::sin(x * k));
}
float cosine(double x, double k) {
    return static_cast<float>(std::cos(x * k));
}
float arcSine(double x, double k) {
    return static_cast<float>(std::asin(x) * k);
}
float arcCosine(double x, double k) {
    return static_cast<float>(std::acos(x) * k);
}

template <float (*function)(double, double)> void trigonometric(BlockContext& context) {
    if (const std::uint8_t error = context.firstError({argument, scale})) {
        context.fail(0, error);
        return;
    }
    const float x = readOr(context, argument, 0.0f);
    const float k = readOr(context, scale, 1.0f);
    context.setOutput(0, SimValue(function(x, k)));
}

void squareRoot(BlockContext& context) {
    if (const std::uint8_t error = context.firstError({argument, scale})) {
        context.fail(0, error);
        return;
    }
    const float x = readOr(context, argument, 0.0f);
    if (x < 0.0f) {
        // The boards show -1 rather than zero beside the domain error.
        context.setOutput(0, SimValue(-1.0f), 3);
        return;
    }
    context.setOutput(0, SimValue(std::sqrt(x) * readOr(context, scale, 1.0f)));
}

enum ModPin { dividend, divisor };

/// A - B * trunc(A / B) in single precision: the remainder takes the sign of A.
void remainder(BlockContext& context) {
    if (const std::uint8_t error = context.firstError({dividend, divisor})) {
        context.fail(0, error);
        return;
    }
    const float a = readOr(context, dividend, 0.0f);
    const float b = readOr(context, divisor, 1.0f);
    if (std::fabs(static_cast<double>(b)) < 1e-6) {
        context.fail(0, 3);
        return;
    }
    const auto q = static_cast<float>(saturatingInt(a / b));
    context.setOutput(0, SimValue(a - b * q));
}

} // namespace

void registerBehaviours(BehaviourRegistry& registry) {
    addCompilable<FoldInputs<Real, add>>(registry, {"FAdd"});
    addCompilable<FoldInputs<Real, subtract>>(registry, {"FSub"});
    addCompilable<FoldInputs<Real, multiply>>(registry, {"FMul"});
    addCompilable<FoldInputs<Real, divide>>(registry, {"FDiv"});
    addCompilable<MapFirstInput<Real, absolute>>(registry, {"FAbs"});
    addCompilable<MapFirstInput<Real, negate>>(registry, {"FNeg"});
    registry.add({"FSin"}, trigonometric<sine>, {"X", "K"});
    registry.add({"FCos"}, trigonometric<cosine>, {"X", "K"});
    registry.add({"FASin"}, trigonometric<arcSine>, {"X", "K"});
    registry.add({"FACos"}, trigonometric<arcCosine>, {"X", "K"});
    registry.add({"FSqrt"}, squareRoot, {"X", "K"});
    registry.add({"FMod"}, remainder, {"A", "B"});
}

} // namespace tarvik::FloatBlocks

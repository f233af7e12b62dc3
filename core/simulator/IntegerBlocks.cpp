#include "simulator/IntegerBlocks.h"

#include "simulator/BehaviourRegistry.h"
#include "simulator/BlockContext.h"
#include "simulator/CompiledPins.h"
#include "simulator/DataInputBlocks.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <type_traits>

namespace tarvik::IntegerBlocks {

namespace {

using std::int16_t;
using std::int32_t;
using std::uint32_t;

/// A value as a word of the family's width: the int16 or int32 read.
template <typename T> T asWord(const SimValue& value) {
    if constexpr (std::is_same_v<T, int16_t>) {
        return value.intValue();
    } else {
        return value.longValue();
    }
}

/// An input as a word of the family's width.
template <typename T> struct Word {
    using Value = T;
    template <typename Pin> static T of(const Pin& pin) { return asWord<T>(pin.state.value); }
};

template <typename T> T readWord(const BlockContext& context, int slot) {
    if constexpr (std::is_same_v<T, int16_t>) {
        return context.readInt16(slot);
    } else {
        return context.readInt32(slot);
    }
}

// Two's-complement wrapping, done in the unsigned type so that no signed overflow happens.
template <typename T> using Unsigned = std::make_unsigned_t<T>;

template <typename T> T add(T a, T b) {
    return static_cast<T>(static_cast<Unsigned<T>>(static_cast<Unsigned<T>>(a) + b));
}
template <typename T> T subtract(T a, T b) {
    return static_cast<T>(static_cast<Unsigned<T>>(static_cast<Unsigned<T>>(a) - b));
}
template <typename T> T bitAnd(T a, T b) {
    return static_cast<T>(a & b);
}
template <typename T> T bitOr(T a, T b) {
    return static_cast<T>(a | b);
}
template <typename T> T bitXor(T a, T b) {
    return static_cast<T>(a ^ b);
}

template <typename T> T complement(T a) {
    return static_cast<T>(~a);
}
template <typename T> T negate(T a) {
    return subtract<T>(0, a);
}
template <typename T> T increment(T a) {
    return add<T>(a, 1);
}
template <typename T> T absolute(T a) {
    return a < 0 ? negate(a) : a;
}

/// Two 16-bit factors give their full 32-bit product.
struct Multiply {
    static constexpr PinDataType inputType = PinDataType::integer;
    static constexpr PinDataType outputType = PinDataType::longInt;

    template <typename Pins> static void run(Pins& pins) {
        if (pins.dataInputCount() < 2) {
            return;
        }
        const auto a = pins.dataInput(0);
        const auto b = pins.dataInput(1);
        if (const std::uint8_t error = a.state.error != 0 ? a.state.error : b.state.error) {
            pins.fail(0, error);
            return;
        }
        const int32_t product = int32_t{a.state.value.intValue()} * b.state.value.intValue();
        pins.setOutput(0, SimValue(product));
    }
};

enum DivPin { dividend, divisor };

/// A 32-bit dividend by a 16-bit divisor, quotient truncated toward zero.
void divide(BlockContext& context) {
    const std::uint8_t error = context.firstError({dividend, divisor});
    const int16_t b = context.readInt16(divisor);
    if (error != 0 || b == 0) {
        context.fail(0, error != 0 ? error : 3);
        context.fail(1, error != 0 ? error : 3);
        return;
    }
    const int32_t a = context.readInt32(dividend);
    // The one quotient that does not fit wraps back to the dividend.
    const int32_t q = b == -1 ? negate(a) : a / b;
    const int32_t r = b == -1 ? 0 : a % b;
    context.setOutput(0, SimValue(q));
    context.setOutput(1, SimValue(r));
}

enum LimiterPin { limited, upper, lower };

/// Clamps a 32-bit X between bounds of the family's width; the lower bound is tested first.
template <typename T> void limiter(BlockContext& context) {
    if (const std::uint8_t error = context.firstError({limited, upper, lower})) {
        context.fail(0, error);
        return;
    }
    const int32_t x = context.readInt32(limited);
    const int32_t max = readWord<T>(context, upper);
    const int32_t min = readWord<T>(context, lower);
    const int32_t result = x < min ? min : x > max ? max : x;
    context.setOutput(0, SimValue(static_cast<T>(result)));
}

/// Output i is bit i of X; outputs past bit 15 repeat the sign.
void unpackBits(BlockContext& context) {
    const auto x = context.pin(0);
    if (!x) {
        return;
    }
    if (x->state.error != 0) {
        for (int i = 0; i < context.outputCount(); ++i) {
            context.fail(i, x->state.error);
        }
        return;
    }
    const int16_t a = x->state.value.intValue();
    for (int i = 0; i < context.outputCount(); ++i) {
        context.setOutput(i, SimValue(((a >> (i < 16 ? i : 15)) & 1) != 0));
    }
}

/// Data input j, through its mark, sets bit j; inputs past bit 15 are ignored.
struct PackBits {
    template <typename Pins> static void run(Pins& pins) {
        uint32_t bits = 0;
        for (int k = 0, count = pins.dataInputCount(); k < count; ++k) {
            const auto input = pins.dataInput(k);
            if (input.state.error != 0) {
                pins.fail(0, input.state.error);
                return;
            }
            if (k < 16 && input.markedTruth()) {
                bits |= uint32_t{1} << k;
            }
        }
        pins.setOutput(0, SimValue(static_cast<int16_t>(bits)));
    }
};

/// A shift count or bit position: the low 5 bits of B.
int shiftCount(const BlockContext& context, int slot) {
    return static_cast<int>(static_cast<uint32_t>(context.readInt32(slot)) & 31u);
}

enum ShiftPin { shifted, count };

uint32_t shiftLeft(uint32_t x, int n) {
    return x << n;
}
uint32_t shiftRightArithmetic(uint32_t x, int n) {
    return static_cast<uint32_t>(static_cast<int32_t>(x) >> n);
}

template <uint32_t (*shift)(uint32_t, int)> void shifter(BlockContext& context) {
    if (const std::uint8_t error = context.firstError({shifted, count})) {
        context.fail(0, error);
        return;
    }
    const auto x = static_cast<uint32_t>(context.readInt32(shifted));
    context.setOutput(0, SimValue(static_cast<int32_t>(shift(x, shiftCount(context, count)))));
}

/// The low Len bits; the width wraps modulo 32, so Len 33 selects one bit again.
uint32_t fieldMask(int16_t len) {
    if (len <= 0) {
        return 0;
    }
    return (uint32_t{2} << ((len - 1) & 31)) - 1;
}

enum FieldPin { word, inserted, position, width };

uint32_t extract(uint32_t x, uint32_t, int n, uint32_t mask) {
    return (x >> n) & mask;
}
uint32_t insert(uint32_t x, uint32_t v, int n, uint32_t mask) {
    return x ^ ((mask << n) & ((v << n) ^ x));
}

template <uint32_t (*field)(uint32_t, uint32_t, int, uint32_t)>
void bitField(BlockContext& context) {
    if (const std::uint8_t error = context.firstError({word, inserted, position, width})) {
        context.fail(0, error);
        return;
    }
    const uint32_t mask = fieldMask(context.readInt16(width));
    const auto x = static_cast<uint32_t>(context.readInt32(word));
    const auto v = static_cast<uint32_t>(context.readInt32(inserted));
    context.setOutput(
        0, SimValue(static_cast<int32_t>(field(x, v, shiftCount(context, position), mask))));
}

/// The blocks whose names and folds differ only by width.
/// The names in the order add, subtract, and, or, xor, not, negate, increment, absolute.
using WidthNames = std::array<std::string_view, 9>;

template <typename T> void registerWidth(BehaviourRegistry& registry, const WidthNames& names) {
    addCompilable<FoldInputs<Word<T>, add<T>>>(registry, {names[0]});
    addCompilable<FoldInputs<Word<T>, subtract<T>>>(registry, {names[1]});
    addCompilable<FoldInputs<Word<T>, bitAnd<T>, -1>>(registry, {names[2]});
    addCompilable<FoldInputs<Word<T>, bitOr<T>>>(registry, {names[3]});
    addCompilable<FoldInputs<Word<T>, bitXor<T>>>(registry, {names[4]});
    addCompilable<MapFirstInput<Word<T>, complement<T>>>(registry, {names[5]});
    addCompilable<MapFirstInput<Word<T>, negate<T>>>(registry, {names[6]});
    addCompilable<MapFirstInput<Word<T>, increment<T>>>(registry, {names[7]});
    addCompilable<MapFirstInput<Word<T>, absolute<T>>>(registry, {names[8]});
}

} // namespace

void registerBehaviours(BehaviourRegistry& registry) {
    registerWidth<int16_t>(registry,
                           {"IAdd", "ISub", "IAnd", "IOr", "IXor", "INot", "INeg", "IInc", "IAbs"});
    addCompilable<Multiply>(registry, {"IMul"});
    registry.add({"Div"}, divide, {"A", "B"});
    registry.add({"ILimiter"}, limiter<int16_t>, {"X", "Max", "Min"});
    registry.add({"LLimiter"}, limiter<int32_t>, {"X", "Max", "Min"});
    registry.add({"Int2Bits"}, unpackBits, {"X"});
    addCompilable<PackBits>(registry, {"Bits2Int"});

    registerWidth<int32_t>(registry,
                           {"LAdd", "LSub", "LAnd", "LOr", "LXor", "LNot", "LNeg", "LInc", "LAbs"});
    registry.add({"Shl"}, shifter<shiftLeft>, {"X", "B"});
    registry.add({"Sar"}, shifter<shiftRightArithmetic>, {"X", "B"});
    registry.add({"Ext"}, bitField<extract>, {"X", "V", "B", "Len"});
    registry.add({"Ins"}, bitField<insert>, {"X", "V", "B", "Len"});
}

} // namespace tarvik::IntegerBlocks

/*
 * Works out the named outputs of a flat block and their data types, and follows wires to find the
 * type that arrives at an input. outputs() asks the compile context for a stored list and lets
 * build() make one when there is none. outputTypeOf() and sourceType() call each other to look
 * through Yes and Copy blocks, with a depth limit that ends wiring loops. Wherever a type cannot
 * be determined, the answer is integer.
 */
#include "compiler/BlockOutputs.h"

#include "compiler/BlockAttributes.h"

#include <algorithm>

namespace tarvik {

namespace {

PinDataType concrete(PinDataType type) {
    return type == PinDataType::any ? PinDataType::integer : type;
}

// Also guards build(), which reads def->code without further tests once this has answered true.
bool hasLayoutOutput(const BlockDef* def) {
    return def && def->code &&
           std::any_of(def->code->pins.begin(), def->code->pins.end(),
                       [](const CodeLayout::Pin& p) { return p.io == "out"; });
}

} // namespace

PinDataType layoutType(std::string_view dt) {
    if (dt == "Bool") {
        return PinDataType::boolean;
    }
    if (dt == "Long") {
        return PinDataType::longInt;
    }
    if (dt == "Float") {
        return PinDataType::floating;
    }
    return PinDataType::integer;
}

// The flag passed to the context must be the same in both calls, since it tells whether the list
// may be shared by flat blocks made from one element.
const std::vector<BlockOutputs::Output>& BlockOutputs::outputs(const FlatModule& module) {
    // Only a Copy block's outputs take their types from what feeds it; every other block's
    // follow from its element alone.
    const bool sameForElement = module.type() != "Copy";
    if (const std::vector<Output>* known = m_context.knownOutputs(module, sameForElement)) {
        return *known;
    }
    return m_context.keepOutputs(module, build(module), sameForElement);
}

std::vector<BlockOutputs::Output> BlockOutputs::build(const FlatModule& module) {
    const std::string_view type = module.type();
    const auto n = static_cast<std::int64_t>(module.pinCount(PinKind::output));
    std::vector<Output> list;
    // A Yes block has no outputs of its own; outputTypeOf() looks through it to its source
    // instead.
    if (type == "Yes") {
        return list;
    }
    list.reserve(static_cast<std::size_t>(n));
    if (type == "Copy") {
        for (std::int64_t j = 0; j < n; ++j) {
            // Output j copies input pin j + 1, so "v0" takes the type of whatever feeds pin 1; pin
            // 0 is passed over.
            list.push_back({visibleOutputName(j), sourceType(module, static_cast<int>(j) + 1, 0)});
        }
        return list;
    }
    if (type == "Mean") {
        const int m = BlockAttributes::bufferLength(module.module());
        // The buffer words come before the visible output: a length of 3 gives "h:b0", "h:b1",
        // "h:b2", "v0".
        for (int i = 0; i < m; ++i) {
            list.push_back({"h:b" + std::to_string(i), PinDataType::integer});
        }
        list.push_back({visibleOutputName(0), PinDataType::integer});
        return list;
    }
    if (type == "DateTime") {
        list.push_back({visibleOutputName(0), PinDataType::longInt});
        for (int k = 1; k <= 4; ++k) {
            list.push_back({visibleOutputName(k), PinDataType::integer});
        }
        // The optional output comes last, so showing or hiding it does not renumber "v0" to "v4".
        if (module.module().optionFlag("SOD_VISIBLE")) {
            list.push_back({visibleOutputName(5), PinDataType::longInt});
        }
        return list;
    }
    if (type == "Logger" || type == "IQRF") {
        list.push_back({visibleOutputName(0), PinDataType::integer});
        return list;
    }
    if (auto count = BlockAttributes::demuxOutputCount(module.module(), type)) {
        // A negative count makes no outputs; a huge one is capped like every 16-bit count.
        const std::int64_t c = std::clamp<std::int64_t>(*count, 0, 0xFFFF);
        const PinDataType t = type == "LDemux"   ? PinDataType::longInt
                              : type == "FDemux" ? PinDataType::floating
                                                 : PinDataType::integer;
        for (std::int64_t k = 0; k < c; ++k) {
            list.push_back({visibleOutputName(k), t});
        }
        return list;
    }
    // Visible pins are numbered from the layout alone here, without regard to the block's pin
    // count `n`, unlike in the general layout case below.
    if (type.starts_with("IIC_") && module.def && module.def->code) {
        std::int64_t k = 0;
        for (const CodeLayout::Pin& pin : module.def->code->pins) {
            if (pin.io != "out") {
                continue;
            }
            if (pin.hidden.value_or(false)) {
                list.push_back({"h:" + pin.name, layoutType(pin.dt)});
            } else {
                // Only visible pins advance the number, so a hidden pin between two visible ones
                // leaves no gap.
                list.push_back({visibleOutputName(k++), layoutType(pin.dt)});
            }
        }
        return list;
    }
    if (hasLayoutOutput(module.def)) {
        std::int64_t j = 0;
        for (const CodeLayout::Pin& pin : module.def->code->pins) {
            if (pin.io != "out") {
                continue;
            }
            if (pin.hidden.value_or(false)) {
                // Hidden words are listed even when the visible outputs have reached `n`; surplus
                // visible pins of the layout are dropped.
                list.push_back({"h:" + pin.name, layoutType(pin.dt)});
            } else if (j < n) {
                list.push_back({visibleOutputName(j++), layoutType(pin.dt)});
            }
        }
        // Outputs beyond the layout repeat the type of the last entry: one Float pin in the layout
        // and n = 3 give three floating outputs, "v0" to "v2".
        for (; j < n; ++j) {
            list.push_back(
                {visibleOutputName(j), list.empty() ? PinDataType::integer : list.back().type});
        }
        return list;
    }
    for (const ResolvedPin& pin : m_context.resolvedPins(module.module()).outputs) {
        // An output still typed as any becomes integer, because each listed output needs a
        // concrete type.
        list.push_back({visibleOutputName(pin.index), concrete(pin.type)});
    }
    return list;
}

PinDataType BlockOutputs::outputType(const ModuleKey& key, std::string_view out, int depth) {
    // A key without a module is handled by outputTypeOf(), which accepts a null pointer.
    return outputTypeOf(m_context.flatModule(key), out, depth);
}

PinDataType BlockOutputs::outputTypeOf(const FlatModule* module, std::string_view out, int depth) {
    if (depth >= maxDepth || !module) {
        return PinDataType::integer;
    }
    if (module->type() == "Yes") {
        const std::optional<std::int64_t> p = visibleOutputNumber(out);
        // Here the output number is the input pin itself, without the + 1 of Copy: "v2" follows
        // input pin 2.
        return p ? sourceType(*module, static_cast<int>(*p), depth + 1) : PinDataType::integer;
    }
    if (module->type() == "Copy") {
        // Only the one output is followed, one level deeper, so that loops of Copy blocks
        // end at the depth limit like loops of Yes blocks.
        const std::optional<std::int64_t> j = visibleOutputNumber(out);
        const auto n = static_cast<std::int64_t>(module->pinCount(PinKind::output));
        if (!j || *j < 0 || *j >= n) {
            return PinDataType::integer;
        }
        return sourceType(*module, static_cast<int>(*j) + 1, depth + 1);
    }
    // Reached only by types other than Yes and Copy. Building their lists follows no wires, so
    // this call cannot start another round of recursion.
    for (const Output& output : outputs(*module)) {
        if (output.name == out) {
            return output.type;
        }
    }
    return PinDataType::integer;
}

PinDataType BlockOutputs::sourceType(const FlatModule& module, int pin, int depth) {
    const std::optional<Resolved> source = module.resolve(pin, false);
    // Only a wire leads to another block; an unconnected input or another kind of source counts as
    // integer.
    if (!source || !source->isWire()) {
        return PinDataType::integer;
    }
    return outputTypeOf(m_context.addressedModule(source->wire), source->wire.out, depth);
}

} // namespace tarvik

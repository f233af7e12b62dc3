/*
 * Gathers what the sentences about one block need: its definition, pins and thread, read once in
 * the constructor. The text helpers then build on one another: find() locates a pin by label,
 * fixedValue() and src() query the project facts about it, and val() and per() choose their
 * wording by whether a fixed value exists. The facts are held by reference and must outlive the
 * context.
 */
#include "checking/ExplainContext.h"

#include "catalog/BlockCatalog.h"
#include "catalog/BoardPinout.h"
#include "simulator/NumberText.h"

#include <algorithm>
#include <cmath>

namespace tarvik {

namespace {

// Filters a copy, so `pins.inputs` keeps En and src("En") still works.
std::vector<ResolvedPin> withoutEnable(const std::vector<ResolvedPin>& inputs) {
    std::vector<ResolvedPin> data;
    std::copy_if(inputs.begin(), inputs.end(), std::back_inserter(data),
                 [](const ResolvedPin& pin) { return pin.label != "En"; });
    return data;
}

} // namespace

// Members are initialised in the order of their declaration, and later ones use earlier ones:
// `type` needs `definition`, `data` needs `pins`. `this->block` is essential, as the parameter of
// the same name has been moved from.
ExplainContext::ExplainContext(const ProjectFacts& facts, QvnModule block)
    : facts(facts), block(std::move(block)), name(this->block.name()),
      definition(facts.definition(this->block)),
      type(definition != nullptr ? definition->type : "?"), pins(facts.resolvedPins(this->block)),
      data(withoutEnable(pins.inputs)), thread(facts.thread(this->block)) {}

std::string ExplainContext::channelText(const ResolvedPin& pin) const {
    return facts.board().channelDescription(type, pin.label);
}

std::optional<std::size_t> ExplainContext::pinIndex(std::string_view label,
                                                    const std::vector<ResolvedPin>& pins) {
    const auto found = std::find_if(pins.begin(), pins.end(),
                                    [&](const ResolvedPin& pin) { return pin.label == label; });
    if (found == pins.end()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(found - pins.begin());
}

// An input hides a parameter of the same label. The pointer refers into `pins` of this context and
// is valid as long as the context is.
ExplainContext::Found ExplainContext::find(std::string_view label) const {
    if (const auto input = pinIndex(label, pins.inputs)) {
        return {&pins.inputs[*input], false};
    }
    if (const auto param = pinIndex(label, pins.params)) {
        return {&pins.params[*param], true};
    }
    return {};
}

std::optional<double> ExplainContext::fixedValue(const Found& found) const {
    if (found.pin == nullptr) {
        return std::nullopt;
    }
    return facts.constantValue(block, found.pin->index, found.isParam);
}

std::string ExplainContext::src(std::string_view label) const {
    const Found found = find(label);
    if (found.pin == nullptr) {
        return "?";
    }
    return facts.sourceText(block, found.pin->index, found.isParam);
}

std::string ExplainContext::val(std::string_view label) const {
    if (const auto value = fixedValue(find(label))) {
        return integerText(*value);
    }
    return src(label);
}

std::string ExplainContext::per(std::string_view label) const {
    const std::optional<double> value = fixedValue(find(label));
    if (!value) {
        return "";
    }
    // The thread's interval is in milliseconds per cycle: 150 cycles at 10 ms make 1500, written
    // as "1.5 s", while 50 cycles stay "500 ms".
    const double milliseconds = *value * thread.interval;
    const std::string note =
        thread.name == "Idle" ? " v simulaci; na Braxu běží Idle mnohem rychleji" : "";
    if (milliseconds >= 1000) {
        return " (≈ " + NumberText::fixed(milliseconds / 1000, 1) + " s" + note + ")";
    }
    return " (≈ " + NumberText::fixed(milliseconds, 0) + " ms" + note + ")";
}

std::string ExplainContext::list(const std::vector<ResolvedPin>& pins) const {
    // Looks the pins up as inputs, so parameter pins must not be passed in.
    const bool noneWired = std::none_of(pins.begin(), pins.end(), [&](const ResolvedPin& pin) {
        return facts.source(block, pin.index, false).has_value();
    });
    // One or two unwired pins are still listed, and an empty vector gives an empty text.
    if (pins.size() > 2 && noneWired) {
        return "(nic není připojeno – všechny vstupy mají pevnou hodnotu)";
    }
    std::string text;
    for (std::size_t i = 0; i < pins.size(); ++i) {
        text += (i == 0 ? "" : ", ") + facts.sourceText(block, pins[i].index, false);
    }
    return text;
}

std::optional<std::int64_t> ExplainContext::integerValue(double value) {
    // 2^63 is exact as a double; a plain cast of anything at or beyond it is undefined.
    constexpr double limit = 9223372036854775808.0;
    // NaN fails both comparisons, hence the separate finite test. The lower bound is allowed, as
    // -2^63 itself fits. The cast cuts towards zero: -2.9 becomes -2.
    if (!std::isfinite(value) || value >= limit || value < -limit) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(value);
}

std::string ExplainContext::integerText(double value) {
    if (const auto integer = integerValue(value)) {
        return std::to_string(*integer);
    }
    return NumberText::general(value);
}

} // namespace tarvik

/*
 * Decides what a thread's run executes, in two separate ways. For interpreted blocks, apply()
 * keeps a stack of open regions and, in step with it, a mask with one skip bit per region, the
 * innermost in bit 0. For decoded modules, jump() works out the next position from the module's
 * inputs and leaves the regions alone. startRun() must come before each run, while selectors and
 * known Cases carry over.
 */
#include "simulator/FlowControl.h"

#include "project/XmlNode.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace tarvik {

namespace {

/// True without inputs, else the truth of the first input exclusive-or its mark; its error
/// code does not matter.
bool condition(const SimModule& module, const PlcMemory* memory) {
    if (module.inputs.empty()) {
        return true;
    }
    const SimInput& input = module.inputs.front();
    return input.value(memory).value.isTrue(input.inverted);
}

std::string_view trimBlanks(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Blanks around the number are dropped first, so "3 .. 5" reads like "3..5".
std::optional<std::int64_t> caseNumber(std::string_view text) {
    return parseDecimal(trimBlanks(text));
}

/// One part of a Case list, "7" or "3..5": whether it holds the value.
bool partMatches(std::string_view part, std::int64_t value) {
    // Without dots this is npos, and the whole part becomes the lower bound.
    const std::size_t dots = part.find("..");
    const auto lo = caseNumber(part.substr(0, dots));
    if (!lo) {
        return false;
    }
    std::int64_t hi = *lo;
    if (dots != std::string_view::npos) {
        std::string_view rest = part.substr(dots + 2);
        // Only the first two pieces count: "1..4..9" is 1..4.
        hi = caseNumber(rest.substr(0, rest.find(".."))).value_or(*lo);
    }
    // An unreadable upper bound has fallen back to the lower one, and a reversed range such as
    // "5..3" holds just 5.
    return *lo <= value && value <= std::max(*lo, hi);
}

} // namespace

void FlowControl::startRun() {
    // Mask and stack are cleared together; a bit left by an unclosed region would skip modules in
    // the next run.
    m_skipMask = 0;
    m_regions.clear();
}

void FlowControl::setInnermostSkipped(bool skipped) {
    // Only bit 0 changes, so a matching Case inside a skipped If stays skipped.
    m_skipMask = (m_skipMask & ~std::uint64_t{1}) | (skipped ? 1 : 0);
}

void FlowControl::apply(const SimModule& module, const PlcMemory* memory) {
    // Points into the vector, so it is stale after a push; only the branches that do not push use
    // it.
    const Region* top = m_regions.empty() ? nullptr : &m_regions.back();
    switch (module.flow) {
    case FlowKind::ifBlock:
    case FlowKind::switchBlock: {
        const bool enabled = condition(module, memory);
        const bool isSwitch = module.flow == FlowKind::switchBlock;
        m_regions.push_back({module.id, isSwitch});
        // An enabled block inside a skipped one turns mask 1 into binary 10, still not zero, so
        // its body is skipped too.
        m_skipMask = (m_skipMask << 1) | (enabled ? 0 : 1);
        if (!isSwitch) {
            return;
        }
        std::optional<int>& selector = switchValue(module.id);
        // Selectors outlive a run, so the old one must go before a disabled Switch or a faulty
        // input can leave it in use.
        selector.reset();
        if (!enabled) {
            return;
        }
        // The input labelled "Sw" wins; otherwise the second one serves, as the first is the
        // enable.
        const auto sw = std::find_if(module.inputs.begin(), module.inputs.end(),
                                     [](const SimInput& input) { return input.label == "Sw"; });
        const SimInput* input = sw != module.inputs.end()   ? &*sw
                                : module.inputs.size() >= 2 ? &module.inputs[1]
                                                            : nullptr;
        if (input != nullptr) {
            const PinState state = input->value(memory);
            if (state.error == 0) {
                selector = state.value.intValue();
            }
        }
        return;
    }
    case FlowKind::elseBlock:
        if (top != nullptr && !top->isSwitch) {
            // Flips the innermost bit only, so a second Else would switch back to the If's own
            // branch.
            m_skipMask ^= 1;
        }
        return;
    case FlowKind::endIf:
    case FlowKind::endSwitch:
        // An end that does not close the innermost region's kind is ignored.
        if (top != nullptr && top->isSwitch == (module.flow == FlowKind::endSwitch)) {
            m_regions.pop_back();
            // Dropping bit 0 brings the enclosing region's bit back to the innermost place.
            m_skipMask >>= 1;
        }
        return;
    case FlowKind::caseBlock:
        if (top != nullptr && top->isSwitch) {
            // Default consults this list, so a Case placed after it counts only once it has been
            // met in an earlier run. The pointers are kept across runs, so the modules must stay
            // where they are.
            std::vector<const SimModule*>& cases = m_switchCases[top->id];
            if (std::find(cases.begin(), cases.end(), &module) == cases.end()) {
                cases.push_back(&module);
            }
            const std::optional<int>& selector = switchValue(top->id);
            // Each Case is judged alone: selector 4 runs both "1,4" and "3..5". Without a selector
            // none runs.
            setInnermostSkipped(!(selector && caseMatches(module, *selector)));
        }
        return;
    case FlowKind::defaultBlock:
        if (top != nullptr && top->isSwitch) {
            const std::optional<int>& selector = switchValue(top->id);
            // Default needs a selector too, so a disabled Switch or one with a faulty selector
            // runs neither Cases nor Default.
            bool run = selector.has_value();
            if (run) {
                for (const SimModule* known : m_switchCases[top->id]) {
                    run = run && !caseMatches(*known, *selector);
                }
            }
            setInnermostSkipped(!run);
        }
        return;
    case FlowKind::none:
        return;
    }
}

std::size_t FlowControl::jump(const SimModule& module, std::size_t position,
                              const PlcMemory* memory) const {
    const SimJump& jump = *module.jump;
    switch (jump.kind) {
    case SimJump::Kind::ifFalse:
        // Without inputs there is no condition to fail, and the run goes on to the next module.
        return !module.inputs.empty() && !condition(module, memory) ? jump.target : position + 1;
    case SimJump::Kind::always:
        return jump.target;
    case SimJump::Kind::table:
        break;
    }
    // A disabled table, or one without a selector input, leaves for the end and bypasses the
    // default target.
    if ((!module.inputs.empty() && !condition(module, memory)) || module.inputs.size() < 2) {
        return jump.end;
    }
    const int selector = module.inputs[1].value(memory).value.intValue();
    // Both bounds are inclusive, and the first matching range wins if ranges overlap.
    for (const SimJump::Range& range : jump.ranges) {
        if (range.lo <= selector && selector <= range.hi) {
            return range.target;
        }
    }
    return jump.defaultTarget.value_or(jump.end);
}

bool FlowControl::caseMatches(const SimModule& caseModule, int value) {
    if (!caseModule.node) {
        return false;
    }
    const XmlNodePtr child = caseModule.node->child("VALUE");
    const std::string list =
        child && child->text ? *child->text : caseModule.node->attribute("VALUE").value_or("");
    // The parts are views into the local copy, which has to live as long as the loop.
    std::string_view rest = list;
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        // A part that is not a number matches nothing and does not end the search: "x,4" still
        // holds 4.
        if (partMatches(rest.substr(0, comma), value)) {
            return true;
        }
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    return false;
}

} // namespace tarvik

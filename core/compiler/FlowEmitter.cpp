/*
 * Turns If, Else and EndIf blocks and Switch, Case, Default and EndSwitch blocks into 16-bit jump
 * code at the end of a byte vector. Jumps go forward, so an offset word is written as a
 * placeholder, its byte position is remembered under the block's key, and patch fills it in once
 * the target is reached. A stack of open blocks pairs each closing block with its opener.
 * collectCases has to run before emit, because a Switch writes its whole case table before the
 * bodies follow; emit then takes the blocks in program order. Calling finish last reports what
 * stayed open or was never reached.
 */
#include "compiler/FlowEmitter.h"

#include "compiler/BlockAttributes.h"
#include "compiler/OperandEncoder.h"
#include "project/XmlNode.h"

#include <algorithm>
#include <cmath>

namespace tarvik {

namespace {

// Header flags. An If sets bit14 to jump on a zero condition; a Switch sets it when its input 0 is
// inverted.
constexpr std::uint16_t bit14 = 0x4000;
constexpr std::uint16_t bit15 = 0x8000;
/// Offset words are written before their target is known.
constexpr std::uint16_t unpatched = 0x0000;
/// An If offset that keeps this value continues right after it.
constexpr std::uint16_t fallThrough = 0x0001;

/// Single values of a case table carry their number in 15 bits.
constexpr int singleMin = -16384;
// The range is that of a 15-bit two's complement number, since the top bit of the word marks the
// entry as a single value.
constexpr int singleMax = 16383;

/// The values of input `i` of the block's own element, read when it was flattened; nullptr
/// when it has no such input.
const PinValue* inputValues(const FlatModule& module, std::size_t i) {
    // pinValues lists the parameter pins after the input pins, so without this bound a missing
    // input would read a parameter's value.
    return i < module.pinCount(PinKind::input) ? &module.pinValues()[i] : nullptr;
}

bool inverted(const PinValue* pin) {
    return pin && pin->inverted;
}

/// One value or range of one Case in a Switch's table.
struct CaseEntry {
    // A count of 1 is a single value; a larger count is a range that begins at start.
    const FlatModule* caseModule = nullptr;
    int start = 0;
    int count = 0;
};

// Keeps the low 16 bits, so negative numbers come out in two's complement: -1 becomes 0xFFFF.
std::uint16_t word(int value) {
    return static_cast<std::uint16_t>(value & 0xFFFF);
}

} // namespace

// Assigns each Case and Default to the Switch directly around it. The tables keep pointers to the
// blocks, so the blocks must stay in place until finish has run.
void FlowEmitter::collectCases(std::span<const FlatModule* const> modules) {
    // A Case or Default directly inside an If belongs to no Switch: the empty key stands for
    // that If.
    std::vector<ModuleKey> open;
    for (const FlatModule* module : modules) {
        const std::string_view type = module->type();
        if (type == "Switch") {
            open.push_back(module->key());
        } else if (type == "If") {
            open.emplace_back();
        } else if (type == "EndIf" || type == "EndSwitch") {
            // A closing block with nothing open is ignored here; emit warns about it later.
            if (!open.empty()) {
                open.pop_back();
            }
        } else if ((type == "Case" || type == "Default") && !open.empty() && !open.back().empty()) {
            if (type == "Case") {
                m_cases[open.back()].push_back(module);
            } else {
                // The first Default of a Switch is kept; try_emplace ignores later ones.
                m_defaults.try_emplace(open.back(), module);
            }
        }
    }
}

void FlowEmitter::emit(const FlatModule& module, CompileContext& context,
                       std::vector<std::uint8_t>& code) {
    const std::string_view type = module.type();
    if (type == "If") {
        emitIf(module, context, code);
    } else if (type == "Else") {
        emitElse(module, context, code);
    } else if (type == "EndIf") {
        emitEndIf(module, context, code);
    } else if (type == "Switch") {
        emitSwitch(module, context, code);
    } else if (type == "Case" || type == "Default") {
        emitCase(module, context, code);
    } else if (type == "EndSwitch") {
        emitEndSwitch(module, context, code);
    }
}

// Expects every block to have gone through emit. Blocks left on the stack are reported from the
// outermost inwards.
void FlowEmitter::finish(CompileContext& context, std::vector<std::uint8_t>&) {
    for (const Open& open : m_stack) {
        const char* text = open.kind == Kind::ifBlock     ? ": If bez EndIf"
                           : open.kind == Kind::elseBlock ? ": Else bez EndIf"
                                                          : ": Switch bez EndSwitch";
        context.errors.push_back(open.label + text);
    }
    // A Switch that was closed can still have table entries without a target when its Case
    // or Default ended up under another flow block.
    for (const auto& [key, cases] : m_cases) {
        // A Switch without a recorded header end wrote no table, so none of its entries can lack a
        // target.
        if (!m_headerEnd.contains(key)) {
            continue;
        }
        for (const FlatModule* caseModule : cases) {
            if (!m_reached.contains(caseModule->key())) {
                context.errors.push_back(caseModule->label() + ": Case leží mimo svůj Switch");
            }
        }
        auto found = m_defaults.find(key);
        if (found != m_defaults.end() && !m_reached.contains(found->second->key())) {
            context.errors.push_back(found->second->label() + ": Default leží mimo svůj Switch");
        }
    }
    m_stack.clear();
}

// Words are stored low byte first: 0x4002 becomes 02 40.
void FlowEmitter::append(std::vector<std::uint8_t>& code, std::span<const std::uint16_t> words) {
    for (const std::uint16_t w : words) {
        code.push_back(static_cast<std::uint8_t>(w & 0xFF));
        code.push_back(static_cast<std::uint8_t>(w >> 8));
    }
}

// An offset counts words from the offset word itself: position 10 and target 20 store 5, and a
// target right behind the word stores 1, the same as fallThrough. Position -1 means that the block
// has no offset word, and nothing is written. Position 0 is never valid either, because a header
// comes before each offset.
void FlowEmitter::patch(std::vector<std::uint8_t>& code, std::int64_t pos, std::int64_t target) {
    if (pos <= 0 || pos + 1 >= static_cast<std::int64_t>(code.size())) {
        return;
    }
    const auto offset = static_cast<std::uint16_t>((target - pos) / 2);
    code[static_cast<std::size_t>(pos)] = static_cast<std::uint8_t>(offset & 0xFF);
    code[static_cast<std::size_t>(pos) + 1] = static_cast<std::uint8_t>(offset >> 8);
}

std::int64_t FlowEmitter::offsetPos(const ModuleKey& key) const {
    auto found = m_offsetPos.find(key);
    return found == m_offsetPos.end() ? -1 : found->second;
}

// Writes the header, the condition operand if there is one, and the offset to take when the body
// is skipped. A constant 1 that is not inverted writes no code at all.
void FlowEmitter::emitIf(const FlatModule& module, CompileContext& context,
                         std::vector<std::uint8_t>& code) {
    const ModuleKey key = module.key();
    // Pushed before any return below, so that the matching Else or EndIf finds its If even when no
    // code was written.
    m_stack.push_back({Kind::ifBlock, key, module.label()});
    m_offsetPos[key] = -1;
    const PinValue* own = inputValues(module, 0);
    const bool inv = inverted(own);
    const std::optional<Resolved> source = module.resolve(0, false);
    // Inside a macro an unwired condition takes the value of the macro block's pin.
    const PinValue* element = source && !source->isWire() ? source->constant : own;
    bool jumpWhenZero = !inv;
    // A wire or a constant ID is only known at run time, so the shortcut for fixed numbers below
    // does not apply to it.
    const bool variable = (source && source->isWire()) || (element && element->constantID);
    if (!variable) {
        const bool valued = element && element->value;
        const std::string text = valued ? *element->value : "1";
        // The pin's number was read with its element; a VALUE that is none counts as 1.
        const double value = valued ? element->number.value_or(1.0) : 1.0;
        // 2^63 is the first value that no 64-bit integer holds.
        if (!std::isfinite(value) || std::abs(value) >= 9223372036854775808.0) {
            context.errors.push_back(module.label() + ": podmínka " + text +
                                     " není celé číslo v rozsahu");
            return;
        }
        // The fraction is dropped towards zero: 1.9 counts as 1 and runs the body, while 0.7
        // becomes 0. The range check above has to come first, since converting a larger number
        // would be undefined.
        const auto v = static_cast<std::int64_t>(std::trunc(value));
        if (v == 1 && !inv) {
            // The body always runs: nothing to jump over.
            return;
        }
        jumpWhenZero = v != 1 && !inv;
    }
    std::uint16_t header = ifHeader;
    const std::optional<std::uint16_t> condition =
        OperandEncoder(context).operand(module, 0, false, own, bit15, 1, header);
    if (jumpWhenZero) {
        header |= bit14;
    }
    std::vector<std::uint16_t> words{header};
    if (condition) {
        words.push_back(*condition);
    }
    // Taken before the offset word is added and before the words are appended: with 100 bytes of
    // code, a header and an operand, the offset lies at 104.
    m_offsetPos[key] = static_cast<std::int64_t>(code.size() + 2 * words.size());
    words.push_back(fallThrough);
    append(code, words);
}

void FlowEmitter::emitElse(const FlatModule& module, CompileContext& context,
                           std::vector<std::uint8_t>& code) {
    // The top of the stack must be an If that has had no Else yet, so a second Else only gives a
    // warning.
    if (m_stack.empty() || m_stack.back().kind != Kind::ifBlock) {
        context.warnings.push_back(module.label() + ": Else bez If");
        return;
    }
    // The offset word follows the two-byte jump header. This jump ends the true branch and carries
    // it over the Else body.
    const auto jump = static_cast<std::int64_t>(code.size() + 2);
    const std::uint16_t words[] = {jumpHeader, unpatched};
    append(code, words);
    // A false condition lands right after this jump.
    patch(code, offsetPos(m_stack.back().key), static_cast<std::int64_t>(code.size()));
    const ModuleKey key = module.key();
    m_offsetPos[key] = jump;
    // Replacing the entry makes EndIf patch the Else's jump; the If's own offset already has its
    // target.
    m_stack.back() = {Kind::elseBlock, key, module.label()};
}

void FlowEmitter::emitEndIf(const FlatModule& module, CompileContext& context,
                            std::vector<std::uint8_t>& code) {
    // Closes an If or an Else. When a Switch is innermost, it stays open and no offset is touched.
    if (m_stack.empty() || m_stack.back().kind == Kind::switchBlock) {
        context.warnings.push_back(module.label() + ": EndIf bez If");
        return;
    }
    patch(code, offsetPos(m_stack.back().key), static_cast<std::int64_t>(code.size()));
    m_stack.pop_back();
}

// Builds the case table of a Switch from the values of all its Cases, sorted by start. firstPos is
// the byte position the table's first word will have in the finished code; each offset position is
// derived from it, so it must match where the caller puts the words.
std::vector<std::uint16_t> FlowEmitter::switchTable(const ModuleKey& key, std::size_t firstPos) {
    std::vector<CaseEntry> entries;
    for (const FlatModule* caseModule : m_cases[key]) {
        for (const auto& [start, count] : BlockAttributes::valueRanges(caseModule->module())) {
            entries.push_back({caseModule, start, count});
        }
    }
    // Being stable, the sort keeps Cases with the same start in program order. A repeated value is
    // not the successor of the one before it, so it ends a run and gets an entry of its own.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const CaseEntry& a, const CaseEntry& b) { return a.start < b.start; });
    std::vector<std::uint16_t> words;
    const auto offsetFor = [&](const CaseEntry& entry) {
        // Recorded before the placeholder is added, while the word count is still its index. A
        // Case with several values collects several positions.
        m_caseOffsets[entry.caseModule->key()].push_back(firstPos + 2 * words.size());
        words.push_back(unpatched);
    };
    for (std::size_t i = 0; i < entries.size();) {
        const CaseEntry& entry = entries[i];
        // A range takes three words: count, start and one offset.
        if (entry.count > 1) {
            words.push_back(word(entry.count));
            words.push_back(word(entry.start));
            offsetFor(entry);
            ++i;
            continue;
        }
        std::size_t end = i + 1;
        // Gathers consecutive single values, even from different Cases. The values 3, 4, 5 and 9
        // give one run of 0x4003, 3 and three offsets, then 0x8009 and one offset.
        while (end < entries.size() && entries[end].count == 1 &&
               entries[end].start == entries[end - 1].start + 1) {
            ++end;
        }
        const std::size_t run = end - i;
        // A lone value that does not fit 15 bits is written as a run of length one: 20000 gives
        // 0x4001, 0x4E20 and an offset.
        if (run >= 2 || entry.start < singleMin || entry.start > singleMax) {
            words.push_back(static_cast<std::uint16_t>(0x4000 | run));
            words.push_back(word(entry.start));
            for (std::size_t j = i; j < end; ++j) {
                offsetFor(entries[j]);
            }
        } else {
            // The mask keeps the sign within 15 bits: -2 becomes 0xFFFE.
            words.push_back(static_cast<std::uint16_t>(0x8000 | (entry.start & 0x7FFF)));
            offsetFor(entry);
        }
        i = end;
    }
    return words;
}

// Writes the header, an optional enable operand, the table length, the selector, the case table,
// an optional Default entry and a last offset that leads to the end of the Switch.
void FlowEmitter::emitSwitch(const FlatModule& module, CompileContext& context,
                             std::vector<std::uint8_t>& code) {
    const ModuleKey key = module.key();
    m_stack.push_back({Kind::switchBlock, key, module.label()});
    if (m_cases[key].empty()) {
        // Its table would have no entry and its jumps no target.
        context.errors.push_back(module.label() + ": prázdný Switch – chybí Case");
        return;
    }
    const std::size_t start = code.size();
    // The header is inserted in front only at the end, so index 0 already stands two bytes behind
    // the start.
    const auto position = [start](std::size_t index) { return start + 2 + 2 * index; };
    std::uint16_t header = switchHeader;
    OperandEncoder operands(context);
    std::vector<std::uint16_t> words;
    if (auto enable =
            operands.operand(module, 0, false, inputValues(module, 0), bit15, 1, header)) {
        words.push_back(*enable);
    }
    if (inverted(inputValues(module, 0))) {
        header |= bit14;
    }
    const std::size_t lengthIndex = words.size();
    words.push_back(0);
    // The selector word must always be present, so an input without an operand becomes an
    // immediate zero.
    words.push_back(operands.operand(module, 1, false, inputValues(module, 1), 0, 0, header)
                        .value_or(OperandEncoder::immediateZero));
    const std::vector<std::uint16_t> table = switchTable(key, position(words.size()));
    words.insert(words.end(), table.begin(), table.end());
    if (m_defaults.contains(key)) {
        words.push_back(0x0000);
        m_defaultPos[key] = position(words.size());
        words.push_back(unpatched);
    }
    // The length counts its own word and everything up to the Default entry, but not the final
    // offset, so it is set before that is added. Length, selector and one single-value entry of
    // two words give 4.
    words[lengthIndex] = static_cast<std::uint16_t>(words.size() - lengthIndex);
    m_breaks[key].push_back(position(words.size()));
    words.push_back(unpatched);
    words.insert(words.begin(), header);
    append(code, words);
    // emitCase compares the code size with this to tell whether anything was written since the
    // header.
    m_headerEnd[key] = code.size();
}

void FlowEmitter::emitCase(const FlatModule& module, CompileContext& context,
                           std::vector<std::uint8_t>& code) {
    if (m_stack.empty() || m_stack.back().kind != Kind::switchBlock) {
        context.warnings.push_back(module.label() + ": " + std::string(module.type()) +
                                   " bez Switch");
        return;
    }
    const ModuleKey& key = m_stack.back().key;
    auto end = m_headerEnd.find(key);
    // Directly behind the header no earlier body needs to be jumped out of.
    if (end == m_headerEnd.end() || end->second != code.size()) {
        // The previous case jumps to the end of the Switch.
        m_breaks[key].push_back(code.size() + 2);
        const std::uint16_t words[] = {jumpHeader, unpatched};
        append(code, words);
    }
    // Measured after the jump, so that a matching value enters the body and not the jump that ends
    // the previous one.
    const auto here = static_cast<std::int64_t>(code.size());
    if (module.type() == "Case") {
        const ModuleKey caseKey = module.key();
        // One offset for each value or range of this Case, all leading to the same body.
        for (const std::size_t pos : m_caseOffsets[caseKey]) {
            patch(code, static_cast<std::int64_t>(pos), here);
        }
        m_reached.insert(caseKey);
    } else {
        auto pos = m_defaultPos.find(key);
        // Without a Default entry in the table the position is -1, which patch ignores.
        patch(code, pos == m_defaultPos.end() ? -1 : static_cast<std::int64_t>(pos->second), here);
        auto owner = m_defaults.find(key);
        if (owner != m_defaults.end()) {
            m_reached.insert(owner->second->key());
        }
    }
}

void FlowEmitter::emitEndSwitch(const FlatModule& module, CompileContext& context,
                                std::vector<std::uint8_t>& code) {
    if (m_stack.empty() || m_stack.back().kind != Kind::switchBlock) {
        context.warnings.push_back(module.label() + ": EndSwitch bez Switch");
        return;
    }
    // Points the header's last offset and the jumps between the bodies here. The last body needs
    // no jump, since it runs straight on to this point.
    for (const std::size_t pos : m_breaks[m_stack.back().key]) {
        patch(code, static_cast<std::int64_t>(pos), static_cast<std::int64_t>(code.size()));
    }
    m_stack.pop_back();
}

} // namespace tarvik

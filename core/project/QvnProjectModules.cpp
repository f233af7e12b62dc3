// Block operations of QvnProject: placing, removing, constant binding and value texts.
#include "project/QvnProject.h"

#include "project/PinElements.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace tarvik {

namespace {

// Strips spaces and tabs only, so a line break stays. The result is a view into the caller's text
// and is empty if that held nothing but blanks.
std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

} // namespace

// One above the highest ID in use, so gaps are not filled: IDs 3 and 7 give 8. A block without a
// readable ID counts as 0, and a project without blocks starts at 1.
std::int64_t QvnProject::nextModuleID() {
    std::int64_t highest = 0;
    for (const XmlNodePtr& block : section("MODULES")->children) {
        if (block->name == "MODULE") {
            highest = std::max(highest, block->intAttribute("ID").value_or(0));
        }
    }
    return highest + 1;
}

// The next multiple of ten above the highest ORDER of all threads: 25 gives 30, 30 gives 40, and
// no ORDER at all gives 10.
std::int64_t QvnProject::nextOrder() {
    std::optional<std::int64_t> highest;
    for (const XmlNodePtr& block : section("MODULES")->children) {
        if (block->name != "MODULE") {
            continue;
        }
        if (auto order = block->intAttribute("ORDER")) {
            highest = std::max(highest.value_or(*order), *order);
        }
    }
    return highest ? (*highest / 10 + 1) * 10 : 10;
}

// Returns base plus the lowest free number from 1 on: with Add1 and Add3 present, the base Add
// gives Add2.
std::string QvnProject::freeBlockName(std::string_view base) {
    // Generators place hundreds of blocks one by one, so the names are not copied: only a name
    // spelt as base + a number written as to_string writes it can take that number, and among
    // n blocks one of the numbers 1 ... n + 1 is always free.
    const XmlList<XmlNodePtr>& children = section("MODULES")->children;
    // Two more than the number of children: index 0 stays unused, and 1 to n + 1 must all be valid
    // for the search below to end inside the vector.
    std::vector<bool> taken(children.size() + 2, false);
    for (const XmlNodePtr& block : children) {
        const std::string* name = block->name == "MODULE" ? block->findAttribute("NAME") : nullptr;
        if (name == nullptr || !name->starts_with(base)) {
            continue;
        }
        const std::string_view digits = std::string_view(*name).substr(base.size());
        // Add01 is a different name from Add1 and so does not take the number 1. The limit of 18
        // digits keeps the value within 64 bits, so from_chars cannot overflow.
        if (digits.empty() || digits.front() == '0' || digits.size() > 18 ||
            !std::all_of(digits.begin(), digits.end(),
                         [](char c) { return c >= '0' && c <= '9'; })) {
            continue;
        }
        std::uint64_t number = 0;
        std::from_chars(digits.data(), digits.data() + digits.size(), number);
        // A larger number can be ignored, as the search never gets that far.
        if (number < taken.size()) {
            taken[number] = true;
        }
    }
    std::size_t n = 1;
    while (taken[n]) {
        ++n;
    }
    return std::string(base) + std::to_string(n);
}

std::int64_t QvnProject::defaultThreadID() const {
    return m_root->intAttribute("THREADINDEX").value_or(1);
}

// The block stays outside the tree until its pins are complete, so its ID, name and order are
// worked out from the blocks already there. Calling this twice without the final append would hand
// out the same ID twice.
QvnModule QvnProject::addModule(const BlockDef& def, std::string_view page, PagePoint at) {
    auto block = XmlNode::make("MODULE", {
                                             {"ID", std::to_string(nextModuleID())},
                                             {"GUID", def.guid},
                                             {"NAME", freeBlockName(def.type)},
                                             {"PAGE", std::string(page)},
                                             {"X", std::to_string(at.x)},
                                             {"Y", std::to_string(at.y)},
                                             {"ORDER", std::to_string(nextOrder())},
                                             {"THREAD_ID", std::to_string(defaultThreadID())},
                                         });
    // Set after the basic attributes, so a definition that names one of those replaces it, and
    // before the pins, because shown() reads the option flags from the block.
    for (const auto& [name, value] : def.attributes) {
        block->setAttribute(value, name);
    }
    // An optional pin is there only while its option is on, as setPinOption keeps it.
    QvnModule placed{block};
    // A pin without an entry in optionalPins() for this block type, name and kind is shown
    // regardless of any flag.
    auto shown = [&](const PinDef& pin) {
        auto optional = optionalPins();
        return std::none_of(optional.begin(), optional.end(), [&](const OptionalPin& entry) {
            return entry.blockType == def.type && entry.pinName == pin.abbr &&
                   entry.kind == pin.kind && !placed.optionFlag(entry.attribute);
        });
    };
    // All three groups are appended, even one that gets no pins.
    for (PinKind kind : {PinKind::input, PinKind::parameter, PinKind::output}) {
        auto group = block->append(XmlNode::make(std::string(pinGroupName(kind))));
        for (const auto& pin : def.pins) {
            if (pin.kind != kind || !shown(pin)) {
                continue;
            }
            // A variable pin is repeated defaultCount times, once if no count is given and not at
            // all for a negative one; any other pin appears exactly once.
            int count = pin.variable ? std::max(0, pin.defaultCount.value_or(1)) : 1;
            for (int i = 0; i < count; ++i) {
                group->append(newDefinitionPin(pin));
            }
        }
    }
    section("MODULES")->append(block);
    return placed;
}

// Also removes the wires that start or end at the block, since they refer to it by ID and would
// otherwise point at nothing.
void QvnProject::removeModule(std::int64_t id) {
    erase_if(section("MODULES")->children,
             [&](const XmlNodePtr& c) { return c->name == "MODULE" && QvnModule{c}.id() == id; });
    auto connections = section("CONNECTIONS");
    for (std::string_view group : {"IN_CONNECTIONS", "PARAM_CONNECTIONS"}) {
        // child() is asked per group because a project may lack either of them; there are then no
        // wires to remove.
        if (auto wires = connections->child(group)) {
            erase_if(wires->children, [&](const XmlNodePtr& w) {
                return w->name == "CONNECTION" && (w->intAttribute("IN_MODULE_ID") == id ||
                                                   w->intAttribute("OUT_MODULE_ID") == id);
            });
        }
    }
}

// Binds the pin to a constant or, without an ID, releases it. An unknown block or an index out of
// range changes nothing, and every side other than parameter is treated as input.
void QvnProject::setPinConstant(std::int64_t moduleID, PinRef::Side side, int index,
                                std::optional<std::int64_t> constantID) {
    auto block = module(moduleID);
    if (!block) {
        return;
    }
    auto pins = side == PinRef::Side::parameter ? block->paramPins() : block->inputPins();
    if (index < 0 || index >= static_cast<int>(pins.size())) {
        return;
    }
    auto& pin = pins[static_cast<std::size_t>(index)].node;
    // An ID that matches no constant falls through to the end and releases the pin as well.
    if (constantID) {
        for (const auto& constant : constants()) {
            if (constant->intAttribute("ID") == *constantID) {
                pin->setAttribute(std::to_string(*constantID), "CONSTANT_ID");
                // The pin gets a copy of the constant's value, "0" if it has none. Releasing the
                // pin later removes only the binding, so this copy stays as its value.
                pin->setAttribute(constant->attribute("VALUE").value_or("0"), "VALUE");
                return;
            }
        }
    }
    pin->removeAttribute("CONSTANT_ID");
}

// Turns typed text into the stored form: " 0x1F " becomes "31" and "3,5" becomes "3.5". Text that
// is no number passes through, trimmed and with its commas replaced.
std::string QvnProject::normalizeValue(std::string_view text) {
    std::string_view trimmed = trimBlanks(text);
    if (trimmed.size() > 2 && trimmed[0] == '0' && (trimmed[1] == 'x' || trimmed[1] == 'X')) {
        std::string_view digits = trimmed.substr(2);
        std::uint64_t number = 0;
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number, 16);
        // All characters after the prefix must be hex digits and fit 64 bits; otherwise the text
        // is kept rather than cut to the part that could be read.
        if (ec == std::errc() && end == digits.data() + digits.size()) {
            return std::to_string(number);
        }
    }
    std::string result(trimmed);
    std::replace(result.begin(), result.end(), ',', '.');
    return result;
}

// Only the format "0x" changes anything, and a value that parseDecimal() rejects is shown as it
// is.
std::string QvnProject::displayValue(std::string_view value,
                                     const std::optional<std::string>& format) {
    if (format != "0x") {
        return std::string(value);
    }
    auto number = parseDecimal(value);
    if (!number) {
        return std::string(value);
    }
    // Negative values show as the pin's 16-bit pattern; beyond 16 bits as the 32-bit one of a
    // long pin.
    std::uint64_t bits = static_cast<std::uint64_t>(*number);
    if (*number < 0) {
        // -1 shows as 0xFFFF and -32768 as 0x8000, while -32769 needs the wider mask and shows as
        // 0xFFFF7FFF. Positive values are not masked.
        bits &= *number >= -0x8000 ? 0xFFFFu : 0xFFFFFFFFu;
    }
    // The longest result is the prefix, 16 digits and the terminator, 19 characters in all; small
    // values are padded to two digits, so 5 shows as 0x05.
    char text[24];
    std::snprintf(text, sizeof text, "0x%02llX", static_cast<unsigned long long>(bits));
    return text;
}

} // namespace tarvik

// Macro operations of QvnProject: a macro is a page "*" + name whose "Macro IO" blocks give its
// interface; "Macro" blocks whose MACRO_NAME is that name call it and carry one pin per
// interface pin.
#include "project/QvnProject.h"

#include "project/PinElements.h"

#include <algorithm>
#include <array>
#include <string>

namespace tarvik {

namespace {

// Returns a reference into the interface passed in, so macroPins() can assign a whole pin list
// through it; the interface has to outlive that reference.
std::vector<MacroPin>& interfaceList(MacroInterface& interface, MacroIOKind kind) {
    switch (kind) {
    case MacroIOKind::inputs:
        return interface.inputs;
    case MacroIOKind::outputs:
        return interface.outputs;
    case MacroIOKind::params:
        return interface.params;
    }
    // A kind without a case above ends up in inputs, since a reference return needs something to
    // refer to.
    return interface.inputs;
}

/// The pin group of a "Macro IO" block that holds the interface: the outputs block takes the
/// macro's outputs in through its inputs, the other two hand theirs out through their outputs.
PinKind interfaceSide(MacroIOKind kind) {
    return kind == MacroIOKind::outputs ? PinKind::input : PinKind::output;
}

// setAttribute() takes the value first and the name second. Only name and type are written, so an
// element that is reused keeps its other attributes, such as VALUE or CONSTANT_ID.
void setPinType(XmlNode& pin, const MacroPin& interfacePin) {
    pin.setAttribute(interfacePin.name, "PIN_NAME");
    pin.setAttribute(interfacePin.type, "TYPE");
}

} // namespace

// Collects the interface from the blocks on the macro's page. Without a page of that caption the
// result is empty, even if blocks still name the page in their PAGE attribute.
MacroInterface QvnProject::macroPins(std::string_view name, const CatalogView& catalog) {
    std::string caption = "*" + std::string(name);
    MacroInterface interface;
    auto allPages = pages();
    if (std::none_of(allPages.begin(), allPages.end(),
                     [&](const QvnPage& p) { return p.caption() == caption; })) {
        return interface;
    }
    for (const auto& block : modules()) {
        if (block.page() != caption) {
            continue;
        }
        // The assignment replaces the list, so of two blocks of the same kind on one page the
        // later one in modules() decides.
        if (auto kind = macroIOKind(block, catalog)) {
            interfaceList(interface, *kind) = macroIOPins(block);
        }
    }
    return interface;
}

// Adds the first kind the page lacks, tried in the order inputs, params, outputs: a page that has
// inputs and outputs gets params. The result is empty for a caption without the leading star, for
// a catalog without the block type, and when all three kinds are there.
std::optional<QvnModule> QvnProject::addMacroIOBlock(std::string_view page, PagePoint at,
                                                     const CatalogView& catalog) {
    const BlockDef* def = catalog.blockOfType("Macro IO");
    if (!page.starts_with('*') || def == nullptr) {
        return std::nullopt;
    }
    // Indexed by the numeric value of MacroIOKind, so the values of the three kinds have to stay
    // within 0 to 2.
    std::array<bool, 3> present{};
    for (const auto& block : modules()) {
        if (block.page() == page) {
            if (auto kind = macroIOKind(block, catalog)) {
                present[static_cast<std::size_t>(*kind)] = true;
            }
        }
    }
    std::optional<MacroIOKind> missing;
    for (MacroIOKind kind : {MacroIOKind::inputs, MacroIOKind::params, MacroIOKind::outputs}) {
        if (!present[static_cast<std::size_t>(kind)]) {
            missing = kind;
            break;
        }
    }
    if (!missing) {
        return std::nullopt;
    }
    QvnModule block = addModule(*def, page, at);
    std::string kindName(macroIOKindName(*missing));
    // KIND stores the enum's number as text. It is written before setMacroIOPins(), which returns
    // without a change when macroIOKind() finds no kind for the block.
    block.node->setAttribute(std::to_string(static_cast<int>(*missing)), "KIND");
    // On an interface block MACRO_NAME holds the name of the kind, not that of the macro.
    block.node->setAttribute(kindName, "MACRO_NAME");
    // The first pin is named as the pin editor names new pins: the kind's first three letters.
    setMacroIOPins({MacroPin{kindName.substr(0, 3) + "1", "1", std::nullopt}}, block, catalog);
    return block;
}

// The list is the complete new pin row of the block: its order becomes the pin order, and an old
// pin that no entry names as its origin is dropped. An origin is an index into the pins as they
// were before the call.
void QvnProject::setMacroIOPins(const std::vector<MacroPin>& pins, const QvnModule& module,
                                const CatalogView& catalog) {
    auto kind = macroIOKind(module, catalog);
    if (!kind) {
        return;
    }
    PinKind side = interfaceSide(*kind);
    auto group = pinGroup(*module.node, side);
    auto old = pinElements(*group, side);
    std::vector<bool> taken(old.size(), false);
    std::vector<XmlNodePtr> rebuilt;
    PinMap moved;
    for (std::size_t i = 0; i < pins.size(); ++i) {
        const auto& origin = pins[i].origin;
        XmlNodePtr element;
        // An element can sit in the tree once; a second entry naming the same origin gets a
        // new pin.
        if (origin && *origin >= 0 && static_cast<std::size_t>(*origin) < old.size() &&
            !taken[static_cast<std::size_t>(*origin)]) {
            // Old pins A, B, C with new entries of origin 2, none and 0 give C, a new pin, A;
            // moved then holds 2 to 0 and 0 to 2, and B has no entry.
            taken[static_cast<std::size_t>(*origin)] = true;
            element = old[static_cast<std::size_t>(*origin)];
            moved[*origin] = static_cast<int>(i);
        } else {
            element = XmlNode::make(std::string(pinElementName(side)));
        }
        setPinType(*element, pins[i]);
        rebuilt.push_back(element);
    }
    replacePinElements(*group, side, std::move(rebuilt));
    remapWires(module.id(), side, moved);
    std::string page = module.page();
    // updateMacroBlocks() reads the interface back from the tree, so it runs only after the new
    // pins are in place. The star is cut off because MACRO_NAME holds the bare name: page "*Pump"
    // updates the calls of "Pump".
    if (page.starts_with('*')) {
        updateMacroBlocks(std::string_view(page).substr(1), catalog);
    }
}

// Fits the pins of a calling block to the interface, group by group. Pins are matched by name, not
// by position, so a reordered pin keeps its element and settings, while a renamed one counts as a
// new pin and the old element is dropped.
void QvnProject::applyMacroPins(const QvnModule& module, const MacroInterface& interface,
                                const std::map<std::string, std::string, std::less<>>& defaults) {
    struct Side {
        PinKind kind;
        const std::vector<MacroPin>& pins;
    };
    // Filled by the numeric value of PinKind and read back as 0, 1 and 2 in the remapWires() call
    // below, so a change to the enum's values has to be followed there.
    std::array<PinMap, 3> maps;
    for (const Side& side :
         {Side{PinKind::input, interface.inputs}, Side{PinKind::parameter, interface.params},
          Side{PinKind::output, interface.outputs}}) {
        auto group = pinGroup(*module.node, side.kind);
        auto old = pinElements(*group, side.kind);
        std::vector<bool> taken(old.size(), false);
        std::vector<XmlNodePtr> rebuilt;
        auto& map = maps[static_cast<std::size_t>(side.kind)];
        for (std::size_t i = 0; i < side.pins.size(); ++i) {
            const MacroPin& pin = side.pins[i];
            XmlNodePtr element;
            for (std::size_t j = 0; j < old.size(); ++j) {
                // The taken flags let two interface pins of the same name claim two old pins in
                // turn instead of the same element twice.
                if (!taken[j] && old[j]->attribute("PIN_NAME") == pin.name) {
                    taken[j] = true;
                    element = old[j];
                    // Old pins A, B against the interface B, C: B maps 1 to 0, C is created, and A
                    // gets no entry.
                    map[static_cast<int>(j)] = static_cast<int>(i);
                    break;
                }
            }
            if (!element) {
                element = XmlNode::make(std::string(pinElementName(side.kind)));
                // A default value goes only to a pin created here; a matched pin keeps the VALUE
                // it has, and outputs take none.
                if (auto value = defaults.find(pin.name);
                    value != defaults.end() && side.kind != PinKind::output) {
                    element->setAttribute(value->second, "VALUE");
                }
            }
            setPinType(*element, pin);
            rebuilt.push_back(element);
        }
        replacePinElements(*group, side.kind, std::move(rebuilt));
    }
    remapWires(module.id(), maps[0], maps[1], maps[2]);
}

// The interface is read once and applied to every call. Comparing MACRO_NAME alone would not do,
// since interface blocks carry that attribute too, with the name of their kind in it.
void QvnProject::updateMacroBlocks(std::string_view macro, const CatalogView& catalog) {
    MacroInterface interface = macroPins(macro, catalog);
    for (const auto& block : modules()) {
        if (block.node->attribute("MACRO_NAME") == macro && block.hasBlockType("Macro", catalog)) {
            applyMacroPins(block, interface);
        }
    }
}

// Fails only when the catalog has no such block type. A macro without a page still gets its block;
// the empty interface then leaves it without pins.
std::optional<QvnModule> QvnProject::addMacroBlock(std::string_view macro, std::string_view page,
                                                   PagePoint at, const CatalogView& catalog) {
    const BlockDef* def = catalog.blockOfType("Macro");
    if (def == nullptr) {
        return std::nullopt;
    }
    // Named before the block exists, so that its own provisional name takes no number away.
    std::string name = freeBlockName(macro);
    QvnModule block = addModule(*def, page, at);
    block.node->setAttribute(name, "NAME");
    block.node->setAttribute(std::string(macro), "MACRO_NAME");
    // Replaces the pins addModule() made from the catalog definition with those of the macro.
    applyMacroPins(block, macroPins(macro, catalog));
    return block;
}

} // namespace tarvik

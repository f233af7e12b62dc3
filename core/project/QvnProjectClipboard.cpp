// Clipboard copy and paste of QvnProject.
#include "project/QvnProject.h"

#include "project/XmlReader.h"
#include "project/XmlWriter.h"

#include <algorithm>
#include <map>
#include <set>

namespace tarvik {

namespace {

// Copies blocks and the wires between them out as XML text, and brings such text back in as new
// blocks. Copying builds a short-lived tree that shares the project's nodes and writes it at once;
// pasting parses the text into a tree of its own and moves the nodes over. Wires name their blocks
// by id, so pasting renumbers the blocks first, noting old and new ids in a map, and only then
// rewrites the wires from that map.
constexpr std::string_view wireGroups[] = {"IN_CONNECTIONS", "PARAM_CONNECTIONS"};

bool isWireGroup(std::string_view name) {
    return name == wireGroups[0] || name == wireGroups[1];
}

/// The blocks of clipboard content in document order, in MODULES or directly under the root
/// as the older editor writes them.
std::vector<XmlNodePtr> clipboardBlocks(const XmlNode& clipboard) {
    // Both layouts may occur in one text. The blocks keep the order in which they stand, and that
    // order later decides their new ids and ORDERs.
    std::vector<XmlNodePtr> found;
    for (const auto& c : clipboard.children) {
        if (c->name == "MODULE") {
            found.push_back(c);
        } else if (c->name == "MODULES") {
            auto inside = c->childrenNamed("MODULE");
            found.insert(found.end(), inside.begin(), inside.end());
        }
    }
    return found;
}

/// The wire groups of clipboard content, in CONNECTIONS or directly under the root.
std::vector<XmlNodePtr> clipboardWireGroups(const XmlNode& clipboard) {
    // The same group name may turn up more than once, for example under the root and again in
    // CONNECTIONS. Each occurrence is returned, and the paste merges them by name.
    std::vector<XmlNodePtr> found;
    for (const auto& c : clipboard.children) {
        if (isWireGroup(c->name)) {
            found.push_back(c);
        } else if (c->name == "CONNECTIONS") {
            for (const auto& group : c->children) {
                if (isWireGroup(group->name)) {
                    found.push_back(group);
                }
            }
        }
    }
    return found;
}

// Gives the base for a free name: "AND12" becomes "AND". A name made of digits alone becomes
// empty, so its replacement is just a number.
std::string withoutTrailingDigits(std::string name) {
    while (!name.empty() && name.back() >= '0' && name.back() <= '9') {
        name.pop_back();
    }
    return name;
}

} // namespace

XmlNodePtr QvnProject::clipboardTree(const std::set<std::int64_t>& moduleIDs) {
    auto clipboard = XmlNode::make("TARVIK_CLIPBOARD");
    auto blocks = clipboard->append(XmlNode::make("MODULES"));
    // Walking the blocks rather than the id set keeps document order and passes over ids that no
    // block has.
    for (const auto& block : modules()) {
        if (moduleIDs.contains(block.id())) {
            blocks->append(block.node);
        }
    }
    auto connections = clipboard->append(XmlNode::make("CONNECTIONS"));
    // section() appends an empty CONNECTIONS when there is none, so even copying may add that
    // element to the project.
    auto sectionWires = section("CONNECTIONS");
    for (std::string_view groupName : wireGroups) {
        auto group = connections->append(XmlNode::make(std::string(groupName)));
        auto wires = sectionWires->child(groupName);
        if (!wires) {
            continue;
        }
        for (const auto& wire : wires->childrenNamed("CONNECTION")) {
            auto from = wire->intAttribute("OUT_MODULE_ID");
            auto to = wire->intAttribute("IN_MODULE_ID");
            // Both ends must be among the chosen blocks: with 3 and 5 chosen, a wire from 3 to 5
            // is copied and one from 5 to 8 is not.
            if (from && to && moduleIDs.contains(*from) && moduleIDs.contains(*to)) {
                group->append(wire);
            }
        }
    }
    return clipboard;
}

std::string QvnProject::copyToClipboard(const std::set<std::int64_t>& moduleIDs) {
    // The clipboard tree only lives to be written, so it may share the project's nodes.
    return XmlWriter::write(*clipboardTree(moduleIDs));
}

std::vector<std::int64_t> QvnProject::paste(std::string_view text, std::string_view page,
                                            std::int64_t dx, std::int64_t dy) {
    XmlNodePtr clipboard;
    try {
        // Text that is not XML is an ordinary case for a paste: it gives an empty result and
        // leaves the project unchanged.
        clipboard = XmlReader::parse(text);
    } catch (const XMLParseError&) {
        return {};
    }
    if (clipboard->name != "TARVIK_CLIPBOARD" && clipboard->name != "FENWOR_CLIPBOARD") {
        return {};
    }
    // The parsed clipboard is this paste's own, so its nodes move into the project as they are.
    return pasteTree(*clipboard, page, dx, dy);
}

std::vector<std::int64_t> QvnProject::pasteTree(const XmlNode& clipboard, std::string_view page,
                                                std::int64_t dx, std::int64_t dy) {
    auto originals = clipboardBlocks(clipboard);
    // Leaving before the first section() call means that a clipboard holding only wires changes
    // nothing.
    if (originals.empty()) {
        return {};
    }

    std::vector<std::int64_t> pasted;
    std::map<std::int64_t, std::int64_t> newID;
    // Both counters start above everything in the project and are stepped locally. With highest ID
    // 7 and highest ORDER 45, the pasted blocks get IDs 8, 9 and ORDERs 50, 60.
    std::int64_t id = nextModuleID();
    std::int64_t order = nextOrder();
    auto blocks = section("MODULES");
    // The names in use, kept as blocks are added, so that a paste stays linear in its size.
    std::set<std::string, std::less<>> names;
    for (const QvnModule& other : modules()) {
        if (const std::string* taken = other.node->findAttribute("NAME")) {
            names.insert(*taken);
        }
    }
    for (const auto& block : originals) {
        std::string name = block->attribute("NAME").value_or("Block");
        // A name nobody uses is kept. With AND1 and AND2 taken, a pasted AND1 becomes AND3.
        if (names.contains(name)) {
            name = freeBlockName(withoutTrailingDigits(name));
        }
        names.insert(name);
        // The old ID has to be read before it is overwritten below. If two clipboard blocks share
        // an ID, emplace keeps the first, so their wires go to that one; a block without an
        // integer ID is pasted but gets no wires.
        if (auto oldID = block->intAttribute("ID")) {
            newID.emplace(*oldID, id);
        }
        block->setAttribute(std::to_string(id), "ID");
        block->setAttribute(name, "NAME");
        block->setAttribute(std::to_string(shiftedCoordinate(block->intAttribute("X").value_or(0), dx)), "X");
        block->setAttribute(std::to_string(shiftedCoordinate(block->intAttribute("Y").value_or(0), dy)), "Y");
        block->setAttribute(std::to_string(order), "ORDER");
        block->setAttribute(std::string(page), "PAGE");
        // The block must join the project before the next round, because freeBlockName looks for
        // free numbers among the project's blocks.
        blocks->append(block);
        pasted.push_back(id);
        ++id;
        order += 10;
    }

    // Only wires between pasted blocks come along; their ends follow the new ids.
    auto renumbered = [&](const XmlNode& wire,
                          std::string_view attribute) -> std::optional<std::int64_t> {
        auto old = wire.intAttribute(attribute);
        auto found = old ? newID.find(*old) : newID.end();
        return found == newID.end() ? std::nullopt : std::optional(found->second);
    };
    auto connections = section("CONNECTIONS");
    for (const auto& group : clipboardWireGroups(clipboard)) {
        auto target = connections->child(group->name);
        if (!target) {
            target = connections->append(XmlNode::make(group->name));
        }
        for (const auto& original : group->childrenNamed("CONNECTION")) {
            auto from = renumbered(*original, "OUT_MODULE_ID");
            auto to = renumbered(*original, "IN_MODULE_ID");
            // With 3 -> 8 and 5 -> 9 in the map, a wire from 3 to 5 becomes 8 to 9, while one from
            // 3 to 4 is dropped. Kept as it was, it would carry an old id that may belong to an
            // unrelated block here.
            if (!from || !to) {
                continue;
            }
            const auto& wire = original;
            wire->setAttribute(std::to_string(*to), "IN_MODULE_ID");
            wire->setAttribute(std::to_string(*from), "OUT_MODULE_ID");
            target->append(wire);
        }
    }
    return pasted;
}

} // namespace tarvik

// The program differences between two versions of a project, as the history shows them.
#include "project/ProjectHistory.h"

#include <algorithm>
#include <map>
#include <tuple>

namespace tarvik {

namespace {

const std::string kAdded = "+ ";
const std::string kRemoved = "\u2212 "; // MINUS SIGN: the history colours lines by it
const std::string kChanged = "~ ";

// Position only: moving a block is a change of the drawing, not of the program.
bool isGraphicAttribute(std::string_view name) {
    return name == "X" || name == "Y";
}

// Keeps a missing attribute apart from an empty one, which is shown as empty text.
std::string shown(const std::optional<std::string>& value) {
    return value ? *value : "(není)";
}

// The elements of a section, read without adding the section when it is missing: comparing two
// versions must not change either of them.
std::vector<XmlNodePtr> elements(const XmlNodePtr& parent,
                                 std::initializer_list<std::string_view> path,
                                 std::string_view name) {
    XmlNodePtr node = parent;
    for (auto step : path) {
        // Once a step is missing the node stays null for the rest of the path, and the result is
        // an empty list.
        node = node ? node->child(step) : nullptr;
    }
    return node ? node->childrenNamed(name) : std::vector<XmlNodePtr>{};
}

// Compares by content, not by pointer, since the two versions are separate trees. The order of
// children matters, and std::equal with both ends also catches lists of different length.
bool sameTree(const XmlNode& a, const XmlNode& b) {
    return a.name == b.name && a.attributes == b.attributes && a.text == b.text &&
           std::equal(a.children.begin(), a.children.end(), b.children.begin(), b.children.end(),
                      [](const XmlNodePtr& x, const XmlNodePtr& y) { return sameTree(*x, *y); });
}

// Attribute names of both elements, each once, in the order they first appear.
std::vector<std::string> attributeNames(const XmlNode& a, const XmlNode& b) {
    std::vector<std::string> names;
    for (const auto* node : {&a, &b}) {
        for (const auto& [name, value] : node->attributes) {
            // A linear search instead of a set keeps the order of first appearance, so the change
            // lines follow the order of the attributes in the element. Names only the second
            // element has come last.
            if (std::find(names.begin(), names.end(), name) == names.end()) {
                names.push_back(name);
            }
        }
    }
    return names;
}

// Ties a pin kind of the catalog to the element names that hold such pins in the project tree.
struct PinSide {
    PinKind kind;
    const char* group;
    const char* pin;
};

// The order matters: wires uses positions 0 and 1 as the side in its keys, and wireText takes
// position 2 for the source end. Reordering the rows would name the wrong pins.
constexpr PinSide kPinSides[] = {{PinKind::input, "IN_PINS", "IN_PIN"},
                                 {PinKind::parameter, "PARAM_PINS", "PARAM_PIN"},
                                 {PinKind::output, "OUT_PINS", "OUT_PIN"}};

/// The blocks of one version, by ID, with the names the lines use for them.
class BlockNames {
public:
    // Only a reference to the catalog is kept, so the catalog must outlive this object.
    BlockNames(const XmlNodePtr& root, const CatalogView& catalog) : m_catalog(catalog) {
        for (const auto& node : elements(root, {"MODULES"}, "MODULE")) {
            QvnModule module{node};
            m_inOrder.push_back(module);
            // If an ID occurs twice, the first block wins the lookup, while the list in document
            // order keeps both.
            m_byID.try_emplace(module.id(), module);
        }
    }

    const std::vector<QvnModule>& inOrder() const { return m_inOrder; }

    // The pointer leads into the map and stays valid as long as this object, since the map is
    // filled only in the constructor.
    const QvnModule* find(std::int64_t id) const {
        const auto found = m_byID.find(id);
        return found == m_byID.end() ? nullptr : &found->second;
    }

    // A block without a name is shown by its id, for example "#12".
    std::string label(const QvnModule& module) const {
        const auto name = module.name();
        return name.empty() ? "#" + std::to_string(module.id()) : name;
    }

    std::string type(const QvnModule& module) const {
        // A type the catalog does not know shows as "?" and its blocks are still compared, because
        // the comparison works on the stored elements.
        const BlockDef* def = m_catalog.block(module.guid());
        return def ? def->type : "?";
    }

    // The pin's own name, else the definition's pin at that place; a variable group's pins are
    // numbered from 1 after its abbreviation.
    std::string pinLabel(const QvnModule& module, const PinSide& side, std::size_t index) const {
        const auto pins = elements(module.node, {side.group}, side.pin);
        if (index < pins.size()) {
            if (auto name = pins[index]->attribute("PIN_NAME"); name && !name->empty()) {
                return *name;
            }
        }
        // The definition lists pins of all kinds together, but index counts within one side, so
        // the side's own pins are picked out first.
        std::vector<const PinDef*> defs;
        if (const BlockDef* def = m_catalog.block(module.guid())) {
            for (const auto& pin : def->pins) {
                if (pin.kind == side.kind) {
                    defs.push_back(&pin);
                }
            }
        }
        const auto variable =
            std::find_if(defs.begin(), defs.end(), [](const PinDef* p) { return p->variable; });
        // Without a variable pin the index fits the definition directly. The second test catches a
        // block with fewer pins than the definition's fixed ones; there the unsigned subtraction
        // for count would wrap around.
        if (variable == defs.end() || pins.size() + 1 < defs.size()) {
            return index < defs.size() ? defs[index]->abbr : "#" + std::to_string(index + 1);
        }
        const auto first = static_cast<std::size_t>(variable - defs.begin());
        // The variable pin is one definition entry standing for count real pins. With the
        // definition A, V (variable), B and five pins on the block, count is 5 + 1 - 3 = 3: index
        // 0 is A, 1 to 3 are V1 to V3, and 4 is B.
        const std::size_t count = pins.size() + 1 - defs.size();
        if (index < first) {
            return defs[index]->abbr;
        }
        if (index < first + count) {
            return (*variable)->abbr + std::to_string(index - first + 1);
        }
        // Skips the whole group but counts its one definition entry: in the example index 4 gives
        // 4 - 3 + 1 = 2, which is B. An index past the definition is shown by its number, so index
        // 5 gives "#6".
        const std::size_t after = index - count + 1;
        return after < defs.size() ? defs[after]->abbr : "#" + std::to_string(index + 1);
    }

    // "Block.Pin"; a block this version lacks is named by its id.
    std::string pinText(std::int64_t moduleID, const PinSide& side, std::int64_t index) const {
        const QvnModule* module = find(moduleID);
        const std::string block = module ? label(*module) : "#" + std::to_string(moduleID);
        // Numbers count from 1 for the reader: pin 0 of the missing block 7 reads "#7.#1". A
        // negative index takes the same path, because the cast to an unsigned type would turn it
        // into a huge position.
        const std::string pin = module && index >= 0
                                    ? pinLabel(*module, side, static_cast<std::size_t>(index))
                                    : "#" + std::to_string(index + 1);
        return block + "." + pin;
    }

private:
    const CatalogView& m_catalog;
    std::vector<QvnModule> m_inOrder;
    std::map<std::int64_t, QvnModule> m_byID;
};

// A missing profile counts as an empty one, so adding an empty PROFILE gives no line.
void compareProfile(const XmlNode& from, const XmlNode& to, std::vector<std::string>& lines) {
    const auto before = from.attribute("PROFILE").value_or("");
    const auto after = to.attribute("PROFILE").value_or("");
    if (before != after) {
        lines.push_back(kChanged + "profil: " + before + " → " + after);
    }
}

// Pages are matched by caption only. A renamed page therefore shows as one removed and one added,
// and a new page order gives no line. Captions are looked up, not counted, so a second page with
// the same caption is not reported.
void comparePages(const XmlNodePtr& from, const XmlNodePtr& to, std::vector<std::string>& lines) {
    auto captions = [](const XmlNodePtr& root) {
        std::vector<std::string> found;
        for (const auto& node : elements(root, {"PAGES"}, "PAGE")) {
            found.push_back(node->attribute("CAPTION").value_or(""));
        }
        return found;
    };
    const auto before = captions(from);
    const auto after = captions(to);
    auto contains = [](const std::vector<std::string>& list, const std::string& caption) {
        return std::find(list.begin(), list.end(), caption) != list.end();
    };
    for (const auto& caption : before) {
        if (!contains(after, caption)) {
            lines.push_back(kRemoved + "list " + caption);
        }
    }
    for (const auto& caption : after) {
        if (!contains(before, caption)) {
            lines.push_back(kAdded + "list " + caption);
        }
    }
}

// Pins are matched by position, as wires address them. A pin inserted in front therefore shows as
// changes along the side and one added pin at the end.
void comparePins(const QvnModule& from, const QvnModule& to, const BlockNames& names,
                 std::vector<std::string>& lines) {
    const std::string block = names.label(to);
    for (const auto& side : kPinSides) {
        const auto before = elements(from.node, {side.group}, side.pin);
        const auto after = elements(to.node, {side.group}, side.pin);
        // Runs to the longer of the two lists, so an index beyond one list is certain to exist in
        // the other; the checks below depend on that.
        for (std::size_t i = 0; i < std::max(before.size(), after.size()); ++i) {
            // A removed pin is named as the older version had it.
            const std::string pin =
                block + "." + names.pinLabel(i < after.size() ? to : from, side, i);
            if (i >= after.size()) {
                lines.push_back(kRemoved + "pin " + pin);
            } else if (i >= before.size()) {
                lines.push_back(kAdded + "pin " + pin);
            } else {
                for (const auto& attribute : attributeNames(*before[i], *after[i])) {
                    const auto a = before[i]->attribute(attribute);
                    const auto b = after[i]->attribute(attribute);
                    // Two optionals are compared, so a missing attribute differs from an empty one
                    // and shows as "(není)".
                    if (a == b) {
                        continue;
                    }
                    // VALUE gets a wording of its own without the attribute name, as a change of
                    // value; other attributes are named in the line.
                    lines.push_back(attribute == "VALUE"
                                        ? kChanged + "hodnota " + pin + ": " + shown(a) + " → " +
                                              shown(b)
                                        : kChanged + "pin " + pin + ": " + attribute + " " +
                                              shown(a) + " → " + shown(b));
                }
            }
        }
    }
}

void compareBlock(const QvnModule& from, const QvnModule& to, const BlockNames& names,
                  std::vector<std::string>& lines) {
    // Lines about a changed block use its newer name, even the line that reports the renaming.
    const std::string block = names.label(to);
    for (const auto& attribute : attributeNames(*from.node, *to.node)) {
        const auto a = from.node->attribute(attribute);
        const auto b = to.node->attribute(attribute);
        if (!isGraphicAttribute(attribute) && a != b) {
            lines.push_back(kChanged + "blok " + block + ": " + attribute + " " + shown(a) + " → " +
                            shown(b));
        }
    }
    comparePins(from, to, names, lines);
    // Anything else a block holds (a Case block's VALUE list, unknown elements) counts as a whole.
    auto others = [](const QvnModule& module) {
        // The pin groups are left out because comparePins has already reported them in detail;
        // including them would announce one change twice.
        std::vector<XmlNodePtr> found;
        for (const auto& c : module.node->children) {
            if (std::none_of(std::begin(kPinSides), std::end(kPinSides),
                             [&](const PinSide& side) { return c->name == side.group; })) {
                found.push_back(c);
            }
        }
        return found;
    };
    const auto a = others(from);
    const auto b = others(to);
    // The remaining children are compared in order, so swapping two of them counts as a change.
    // However many differ, the block gets one line.
    if (!std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const XmlNodePtr& x, const XmlNodePtr& y) { return sameTree(*x, *y); })) {
        lines.push_back(kChanged + "blok " + block + ": změněn obsah");
    }
}

// Blocks are matched by ID, so a renamed block is a changed one, while a block deleted and placed
// again under a new ID shows as removed and added.
void compareBlocks(const BlockNames& from, const BlockNames& to, std::vector<std::string>& lines) {
    auto describe = [](const BlockNames& names, const QvnModule& module) {
        return "blok " + names.label(module) + " [" + names.type(module) + "] na listu " +
               module.page();
    };
    // Removed blocks come first, in the order of the older version and with its names. Added and
    // changed blocks follow together in the order of the newer version.
    for (const auto& module : from.inOrder()) {
        if (!to.find(module.id())) {
            lines.push_back(kRemoved + describe(from, module));
        }
    }
    for (const auto& module : to.inOrder()) {
        const QvnModule* before = from.find(module.id());
        if (!before) {
            lines.push_back(kAdded + describe(to, module));
        } else {
            compareBlock(*before, module, to, lines);
        }
    }
}

// Wires keyed by their target pin: a pin has at most one wire feeding it.
using WireKey = std::tuple<int, std::int64_t, std::int64_t>;
using WireSource = std::pair<std::int64_t, std::int64_t>;

// The side in the key is 0 for inputs and 1 for parameters, the same positions as in kPinSides.
// The map also sorts the lines: inputs before parameters, then by target block and pin.
std::map<WireKey, WireSource> wires(const XmlNodePtr& root) {
    std::map<WireKey, WireSource> found;
    const char* groups[] = {"IN_CONNECTIONS", "PARAM_CONNECTIONS"};
    for (int side = 0; side < 2; ++side) {
        for (const auto& node : elements(root, {"CONNECTIONS", groups[side]}, "CONNECTION")) {
            const QvnConnection wire{node};
            // Missing ids count as 0. If a damaged file holds two wires for one target pin,
            // try_emplace keeps the first.
            found.try_emplace(
                {side, wire.inModuleID().value_or(0), wire.inPinID().value_or(0)},
                WireSource{wire.outModuleID().value_or(0), wire.outPinID().value_or(0)});
        }
    }
    return found;
}

// The text runs from source to target. The names must come from the version that holds the wire,
// because the other one may lack the block.
std::string wireText(const WireKey& key, const WireSource& source, const BlockNames& names) {
    const auto& [side, target, pin] = key;
    return "spoj " + names.pinText(source.first, kPinSides[2], source.second) + " → " +
           names.pinText(target, kPinSides[side], pin);
}

void compareWires(const XmlNodePtr& fromRoot, const XmlNodePtr& toRoot, const BlockNames& from,
                  const BlockNames& to, std::vector<std::string>& lines) {
    const auto before = wires(fromRoot);
    const auto after = wires(toRoot);
    // A pin fed from another source appears in both loops: with the key (0, 5, 1) going from
    // source (3, 0) to (4, 0), the old wire is reported as removed and the new one as added. Only
    // ids are compared, so renaming a block gives no wire lines.
    for (const auto& [key, source] : before) {
        const auto found = after.find(key);
        if (found == after.end() || found->second != source) {
            lines.push_back(kRemoved + wireText(key, source, from));
        }
    }
    for (const auto& [key, source] : after) {
        const auto found = before.find(key);
        if (found == before.end() || found->second != source) {
            lines.push_back(kAdded + wireText(key, source, to));
        }
    }
}

void compareConstants(const XmlNodePtr& fromRoot, const XmlNodePtr& toRoot,
                      std::vector<std::string>& lines) {
    auto byID = [](const XmlNodePtr& root) {
        // A list of pairs instead of a map keeps the constants in document order, which is the
        // order of the lines.
        std::vector<std::pair<std::int64_t, XmlNodePtr>> found;
        for (const auto& node : elements(root, {"CONSTANTS"}, "CONSTANT")) {
            found.emplace_back(node->intAttribute("ID").value_or(0), node);
        }
        return found;
    };
    // Returns the first constant with the id, or null. Constants without a readable ID all count
    // as 0 and so match the first of those.
    auto find = [](const auto& list, std::int64_t id) -> XmlNodePtr {
        for (const auto& [key, node] : list) {
            if (key == id) {
                return node;
            }
        }
        return nullptr;
    };
    const auto before = byID(fromRoot);
    const auto after = byID(toRoot);
    for (const auto& [id, node] : before) {
        // Matching by ID lets a renamed constant show as a change of NAME instead of as removed
        // and added.
        if (!find(after, id)) {
            lines.push_back(kRemoved + "konstanta " + shown(node->attribute("NAME")));
        }
    }
    for (const auto& [id, node] : after) {
        const XmlNodePtr old = find(before, id);
        const std::string name = shown(node->attribute("NAME"));
        if (!old) {
            lines.push_back(kAdded + "konstanta " + name + " = " + shown(node->attribute("VALUE")));
            // A new constant is reported with its value in one line and has no older element to
            // compare, so the attribute loop must be skipped.
            continue;
        }
        for (const auto& attribute : attributeNames(*old, *node)) {
            const auto a = old->attribute(attribute);
            const auto b = node->attribute(attribute);
            // The description explains the constant; the program never reads it.
            if (attribute != "DESCRIPTION" && a != b) {
                lines.push_back(kChanged + "konstanta " + name + ": " + attribute + " " + shown(a) +
                                " → " + shown(b));
            }
        }
    }
}

} // namespace

std::vector<std::string> ProjectHistory::changes(const QvnProject& from, const QvnProject& to,
                                                 const CatalogView& catalog) {
    // Both projects must have a root, as it is dereferenced below. The tree is read directly
    // because the section views would add missing sections to it.
    const XmlNodePtr& fromRoot = from.root();
    const XmlNodePtr& toRoot = to.root();
    // Each version gets its own names, so removed blocks and wires can still be named as the older
    // version knew them.
    const BlockNames fromBlocks(fromRoot, catalog);
    const BlockNames toBlocks(toRoot, catalog);
    std::vector<std::string> lines;
    compareProfile(*fromRoot, *toRoot, lines);
    comparePages(fromRoot, toRoot, lines);
    compareBlocks(fromBlocks, toBlocks, lines);
    compareWires(fromRoot, toRoot, fromBlocks, toBlocks, lines);
    compareConstants(fromRoot, toRoot, lines);
    // Reached for identical versions too, so the caller always gets at least one line to show.
    if (lines.empty()) {
        lines.push_back("Beze změn v programu (jen grafika nebo nastavení).");
    }
    return lines;
}

} // namespace tarvik

// Page operations of QvnProject: naming, renaming, removing, flags, copying and importing.
#include "project/QvnProject.h"

#include <algorithm>
#include <map>
#include <set>

namespace tarvik {

namespace {

constexpr std::string_view macroMark = "*";

// A page without a CAPTION matches no caption, not even an empty one, because an absent attribute
// differs from every string.
bool hasCaption(const XmlNodePtr& page, std::string_view caption) {
    return page->name == "PAGE" && page->attribute("CAPTION") == caption;
}

/// The first PAGE with that caption, without creating PAGES.
XmlNodePtr findPage(const XmlNode& root, std::string_view caption) {
    auto pages = root.child("PAGES");
    if (!pages) {
        return nullptr;
    }
    auto found = std::find_if(pages->children.begin(), pages->children.end(),
                              [&](const XmlNodePtr& p) { return hasCaption(p, caption); });
    return found == pages->children.end() ? nullptr : *found;
}

// Only the exact text "True" counts as set; any other text, a missing attribute and a missing page
// all read as false.
bool pageFlag(const XmlNode& root, std::string_view caption, std::string_view attribute) {
    auto page = findPage(root, caption);
    return page && page->attribute(attribute) == "True";
}

// Switching off passes no value instead of writing "False". A caption that matches no page is
// ignored.
void setPageFlag(const XmlNode& root, std::string_view caption, std::string_view attribute,
                 bool on) {
    if (auto page = findPage(root, caption)) {
        page->setAttribute(on ? std::optional<std::string>("True") : std::nullopt, attribute);
    }
}

/// The GRAPHICS elements of one page, without creating PROJECT_GRAPHICS.
std::vector<XmlNodePtr> graphicsOf(const XmlNode& root, std::string_view page) {
    // The result is a separate list of pointers to the live elements, so callers may change PAGE
    // or append to PROJECT_GRAPHICS while walking through it.
    std::vector<XmlNodePtr> found;
    if (auto graphics = root.child("PROJECT_GRAPHICS")) {
        for (const auto& g : graphics->children) {
            if (g->name == "GRAPHICS" && g->attribute("PAGE") == page) {
                found.push_back(g);
            }
        }
    }
    return found;
}

/// A Macro block carries no KIND or KIND 3; the interface blocks of a macro page carry their
/// kind and a MACRO_NAME naming it, which a rename must not touch.
bool callsMacro(const QvnModule& block, std::string_view macro) {
    // Without the KIND test, renaming a macro whose name equals that of an interface kind would
    // also rewrite the interface blocks.
    auto kind = block.node->attribute("KIND");
    return block.node->attribute("MACRO_NAME") == macro && (!kind || kind == "3");
}

} // namespace

// Each QvnPage holds the node of the tree itself, but the list is separate: adding or removing
// pages later does not change a list already returned.
std::vector<QvnPage> QvnProject::pages() {
    std::vector<QvnPage> found;
    for (const auto& c : pagesElement()->children) {
        if (c->name == "PAGE") {
            found.push_back(QvnPage{c});
        }
    }
    return found;
}

// A given caption is used as it stands, without a search for a page that already has it;
// importPage() therefore picks a free one first. The returned caption is the one the page got.
std::string QvnProject::addPage(const std::optional<std::string>& caption) {
    std::string used;
    if (caption && !caption->empty()) {
        used = *caption;
    } else {
        auto existing = pages();
        // Counting starts behind the number of ordinary pages; macro pages do not count. With
        // "List 1" and "List 3" present it tries "List 3", finds it taken and settles on "List 4".
        auto ordinary = std::count_if(existing.begin(), existing.end(),
                                      [](const QvnPage& p) { return !p.isMacro(); });
        for (auto n = ordinary + 1;; ++n) {
            used = "List " + std::to_string(n);
            if (!findPage(*m_root, used)) {
                break;
            }
        }
    }
    pagesElement()->append(XmlNode::make("PAGE", {{"CAPTION", used}}));
    return used;
}

// Blocks and graphics refer to their page by caption, so they are rewritten along with it. An
// empty or unchanged new caption and an unknown old one leave the project as it is.
void QvnProject::renamePage(std::string_view from, std::string_view to) {
    if (to.empty() || to == from) {
        return;
    }
    auto page = findPage(*m_root, from);
    if (!page) {
        return;
    }
    page->setAttribute(std::string(to), "CAPTION");
    for (const auto& block : modules()) {
        if (block.node->attribute("PAGE") == from) {
            block.node->setAttribute(std::string(to), "PAGE");
        }
    }
    for (const auto& graphic : graphicsOf(*m_root, from)) {
        graphic->setAttribute(std::string(to), "PAGE");
    }
    // Calls name the macro without the star: renaming "*Pump" to "*Valve" changes MACRO_NAME from
    // "Pump" to "Valve" in the calling blocks on all pages. A new caption without the star is
    // taken whole.
    if (from.starts_with(macroMark)) {
        std::string_view oldMacro = from.substr(macroMark.size());
        std::string newMacro(to.starts_with(macroMark) ? to.substr(macroMark.size()) : to);
        for (const auto& block : modules()) {
            if (callsMacro(block, oldMacro)) {
                block.node->setAttribute(newMacro, "MACRO_NAME");
            }
        }
    }
}

// Blocks go through removeModule() so that their wires disappear with them. Blocks on other pages
// that call a removed macro stay, with their MACRO_NAME unchanged.
void QvnProject::removePage(std::string_view caption) {
    for (const auto& block : modules()) {
        if (block.node->attribute("PAGE") == caption) {
            removeModule(block.id());
        }
    }
    if (auto graphics = m_root->child("PROJECT_GRAPHICS")) {
        erase_if(graphics->children, [&](const XmlNodePtr& g) {
            return g->name == "GRAPHICS" && g->attribute("PAGE") == caption;
        });
    }
    // Every page of that caption goes: the blocks of a duplicate are gone with the first.
    erase_if(pagesElement()->children, [&](const XmlNodePtr& p) { return hasCaption(p, caption); });
}

bool QvnProject::isPageReadOnly(std::string_view caption) const {
    return pageFlag(*m_root, caption, "READONLY");
}

bool QvnProject::isPageHidden(std::string_view caption) const {
    return pageFlag(*m_root, caption, "HIDDEN");
}

void QvnProject::setPageReadOnly(std::string_view caption, bool readOnly) {
    setPageFlag(*m_root, caption, "READONLY", readOnly);
}

void QvnProject::setPageHidden(std::string_view caption, bool hidden) {
    setPageFlag(*m_root, caption, "HIDDEN", hidden);
}

// Names come without the star, in page order, which is the form MACRO_NAME uses.
std::vector<std::string> QvnProject::macroNames() {
    std::vector<std::string> names;
    for (const auto& page : pages()) {
        if (page.isMacro()) {
            names.push_back(page.caption().substr(macroMark.size()));
        }
    }
    return names;
}

// Copies blocks, the constants their pins are bound to, and graphics onto a page of this project.
// Attributes of the page element itself, such as READONLY, are not copied; importPage() does that
// for macro pages.
void QvnProject::copyPageContents(std::string_view sourceCaption, QvnProject& source,
                                  std::string_view targetCaption) {
    std::set<std::int64_t> ids;
    for (const auto& block : source.modules()) {
        if (block.node->attribute("PAGE") == sourceCaption) {
            ids.insert(block.id());
        }
    }
    // A private copy of the clipboard tree, pasted without a round trip through clipboard text.
    auto pasted = pasteTree(*source.clipboardTree(ids)->copy(), targetCaption, 0, 0);

    // Constants are matched by name, so a page copied twice shares one constant, not two.
    std::map<std::int64_t, std::int64_t> resolved;
    // Translates a constant's ID in the source into the ID of its counterpart here, creating the
    // constant if no name matches. Found pairs are remembered, so several pins bound to one
    // constant cost one search. An empty result means the source has no constant of that ID.
    auto resolve = [&](std::int64_t sourceID) -> std::optional<std::int64_t> {
        if (auto known = resolved.find(sourceID); known != resolved.end()) {
            return known->second;
        }
        auto constants = source.constants();
        auto original = std::find_if(constants.begin(), constants.end(), [&](const XmlNodePtr& c) {
            return c->intAttribute("ID") == sourceID;
        });
        if (original == constants.end()) {
            return std::nullopt;
        }
        auto name = (*original)->attribute("NAME");
        std::optional<std::int64_t> targetID;
        for (const auto& c : constantNodes()) {
            // A constant already here keeps its own value and attributes; only its ID is used. One
            // without an ID is passed over because a pin could not refer to it.
            if (c->attribute("NAME") == name && c->intAttribute("ID")) {
                targetID = c->intAttribute("ID");
                break;
            }
        }
        if (!targetID) {
            // The arguments after the name are only a start: the loop overwrites them with
            // whatever attributes the original has. ID and NAME are left out, since the new
            // constant must keep the ID it was given here.
            auto made = addConstant(name.value_or("Konstanta"), 2, "0");
            for (const auto& [key, value] : (*original)->attributes) {
                if (key != "ID" && key != "NAME") {
                    made.node->setAttribute(value, key);
                }
            }
            targetID = made.id();
        }
        resolved[sourceID] = *targetID;
        return targetID;
    };
    // The pasted blocks, found in one pass rather than one search each.
    const std::set<std::int64_t> pastedIDs(pasted.begin(), pasted.end());
    std::vector<QvnModule> pastedBlocks;
    for (const QvnModule& block : modules()) {
        if (pastedIDs.contains(block.id())) {
            pastedBlocks.push_back(block);
        }
    }
    for (const QvnModule& block : pastedBlocks) {
        for (const auto& pin : block.valuePins()) {
            // The number is still an ID of the source project and may belong to a different
            // constant here. If the source's constant 4 has its namesake under 9 in this project,
            // the pin is changed from 4 to 9.
            auto bound = pin.node->intAttribute("CONSTANT_ID");
            if (!bound) {
                continue;
            }
            if (auto target = resolve(*bound)) {
                pin.node->setAttribute(std::to_string(*target), "CONSTANT_ID");
            }
        }
    }

    auto graphics = graphicsSection();
    for (const auto& original : graphicsOf(*source.root(), sourceCaption)) {
        // The copy is what gets the new PAGE; changing the original would move the graphic within
        // the source project.
        auto copy = original->copy();
        copy->setAttribute(std::string(targetCaption), "PAGE");
        graphics->append(copy);
    }
}

// Brings in a page together with the macros it calls, directly or through other macros. Returns
// the caption the page finally got, which can differ from the one asked for.
std::string QvnProject::importPage(std::string_view sourceCaption, QvnProject& source,
                                   const std::optional<std::string>& newCaption) {
    std::string wanted =
        newCaption && !newCaption->empty() ? *newCaption : std::string(sourceCaption);
    std::string caption = wanted;
    // If "Main" is taken, "Main 2" is tried, then "Main 3" and so on.
    for (int n = 2; findPage(*m_root, caption); ++n) {
        caption = wanted + " " + std::to_string(n);
    }
    addPage(caption);
    copyPageContents(sourceCaption, source, caption);

    // Lists the MACRO_NAME of every block on a source page, interface blocks included. Theirs is
    // the name of a kind, which normally has no macro page and is then dropped by the sourcePage
    // test below.
    auto macrosOn = [&](std::string_view page) {
        std::vector<std::string> names;
        for (const auto& block : source.modules()) {
            auto macro = block.node->attribute("MACRO_NAME");
            if (block.node->attribute("PAGE") == page && macro && !macro->empty()) {
                names.push_back(*macro);
            }
        }
        return names;
    };
    auto work = macrosOn(sourceCaption);
    // Together with the check for an existing page this ends the loop for macros that call each
    // other or are called several times.
    std::set<std::string> done;
    while (!work.empty()) {
        std::string name = work.back();
        work.pop_back();
        if (!done.insert(name).second) {
            continue;
        }
        std::string macroCaption = std::string(macroMark) + name;
        // A macro of the same name already in this project is kept and used by the imported
        // blocks; the macros called by the source's version are then not followed either.
        if (findPage(*m_root, macroCaption)) {
            continue;
        }
        auto sourcePage = findPage(*source.root(), macroCaption);
        if (!sourcePage) {
            continue;
        }
        addPage(macroCaption);
        auto page = findPage(*m_root, macroCaption);
        // Carries over the flags of the macro page, such as READONLY and HIDDEN, which
        // copyPageContents() leaves out.
        for (const auto& [key, value] : sourcePage->attributes) {
            if (key != "CAPTION") {
                page->setAttribute(value, key);
            }
        }
        copyPageContents(macroCaption, source, macroCaption);
        // Nested calls are looked up in the source: for a page that calls A, where A calls B, work
        // goes from A to B and is then empty.
        auto nested = macrosOn(macroCaption);
        work.insert(work.end(), nested.begin(), nested.end());
    }
    return caption;
}

} // namespace tarvik

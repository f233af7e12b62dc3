// Packing a macro with the macro pages it needs: the walk, the copy, the package and its hash.
#include "service/SavedBlockArchive.h"

#include "macros/CustomBlock.h"
#include "service/SavedBlockArchivePages.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <map>

namespace tarvik::SavedBlockArchive {

namespace {

/// The parts of a project that copying these macro pages reads: the pages, their blocks, the
/// wires among those, their drawing objects and the constants. The nodes are shared with the
/// project, which stays untouched; copying from this instead of the whole project keeps a
/// package's cost to the size of the block, not of the project it sits in.
QvnProject macroPart(QvnProject& project, const std::vector<std::string>& names,
                     const MacroPageBlocks& blocks) {
    // Macro pages bear their name behind an asterisk, so the name "Pump" is looked up as "*Pump"
    // here and in the maps below.
    std::set<std::string, std::less<>> captions;
    for (const std::string& name : names) {
        captions.insert("*" + name);
    }
    // The section elements are new while their children are shared pointers, so filling the
    // sections leaves the project's own lists as they were.
    auto root = XmlNode::make(project.root()->name, project.root()->attributes);
    auto pages = root->append(XmlNode::make("PAGES"));
    for (const QvnPage& page : project.pages()) {
        if (captions.contains(page.caption())) {
            pages->children.push_back(page.node);
        }
    }
    auto modules = root->append(XmlNode::make("MODULES"));
    std::set<std::int64_t> ids;
    for (const std::string& caption : captions) {
        // at() throws for a caption without an entry, so the names must come from a walk over this
        // same map.
        for (const XmlNodePtr& node : blocks.at(caption)) {
            modules->children.push_back(node);
            ids.insert(node->intAttribute("ID").value_or(0));
        }
    }
    root->append(project.constantsSection());
    auto connections = root->append(XmlNode::make("CONNECTIONS"));
    // A wire counts as inside only when its end names a collected block; an end without the
    // attribute is outside. Both ends are required below, so no wire is left pointing at a block
    // that was not taken.
    const auto inBlock = [&](const XmlNode& wire, std::string_view end) {
        const auto id = wire.intAttribute(end);
        return id && ids.contains(*id);
    };
    // Each group is rebuilt with its attributes, even when none of its wires is kept; pushing into
    // the original group would change the project.
    for (const XmlNodePtr& group : project.section("CONNECTIONS")->children) {
        auto kept = connections->append(XmlNode::make(group->name, group->attributes));
        for (const XmlNodePtr& wire : group->children) {
            if (inBlock(*wire, "IN_MODULE_ID") && inBlock(*wire, "OUT_MODULE_ID")) {
                kept->children.push_back(wire);
            }
        }
    }
    auto graphics = root->append(XmlNode::make("PROJECT_GRAPHICS"));
    for (const XmlNodePtr& graphic : project.graphicsSection()->children) {
        const std::string* page = graphic->findAttribute("PAGE");
        if (page != nullptr && captions.contains(*page)) {
            graphics->children.push_back(graphic);
        }
    }
    return QvnProject(root);
}

} // namespace

FailureError::FailureError(Failure failure)
    : Error(failure == Failure::notABlock ? "Obsah není uložený blok."
                                          : "Blok v projektu nemá svůj list makra."),
      failure(failure) {}

std::vector<std::string> requiredMacros(std::string_view name, QvnProject& project,
                                        const CatalogView& catalog) {
    return walkMacros(name, macroPageBlocks(project), catalog);
}

void copyMacros(const std::vector<std::string>& names, QvnProject& source, QvnProject& target,
                const CatalogView& catalog) {
    // The queue gives breadth-first order. If A calls B and C, and B calls A, it runs A, B, C and
    // then drops the second A through the taken set, so macros that call each other still end.
    std::deque<std::string> queue(names.begin(), names.end());
    std::set<std::string, std::less<>> taken;
    const MacroPageBlocks blocks = macroPageBlocks(source);
    while (!queue.empty()) {
        const std::string name = std::move(queue.front());
        queue.pop_front();
        if (!taken.insert(name).second) {
            continue;
        }
        const std::string caption = "*" + name;
        // The target's own page wins, and the walk stops there: macros called only by the source's
        // version are not brought along.
        if (firstPage(target, caption)) {
            continue;
        }
        const std::optional<QvnPage> from = firstPage(source, caption);
        if (!from) {
            continue;
        }
        target.addPage(caption);
        const std::optional<QvnPage> to = firstPage(target, caption);
        // The new page already has its caption. The remaining attributes are copied as they are,
        // link attributes included, which is why package() strips them afterwards.
        for (const auto& [key, value] : from->node->attributes) {
            if (key != "CAPTION") {
                to->node->setAttribute(value, key);
            }
        }
        target.copyPageContents(caption, source, caption);
        // Calls are read from the source's blocks, gathered once before the loop, so the additions
        // to the target do not affect which macros follow.
        const std::vector<std::string> called = calledMacros(blocks.at(caption), catalog);
        queue.insert(queue.end(), called.begin(), called.end());
    }
}

std::string package(std::string_view name, QvnProject& project,
                    const std::optional<std::string>& savedAs, const CatalogView& catalog) {
    const std::string caption = "*" + std::string(name);
    if (!firstPage(project, caption)) {
        throw FailureError(Failure::missingPage);
    }
    QvnProject packed(QvnProject::newProjectRoot(QvnProject::creatorName()));
    // The profile goes along with the package; a project without one gives an empty attribute.
    packed.root()->setAttribute(project.root()->attribute("PROFILE").value_or(""), "PROFILE");
    const MacroPageBlocks blocks = macroPageBlocks(project);
    // The walk runs on the whole project, but the copy reads just the part that the walk selected.
    const std::vector<std::string> required = walkMacros(name, blocks, catalog);
    QvnProject part = macroPart(project, required, blocks);
    copyMacros(required, part, packed, catalog);
    // Stripping the links makes the package independent of the copy's link state. Otherwise
    // stamping a copy would change its own hash, and it would look modified at once.
    for (const QvnPage& page : packed.pages()) {
        for (const std::string_view attribute : linkAttributes) {
            removeFirstAttribute(*page.node, attribute);
        }
    }
    if (savedAs && *savedAs != name) {
        const std::string savedCaption = "*" + *savedAs;
        if (firstPage(packed, savedCaption)) {
            // A dependency already bears the saved name: it moves aside first.
            const std::set<std::string, std::less<>> captions = macroCaptions(packed);
            // Packing "Motor" to be saved as "Pump" when it calls a macro "Pump" first moves that
            // one to "Pump 2", or to "Pump 3" if "Pump 2" is there too. Only then is "*Pump" free
            // for the block itself.
            int n = 2;
            while (captions.contains(savedCaption + " " + std::to_string(n))) {
                ++n;
            }
            packed.renamePage(savedCaption, savedCaption + " " + std::to_string(n));
        }
        packed.renamePage(caption, savedCaption);
    }
    // The packed tree is this call's own and is dropped next: it needs no copy to be written.
    return packed.dataInPlace(QvnProject::FileFormat::tarvikXML);
}

std::string package(std::string_view projectData, std::string_view name,
                    const CatalogView& catalog) {
    QvnProject project = QvnProject::read(projectData);
    return package(name, project, std::nullopt, catalog);
}

std::string hash(std::string_view bytes) {
    // These are the standard FNV-1a start value and, below, its prime; the exclusive or comes
    // before the multiplication. Empty input returns the start value itself, "cbf29ce484222325".
    // Stored hashes are compared with new ones, so changing any of this would make linked copies
    // look modified.
    std::uint64_t value = 0xcbf29ce484222325ULL;
    for (const char c : bytes) {
        // Without the cast, a byte from 0x80 up would be sign-extended where char is signed and
        // would flip the upper bits too, giving other hashes on other platforms.
        value ^= static_cast<unsigned char>(c);
        // The product wraps modulo 2^64, which is defined for unsigned integers and part of the
        // algorithm.
        value *= 0x100000001b3ULL;
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

std::string packageHash(std::string_view name, QvnProject& project, const CatalogView& catalog) {
    try {
        // Just the archive's own failure becomes an empty string; other exceptions pass to the
        // caller.
        return hash(package(name, project, std::nullopt, catalog));
    } catch (const FailureError&) {
        return "";
    }
}

std::string kind(std::string_view name, QvnProject& project) {
    // A name that is not among the code blocks counts as a macro.
    const std::vector<std::string> custom = CustomBlock::codeBlockNames(project);
    return std::ranges::find(custom, name) != custom.end() ? "custom" : "macro";
}

std::string summary(std::string_view name, QvnProject& project, const CatalogView& catalog) {
    const MacroInterface pins = project.macroPins(name, catalog);
    // Inputs A and B, parameter T and output Q give "A, B, T → Q"; a side without pins is left
    // empty around the arrow. The lists point into pins, which must outlive them.
    const auto join = [](const std::vector<const MacroPin*>& list) {
        std::string text;
        for (const MacroPin* pin : list) {
            text += (text.empty() ? "" : ", ") + pin->name;
        }
        return text;
    };
    std::vector<const MacroPin*> in;
    for (const auto* group : {&pins.inputs, &pins.params}) {
        for (const MacroPin& pin : *group) {
            in.push_back(&pin);
        }
    }
    std::vector<const MacroPin*> out;
    for (const MacroPin& pin : pins.outputs) {
        out.push_back(&pin);
    }
    return join(in) + " \u2192 " + join(out);
}

std::string uniqueName(std::string_view name, const std::set<std::string, std::less<>>& captions) {
    const std::string base(name);
    if (!captions.contains("*" + base)) {
        return base;
    }
    // The number is added to the whole name, without reading one already there: with "A" and "A 2"
    // taken, "A" becomes "A 3", while "A 2" becomes "A 2 2".
    int n = 2;
    while (captions.contains("*" + base + " " + std::to_string(n))) {
        ++n;
    }
    return base + " " + std::to_string(n);
}

bool wouldRecurse(std::string_view name, std::string_view pageCaption, QvnProject& project,
                  const CatalogView& catalog) {
    // A page without the asterisk is not a macro, so nothing placed on it can close a circle.
    if (!pageCaption.starts_with('*')) {
        return false;
    }
    // The list starts with the macro itself, so its own page is refused as well as the page of
    // anything it calls. If A calls B, placing A on "*B" gives true. A macro without a page gives
    // an empty list and so false.
    const std::vector<std::string> required = requiredMacros(name, project, catalog);
    return std::ranges::find(required, pageCaption.substr(1)) != required.end();
}

} // namespace tarvik::SavedBlockArchive

// Materialisation: template instances become "Macro" blocks calling a macro page built by the
// template (or imported from its library), in a working copy of the project.
#include "macros/BuiltinMacros.h"

#include "Error.h"
#include "macros/MacroBuilder.h"
#include "service/SavedBlockArchive.h"

#include <algorithm>
#include <set>

namespace tarvik::BuiltinMacros {

namespace {

/// A page built or imported in one round may hold instances itself; a template that contains
/// itself, directly or through others, would otherwise never end.
constexpr int maxRounds = 16;

// Only the GUID decides. An ordinary "Macro" block has another GUID and is no instance, which is
// what lets the rounds of materialize() come to an end.
bool isInstance(const XmlNode& node) {
    if (node.name != "MODULE") {
        return false;
    }
    const std::string* guid = node.findAttribute("GUID");
    return guid && !guid->empty() && templateWithGUID(*guid).has_value();
}

/// The instances among the MODULE children of the MODULES section; reads without creating it.
std::vector<QvnModule> instancesIn(const QvnProject& project) {
    // Collected into a list before anything is changed, because expanding an instance can add
    // modules to this very section while its children would still be being walked. The entries
    // refer to the project's own nodes, so edits through them reach the project.
    std::vector<QvnModule> instances;
    if (XmlNodePtr modules = project.root()->child("MODULES")) {
        for (const XmlNodePtr& node : modules->children) {
            if (isInstance(*node)) {
                instances.push_back(QvnModule{node});
            }
        }
    }
    return instances;
}

std::optional<QvnPage> pageWithCaption(QvnProject& project, std::string_view caption) {
    for (const QvnPage& page : project.pages()) {
        if (page.caption() == caption) {
            return page;
        }
    }
    return std::nullopt;
}

/// Gives the instance's pins of one group the template's names and type codes by position, so
/// that rebuilding them from the macro's interface keeps their values and wires.
void namePins(XmlNode& block, std::string_view group, std::string_view element,
              const std::vector<MacroPin>& pins) {
    // An absent section is created even for an empty pin list, so a Dice instance gets an empty
    // PARAM_PINS.
    XmlNodePtr section = block.child(group);
    if (!section) {
        section = block.append(XmlNode::make(std::string(group)));
    }
    // Existing pins are renamed in place and keep their other attributes; missing ones are
    // appended. With one IN_PIN present and the inputs D, C and R, the first becomes D, and C and
    // R are added. Pins beyond the template's count stay as they are.
    for (std::size_t j = 0; j < pins.size(); ++j) {
        XmlNodePtr pin = j < section->children.size()
                             ? section->children[j]
                             : section->append(XmlNode::make(std::string(element)));
        pin->setAttribute(pins[j].name, "PIN_NAME");
        pin->setAttribute(pins[j].type, "TYPE");
    }
}

} // namespace

QvnProject materialize(const QvnProject& project, const CatalogView& catalog) {
    if (instancesIn(project).empty()) {
        return project;
    }
    // Without a "Macro" definition there is no GUID to turn instances into, so the project goes
    // back with its instances still in it.
    const BlockDef* macro = catalog.blockOfType("Macro");
    if (macro == nullptr) {
        return project;
    }
    // The expansion edits nodes in place, so it needs a tree of its own to leave the caller's
    // project alone.
    QvnProject working(project.root()->copy());
    // Each round scans afresh. If the page of a template A holds a Dice, round 1 converts A and
    // creates that page, round 2 converts the Dice, and round 3 finds nothing and stops. Instances
    // left after the last round stay unconverted.
    for (int round = 0; round < maxRounds; ++round) {
        std::vector<QvnModule> instances = instancesIn(working);
        if (instances.empty()) {
            break;
        }
        expandInstances(instances, working, macro->guid, catalog);
    }
    return working;
}

void expandInstances(const std::vector<QvnModule>& instances, QvnProject& project,
                     std::string_view macroGUID, const CatalogView& catalog) {
    for (const QvnModule& block : instances) {
        // Looked up again, since extension templates can change after the scan; a block whose
        // template has gone is left as it is.
        std::optional<Template> t = templateWithGUID(block.guid());
        if (!t) {
            continue;
        }
        std::string name = macroPage(*t, project, catalog);
        namePins(*block.node, "IN_PINS", "IN_PIN", t->inputs);
        namePins(*block.node, "PARAM_PINS", "PARAM_PIN", t->params);
        namePins(*block.node, "OUT_PINS", "OUT_PIN", t->outputs);
        // From here on the block no longer counts as an instance, so the next scan passes over it.
        // MACRO_NAME takes the name without the asterisk: the page "*Dice" is called as "Dice".
        block.node->setAttribute(std::string(macroGUID), "GUID");
        block.node->setAttribute(name, "MACRO_NAME");
        // The pins come from the page, not from the template, so a reused page decides the
        // interface. The pins must have been named by now, or their values and wires could not be
        // matched.
        project.applyMacroPins(block, project.macroPins(name, catalog));
    }
}

std::string macroPage(const Template& t, QvnProject& project, const CatalogView& catalog) {
    std::vector<QvnPage> pages = project.pages();
    for (const QvnPage& page : pages) {
        // Lets all instances of a template share one page: the first Dice creates and marks it,
        // the second finds the mark. A page that merely has the same caption is not taken.
        if (page.node->attribute(macroAttribute) == t.name && page.isMacro()) {
            return page.caption().substr(1);
        }
    }
    std::set<std::string, std::less<>> captions;
    for (const QvnPage& page : pages) {
        captions.insert(page.caption());
    }
    std::string name = t.name;
    // With "*Dice" and "*Dice2" already present but unmarked, the name becomes "Dice3".
    for (int n = 2; captions.contains("*" + name); ++n) {
        name = t.name + std::to_string(n);
    }
    // A failed import returns before it changes the project, so the page can still be built below
    // under the same name.
    if (t.library) {
        if (auto imported = importLibrary(t, *t.library, name, project, catalog)) {
            return *imported;
        }
    }
    std::string caption = project.addPage("*" + name);
    if (auto page = pageWithCaption(project, caption)) {
        // Without this mark the next instance would build a second page, and restoreInstances()
        // would not recognise this one after a read.
        page->node->setAttribute(t.name, macroAttribute);
    }
    MacroBuilder builder(project, caption, catalog);
    builder.addInterface(t.inputs, t.params, t.outputs);
    if (t.build) {
        t.build(builder);
    }
    return name;
}

std::optional<std::string> importLibrary(const Template& t,
                                         const std::vector<std::uint8_t>& library,
                                         std::string_view name, QvnProject& project,
                                         const CatalogView& catalog) {
    // Only Error counts as unreadable bytes; other exceptions pass on to the caller.
    std::optional<QvnProject> source;
    try {
        source = QvnProject::read(
            std::string_view(reinterpret_cast<const char*>(library.data()), library.size()));
    } catch (const Error&) {
        return std::nullopt;
    }
    if (!pageWithCaption(*source, "*" + t.name)) {
        return std::nullopt;
    }
    // Asked before any renaming, while the library still knows the macro by the template's name.
    // The first entry is taken to be that macro itself, so the loop below starts at 1.
    std::vector<std::string> required = SavedBlockArchive::requiredMacros(t.name, *source, catalog);
    std::set<std::string, std::less<>> taken;
    for (const QvnPage& page : project.pages()) {
        taken.insert(page.caption());
    }
    // Renaming happens in the library's project, so a clash never alters a page the target already
    // has. The caller must pass a name that is free there, as macroPage() does.
    const std::string wanted(name);
    if (wanted != t.name) {
        source->renamePage("*" + t.name, "*" + wanted);
    }
    // The macros the template's page calls keep their names unless the project already has
    // such a page; a clash gets " 2", " 3" ...
    std::vector<std::string> partNames;
    for (std::size_t i = 1; i < required.size(); ++i) {
        const std::string& original = required[i];
        std::string renamed = original;
        // The wanted name is tested separately because its page is not in the project yet. If
        // "*Filter" and "*Filter 2" are taken, Filter becomes "Filter 3".
        for (int n = 2; taken.contains("*" + renamed) || renamed == wanted; ++n) {
            renamed = original + " " + std::to_string(n);
        }
        if (renamed != original) {
            source->renamePage("*" + original, "*" + renamed);
        }
        partNames.push_back(renamed);
    }
    project.importPage("*" + wanted, *source, "*" + wanted);
    // The pages are found again by caption to be marked. The part names were free before the
    // import, so no page that was already there gets a part mark and is later removed by
    // restoreInstances().
    for (const QvnPage& page : project.pages()) {
        std::string caption = page.caption();
        if (caption == "*" + wanted) {
            page.node->setAttribute(t.name, macroAttribute);
        } else if (std::any_of(partNames.begin(), partNames.end(),
                               [&](const std::string& part) { return caption == "*" + part; })) {
            page.node->setAttribute(t.name, partAttribute);
        }
    }
    return wanted;
}

} // namespace tarvik::BuiltinMacros

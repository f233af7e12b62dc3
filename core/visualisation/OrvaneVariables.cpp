/*
 * Lists the unwired input and parameter pins of a project's blocks as JSON entries, and turns a
 * chosen pin into one that a page element drives. Both paths resolve pins through the catalog with
 * the root's PROFILE attribute, so the module, pin and param of an entry lead back to the same pin
 * while the project stays unchanged. Adding checks the block, the pin and the variable definition
 * before it changes the project, then places the variable, wires it and rewrites the bindings in
 * the stored document. Nothing is kept between calls.
 */
#include "visualisation/OrvaneVariables.h"

#include "catalog/BlockCatalog.h"
#include "project/QvnProject.h"
#include "visualisation/OrvaneJson.h"

#include <algorithm>
#include <set>
#include <string>
#include <utility>

namespace tarvik::OrvaneVariables {

namespace {

using PinKey = std::pair<std::int64_t, std::int64_t>;

// The module and pin at the receiving end of each wire. An id missing from a wire counts as 0, and
// several wires into one pin leave a single entry.
std::set<PinKey> wiredPins(const std::vector<QvnConnection>& wires) {
    std::set<PinKey> pins;
    for (const QvnConnection& wire : wires) {
        pins.insert({wire.inModuleID().value_or(0), wire.inPinID().value_or(0)});
    }
    return pins;
}


// The catalog type looked up for the new block. A pin that takes any type gets a BoolVar, as does
// a value outside the enum.
const char* variableType(PinDataType type) {
    switch (type) {
    case PinDataType::longInt:
        return "LongVar";
    case PinDataType::floating:
        return "FloatVar";
    case PinDataType::integer:
        return "IntVar";
    case PinDataType::boolean:
    case PinDataType::any:
        break;
    }
    return "BoolVar";
}

// The parser has bounded the depth, so the walk through groups is bounded too.
void rebind(nlohmann::json& list, std::string_view element, std::int64_t variable) {
    for (nlohmann::json& item : list) {
        if (!item.is_object()) {
            continue;
        }
        if (const nlohmann::json* id = OrvaneJson::member(item, "id");
            id != nullptr && OrvaneJson::text(*id) == element) {
            // Replaces the whole binding, whatever it held. Pin 0 is the variable's output, the
            // one that add wires to the block. The walk goes on after a match, so elements sharing
            // an id are all bound.
            item["binding"] = {{"module", variable}, {"pin", 0}};
        }
        if (const auto children = item.find("children");
            children != item.end() && children->is_array()) {
            rebind(*children, element, variable);
        }
    }
}

// An array member, made empty when missing or of another kind.
nlohmann::json& arrayMember(nlohmann::json& object, const char* key) {
    // Indexing inserts a null when the key is missing, which the check below turns into an empty
    // array. The caller must pass an object, since indexing any other kind but null throws. A
    // document written back may therefore gain empty lists.
    nlohmann::json& member = object[key];
    if (!member.is_array()) {
        member = nlohmann::json::array();
    }
    return member;
}

void rebindDocument(QvnProject& project, std::string_view element, std::int64_t variable) {
    const auto raw = project.orvaneDocument();
    if (!raw) {
        return;
    }
    // A document that does not parse, or whose top level is not an object, stays stored as it is.
    std::optional<nlohmann::json> document = OrvaneJson::parse(*raw);
    if (!document || !document->is_object()) {
        return;
    }
    // The pages list itself first, as any list of elements: only their groups are walked.
    nlohmann::json& pages = arrayMember(*document, "pages");
    rebind(pages, element, variable);
    for (nlohmann::json& page : pages) {
        if (page.is_object()) {
            rebind(arrayMember(page, "elements"), element, variable);
        }
    }
    if (const auto found = document->find("template");
        found != document->end() && found->is_object()) {
        rebind(arrayMember(*found, "elements"), element, variable);
    }
    if (const auto text = OrvaneJson::write(*document)) {
        project.setOrvaneDocument(std::vector<std::uint8_t>(text->begin(), text->end()));
    }
}

} // namespace

std::string_view typeText(PinDataType type) {
    switch (type) {
    case PinDataType::boolean:
        return "bool";
    case PinDataType::longInt:
        return "long";
    case PinDataType::floating:
        return "float";
    case PinDataType::integer:
    case PinDataType::any:
        break;
    }
    return "int";
}

nlohmann::json inputs(QvnProject& project, const BlockCatalog& catalog) {
    // Inputs and parameters are looked up in separate sets, so a wire into input 1 does not hide
    // parameter 1 of the same block.
    const std::set<PinKey> wiredInputs = wiredPins(project.inputConnections());
    const std::set<PinKey> wiredParams = wiredPins(project.paramConnections());
    const std::string profile = project.root()->attribute("PROFILE").value_or("");
    nlohmann::json entries = nlohmann::json::array();
    for (const QvnModule& module : project.modules()) {
        if (module.page().starts_with("*")) {
            continue;
        }
        const BlockDef* def = catalog.block(module.guid());
        // The suffix also matches the blocks that add places, such as "FloatVar", so a new
        // variable's own pins do not turn up in the next listing.
        if (def == nullptr || def->type.ends_with("Var") || def->type == "Macro IO") {
            continue;
        }
        const ResolvedPins pins = catalog.resolvedPins(module, profile);
        const std::int64_t id = module.id();
        const std::string name = module.name();
        const auto list = [&](const std::vector<ResolvedPin>& side, bool param,
                              const std::set<PinKey>& wired) {
            for (const ResolvedPin& pin : side) {
                if (pin.label == "En" || wired.contains({id, pin.index})) {
                    continue;
                }
                entries.push_back({{"module", id},
                                   {"pin", pin.index},
                                   {"param", param},
                                   {"name", name + "." + pin.label},
                                   {"type", typeText(pin.type)}});
            }
        };
        list(pins.inputs, false, wiredInputs);
        list(pins.params, true, wiredParams);
    }
    return entries;
}

std::optional<QvnModule> add(QvnProject& project, std::int64_t moduleID, std::int64_t pinIndex,
                             bool param, std::string_view element, const BlockCatalog& catalog) {
    const std::optional<QvnModule> block = project.module(moduleID);
    if (!block) {
        return std::nullopt;
    }
    const std::string profile = project.root()->attribute("PROFILE").value_or("");
    const ResolvedPins pins = catalog.resolvedPins(*block, profile);
    const std::vector<ResolvedPin>& side = param ? pins.params : pins.inputs;
    // The comparison is made in 64 bits, before anything is narrowed.
    const auto target = std::find_if(side.begin(), side.end(),
                                     [&](const ResolvedPin& p) { return p.index == pinIndex; });
    if (target == side.end()) {
        return std::nullopt;
    }
    // Taken from the pin found rather than cast from the argument: 4294967297 cut to 32 bits would
    // otherwise pass for pin 1.
    const int pin = target->index;
    const BlockDef* variable = catalog.blockOfType(variableType(target->type));
    if (variable == nullptr) {
        return std::nullopt;
    }

    const std::int64_t x = block->node->intAttribute("X").value_or(0);
    const std::int64_t y = block->node->intAttribute("Y").value_or(0);
    // The block's position moved 160 to the left, but no nearer the edge than 10, and 26 down per
    // pin index. For pin 2 of a block at 500, 200 that gives 340, 252; a block at x 100 would give
    // -60, so its variable lands at 10.
    const PagePoint at{std::max<std::int64_t>(shiftedCoordinate(x, -160), 10),
                       shiftedCoordinate(y, std::int64_t{26} * pin)};
    QvnModule added = project.addModule(*variable, block->page(), at);
    // The variable takes over the block's THREAD_ID, or 0 when the block has none.
    added.node->setAttribute(std::to_string(block->node->intAttribute("THREAD_ID").value_or(0)),
                             "THREAD_ID");
    project.addConnection({added.id(), PinRef::Side::output, 0},
                          {moduleID, param ? PinRef::Side::parameter : PinRef::Side::input, pin});
    // Comes last because the binding needs the new module's id. The block and its wire stay even
    // when there is no document or no element with that id.
    rebindDocument(project, element, added.id());
    return added;
}

} // namespace tarvik::OrvaneVariables

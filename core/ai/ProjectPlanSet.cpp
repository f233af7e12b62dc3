/*
 * Converts a project plan to JSON and back, counts its blocks and translates pin data types.
 * Decoding starts with one reader for the whole document; its lists hand their elements to
 * functions such as readMacro, which open a reader of their own for the nested object. Writing
 * goes the other way and builds the nested arrays before PlanJson::dump makes the text. Optional
 * lists without a value leave no key, while blocks, wires and pages are always written.
 */
#include "ai/ProjectPlanSet.h"

#include "ai/PlanJson.h"

#include <algorithm>

namespace tarvik {

namespace {

using Wires = std::vector<std::vector<std::string>>;

nlohmann::json blocksJson(const std::vector<ProjectPlan::Block>& blocks) {
    nlohmann::json array = nlohmann::json::array();
    for (const ProjectPlan::Block& block : blocks) {
        array.push_back(PlanJson::writeBlock(block));
    }
    return array;
}

nlohmann::json pinsJson(const std::vector<ProjectPlanSet::Pin>& pins) {
    nlohmann::json array = nlohmann::json::array();
    for (const ProjectPlanSet::Pin& pin : pins) {
        // nlohmann::json takes a list of pairs that start with a string as an object, so this is
        // {"name": ...} and not an array. A pin without a type keeps just that key.
        nlohmann::json object = {{"name", pin.name}};
        if (pin.type) {
            object["type"] = *pin.type;
        }
        array.push_back(std::move(object));
    }
    return array;
}

ProjectPlanSet::Pin readPin(const nlohmann::json& value, const std::string& path) {
    const PlanJson::Reader reader(value, path);
    return {reader.requiredText("name"), reader.optionalText("type")};
}

// Macros and pages hold their blocks in a plain vector, so a key left out becomes an empty list
// and cannot be told from one later.
std::vector<ProjectPlan::Block> blocksOf(const PlanJson::Reader& reader) {
    return reader.optionalList("blocks", PlanJson::readBlock)
        .value_or(std::vector<ProjectPlan::Block>{});
}

Wires wiresOf(const PlanJson::Reader& reader) {
    return reader.optionalList("wires", PlanJson::readWire).value_or(Wires{});
}

ProjectPlanSet::Macro readMacro(const nlohmann::json& value, const std::string& path) {
    const PlanJson::Reader reader(value, path);
    ProjectPlanSet::Macro macro;
    macro.name = reader.requiredText("name");
    macro.inputs = reader.optionalList("inputs", readPin);
    macro.params = reader.optionalList("params", readPin);
    macro.outputs = reader.optionalList("outputs", readPin);
    macro.blocks = blocksOf(reader);
    macro.wires = wiresOf(reader);
    return macro;
}

ProjectPlanSet::Page readPage(const nlohmann::json& value, const std::string& path) {
    const PlanJson::Reader reader(value, path);
    // Items in braces are evaluated from left to right, so the name is read before the blocks and
    // wires. Their order must also match the members of Page.
    return {reader.requiredText("name"), blocksOf(reader), wiresOf(reader)};
}

// Changes its own copy and only the letters A to Z, so the result does not depend on the locale.
std::string asciiLower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return text;
}

} // namespace

std::string ProjectPlanSet::jsonText(bool pretty) const {
    nlohmann::json object = nlohmann::json::object();
    if (name) {
        object["name"] = *name;
    }
    if (explanation) {
        object["explanation"] = *explanation;
    }
    // An empty list is written as [], an absent one has no key. The pin lists of a macro and
    // remove follow the same rule.
    if (macros) {
        nlohmann::json& array = object["macros"] = nlohmann::json::array();
        for (const Macro& macro : *macros) {
            nlohmann::json entry = {
                {"name", macro.name}, {"blocks", blocksJson(macro.blocks)}, {"wires", macro.wires}};
            if (macro.inputs) {
                entry["inputs"] = pinsJson(*macro.inputs);
            }
            if (macro.params) {
                entry["params"] = pinsJson(*macro.params);
            }
            if (macro.outputs) {
                entry["outputs"] = pinsJson(*macro.outputs);
            }
            array.push_back(std::move(entry));
        }
    }
    nlohmann::json& pageArray = object["pages"] = nlohmann::json::array();
    for (const Page& page : pages) {
        pageArray.push_back(
            {{"name", page.name}, {"blocks", blocksJson(page.blocks)}, {"wires", page.wires}});
    }
    if (remove) {
        object["remove"] = *remove;
    }
    return PlanJson::dump(object, pretty);
}

ProjectPlanSet ProjectPlanSet::decode(std::string_view text) {
    const nlohmann::json document = PlanJson::parse(text);
    const PlanJson::Reader reader(document, "");
    ProjectPlanSet plan;
    plan.name = reader.optionalText("name");
    plan.explanation = reader.optionalText("explanation");
    plan.macros = reader.optionalList("macros", readMacro);
    // Pages falls back to an empty list, whereas macros and remove keep the optional they get from
    // the reader.
    plan.pages = reader.optionalList("pages", readPage).value_or(std::vector<Page>{});
    plan.remove = reader.optionalList("remove", PlanJson::text);
    return plan;
}

// A macro's blocks count once, however many pages use it. One macro of 3 blocks with pages of 10
// and 5 blocks makes 18, the figure PlanValidator holds against its project limit.
std::size_t ProjectPlanSet::blockCount() const {
    std::size_t count = 0;
    if (macros) {
        for (const Macro& macro : *macros) {
            count += macro.blocks.size();
        }
    }
    for (const Page& page : pages) {
        count += page.blocks.size();
    }
    return count;
}

std::string ProjectPlanSet::dataTypeCode(const std::optional<std::string>& typeName) {
    if (!typeName) {
        return "1";
    }
    // "INT16" is folded to "int16" and gives "I", and "Real" gives "F". A name outside these
    // lists, such as "word", falls through to "1", just like an absent one.
    const std::string lower = asciiLower(*typeName);
    if (lower == "int" || lower == "i" || lower == "integer" || lower == "int16") {
        return "I";
    }
    if (lower == "long" || lower == "l" || lower == "int32") {
        return "L";
    }
    if (lower == "float" || lower == "f" || lower == "real" || lower == "double") {
        return "F";
    }
    return "1";
}

// Not a full inverse of dataTypeCode: "double" becomes "F" and comes back as "float". Codes are
// compared exactly, so a lower-case "i" yields "bool".
std::string ProjectPlanSet::typeName(std::string_view dataTypeCode) {
    if (dataTypeCode == "I") {
        return "int";
    }
    if (dataTypeCode == "L") {
        return "long";
    }
    if (dataTypeCode == "F") {
        return "float";
    }
    return "bool";
}

} // namespace tarvik

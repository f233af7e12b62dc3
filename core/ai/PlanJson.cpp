/*
 * Converts between JSON text and plans, refusing malformed input with a PlanFormatError that names
 * the position or the key. On the way in, the text is cut to its outermost braces and parsed, and
 * a Reader on each object hands its members to the read functions together with their path, such
 * as "set.Cmd", for the messages. On the way out, the write functions build JSON values and dump
 * turns them into text, where failure is an empty string and not an exception.
 */
#include "ai/PlanJson.h"

#include "ai/PlanFormatError.h"
#include "ai/PlanNumber.h"

#include <cmath>

namespace tarvik::PlanJson {

namespace {

/// True when some number inside is NaN or infinite, which JSON cannot carry.
bool holdsNonFinite(const nlohmann::json& value) {
    // Only floating-point numbers can be non-finite; arrays and objects are searched to any depth.
    if (value.is_number_float()) {
        return !std::isfinite(value.get<double>());
    }
    if (value.is_structured()) {
        for (const nlohmann::json& child : value) {
            if (holdsNonFinite(child)) {
                return true;
            }
        }
    }
    return false;
}

// Booleans become 1 and 0. Integers are read as double too, so one beyond 2^53 may lose its last
// digits. Null, arrays and objects are refused.
PlanValue readValue(const nlohmann::json& value, const std::string& path) {
    if (value.is_boolean()) {
        return PlanValue::number(value.get<bool>() ? 1 : 0);
    }
    if (value.is_number()) {
        return PlanValue::number(value.get<double>());
    }
    if (value.is_string()) {
        return PlanValue::text(value.get<std::string>());
    }
    wrongType(path);
}

template <class Value, class Read>
std::optional<std::map<std::string, Value>> readMap(const Reader& reader, std::string_view key,
                                                    const Read& read) {
    const nlohmann::json* object = reader.member(key);
    // A missing key gives none while "{}" gives an empty map, and writeBlock keeps the two apart
    // as well.
    if (object == nullptr) {
        return std::nullopt;
    }
    const std::string where = reader.path(key);
    if (!object->is_object()) {
        wrongType(where);
    }
    std::map<std::string, Value> values;
    for (const auto& [name, value] : object->items()) {
        values.emplace(name, read(value, where + "." + name));
    }
    return values;
}

} // namespace

// Drops what stands around the object, as in a reply with a sentence before and after it. The cut
// goes to the last "}", so a later brace in the surrounding text is kept and makes the parse fail.
std::string_view cutObject(std::string_view text) {
    const std::size_t open = text.find('{');
    const std::size_t close = text.rfind('}');
    // Without a usable pair of braces the text goes on unchanged, and the parser reports what is
    // wrong with it.
    if (open == std::string_view::npos || close == std::string_view::npos || open > close) {
        return text;
    }
    return text.substr(open, close - open + 1);
}

// Positions in error messages count from the start of the cut text, not of the text given.
nlohmann::json parse(std::string_view text) {
    return parseWhole(cutObject(text));
}

nlohmann::json parseWhole(std::string_view text) {
    try {
        return nlohmann::json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::parse_error& error) {
        throw PlanFormatError("chybný JSON na pozici " + std::to_string(error.byte));
    } catch (const nlohmann::json::out_of_range&) {
        throw PlanFormatError("chybný JSON: číslo mimo rozsah");
    }
}

std::string dump(const nlohmann::json& value, bool pretty) {
    // The library would write NaN and infinity as null without an error, so the value is searched
    // for them first.
    if (holdsNonFinite(value)) {
        return {};
    }
    try {
        return value.dump(pretty ? 2 : -1);
    } catch (const nlohmann::json::type_error&) {
        return {};
    }
}

Reader::Reader(const nlohmann::json& value, std::string path)
    : m_value(value), m_path(std::move(path)) {
    // Checked once here, so the lookups in member() can rely on having an object. An empty path
    // means the plan itself.
    if (!m_value.is_object()) {
        throw PlanFormatError(m_path.empty() ? std::string("plán není objekt JSON")
                                             : "\"" + m_path + "\" není objekt");
    }
}

const nlohmann::json* Reader::member(std::string_view key) const {
    const auto found = m_value.find(key);
    // A key set to null counts as missing, so a required one is then reported as missing and not
    // as having the wrong type.
    if (found == m_value.end() || found->is_null()) {
        return nullptr;
    }
    return &*found;
}

std::string Reader::path(std::string_view key) const {
    // With the path "a" the key "b" gives "a.b"; at the top level the key stands alone.
    return m_path.empty() ? std::string(key) : m_path + "." + std::string(key);
}

void Reader::missing(std::string_view key) const {
    throw PlanFormatError("chybí klíč \"" + path(key) + "\"");
}

std::string Reader::requiredText(std::string_view key) const {
    const nlohmann::json* value = member(key);
    if (value == nullptr) {
        // Always throws, so the value is not null below.
        missing(key);
    }
    return text(*value, path(key));
}

std::optional<std::string> Reader::optionalText(std::string_view key) const {
    const nlohmann::json* value = member(key);
    if (value == nullptr) {
        return std::nullopt;
    }
    return text(*value, path(key));
}

void wrongType(const std::string& path) {
    throw PlanFormatError("\"" + path + "\" má chybný typ");
}

std::string text(const nlohmann::json& value, const std::string& path) {
    if (!value.is_string()) {
        wrongType(path);
    }
    return value.get<std::string>();
}

ProjectPlan readPlan(const nlohmann::json& value, const std::string& path) {
    const Reader reader(value, path);
    ProjectPlan plan;
    plan.name = reader.optionalText("name");
    plan.explanation = reader.optionalText("explanation");
    // Both lists are required, unlike the name and the explanation. The first problem found
    // throws, so no half-read plan is returned.
    plan.blocks = reader.requiredList("blocks", readBlock);
    plan.wires = reader.requiredList("wires", readWire);
    return plan;
}

ProjectPlan::Block readBlock(const nlohmann::json& value, const std::string& path) {
    const Reader reader(value, path);
    ProjectPlan::Block block;
    block.id = reader.requiredText("id");
    block.type = reader.requiredText("type");
    block.thread = reader.optionalText("thread");
    block.set = readMap<PlanValue>(reader, "set", readValue);
    // Attributes must be text, while "set" above also takes numbers and booleans.
    block.attr = readMap<std::string>(reader, "attr", text);
    block.inv = reader.optionalList("inv", text);
    block.macro = reader.optionalText("macro");
    return block;
}

std::vector<std::string> readWire(const nlohmann::json& value, const std::string& path) {
    if (!value.is_array()) {
        wrongType(path);
    }
    std::vector<std::string> ends;
    // An array of any length is taken, and each end must be text. A wrong one is named by its
    // index, as in "[1]" for the second.
    for (std::size_t i = 0; i < value.size(); ++i) {
        ends.push_back(text(value[i], path + "[" + std::to_string(i) + "]"));
    }
    return ends;
}

nlohmann::json writeValue(const PlanValue& value) {
    if (value.kind == PlanValue::Kind::Text) {
        return value.textValue;
    }
    // A whole number is written as an integer, as a double would come out as "5.0" instead of "5".
    // readValue gives the same number for both.
    if (PlanNumber::isPlainInteger(value.numberValue)) {
        return static_cast<std::int64_t>(value.numberValue);
    }
    return value.numberValue;
}

// Optional parts are written only when set, so readBlock finds the same keys present or absent.
// The JSON object sorts its keys, so the order of these assignments does not show in the text.
nlohmann::json writeBlock(const ProjectPlan::Block& block) {
    nlohmann::json object = nlohmann::json::object();
    object["id"] = block.id;
    object["type"] = block.type;
    if (block.thread) {
        object["thread"] = *block.thread;
    }
    if (block.set) {
        // The object is created before the loop, so an empty set is still written, as "{}".
        nlohmann::json& set = object["set"] = nlohmann::json::object();
        for (const auto& [pin, value] : *block.set) {
            set[pin] = writeValue(value);
        }
    }
    if (block.attr) {
        object["attr"] = *block.attr;
    }
    if (block.inv) {
        object["inv"] = *block.inv;
    }
    if (block.macro) {
        object["macro"] = *block.macro;
    }
    return object;
}

} // namespace tarvik::PlanJson

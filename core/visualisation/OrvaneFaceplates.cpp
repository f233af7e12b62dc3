/*
 * Replaces each "faceplate" element of a list by the members of the definition it names, scaled,
 * moved and bound to the instance's tag. expand() copies other elements as they are and calls
 * expandInstance() for instances; that collects the instance's values, runs the members through
 * transform() and substitute(), expands nested instances and finally lays the instance's own props
 * over the result. A nested instance is transformed before it is expanded, so the outer tag,
 * position and scale reach the inner members. The input is only read; the result consists of
 * copies.
 */
#include "visualisation/OrvaneFaceplates.h"

#include "project/PagePoint.h"
#include "simulator/SimValue.h"
#include "visualisation/OrvaneJson.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <vector>

namespace tarvik::OrvaneFaceplates {

namespace {

using Json = nlohmann::json;

// Depth counts from 0, so four levels are expanded and a fifth yields nothing. This also ends the
// recursion of a definition that contains itself.
constexpr int maxNesting = 3;

// Numbers that are not finite count as 0; the rest saturate at the ends of 64 bits.
std::int64_t clampedInt(double value) {
    return std::isfinite(value) ? saturatingInt(value) : 0;
}

// Halves go up, towards positive infinity: 2.5 becomes 3 and -2.5 becomes -2.
std::int64_t rounded(double value) {
    return std::isfinite(value) ? clampedInt(std::floor(value + 0.5)) : 0;
}

double numberOr0(const Json& object, const char* key) {
    return OrvaneJson::numberMember(object, key).value_or(0);
}

std::string textOr(const Json& object, const char* key, std::string fallback = {}) {
    const Json* value = OrvaneJson::member(object, key);
    return value ? OrvaneJson::text(*value).value_or(std::move(fallback)) : fallback;
}

// Blank means absent, null, empty text or the number 0. Strings are settled before the number
// check, so the text "0" is not blank.
bool isBlank(const Json* value) {
    if (value == nullptr || value->is_null()) {
        return true;
    }
    if (value->is_string()) {
        return value->get_ref<const std::string&>().empty();
    }
    const auto number = OrvaneJson::number(*value);
    return number && *number == 0;
}

// An empty array passes, so a definition with no elements expands to nothing without being
// reported as missing.
bool isArrayOfObjects(const Json* value) {
    return value != nullptr && value->is_array() &&
           std::all_of(value->begin(), value->end(), [](const Json& v) { return v.is_object(); });
}

Json objectOr(const Json& object, const char* key) {
    const Json* value = OrvaneJson::member(object, key);
    return value != nullptr && value->is_object() ? *value : Json::object();
}

// The search resumes behind the inserted text, so a replacement that itself contains the pattern
// cannot loop forever. The pattern must not be empty.
void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

// What one instance gives its members.
struct Instance {
    std::string tag;
    // Put in front of each member id, so that two instances of one definition do not share ids.
    std::string prefix;
    // The ids as the definition writes them, without the prefix and including those of children.
    std::set<std::string> localIDs;
    double sx = 1;
    double sy = 1;
    std::int64_t x0 = 0;
    std::int64_t y0 = 0;
};

void noteIDs(const Json& elements, std::set<std::string>& ids) {
    for (const Json& element : elements) {
        if (const Json* id = OrvaneJson::member(element, "id"); id && id->is_string()) {
            ids.insert(id->get<std::string>());
        }
        if (const Json* children = OrvaneJson::member(element, "children");
            isArrayOfObjects(children)) {
            noteIDs(*children, ids);
        }
    }
}

// The key is the name of the member that holds the value; it matters only for an array called
// "targets". There, ids from inside the definition get the prefix and others stay: with prefix
// "m1__" and local id "led", ["led", "p2"] becomes ["m1__led", "p2"].
Json substitute(const Json& value, const Instance& instance, std::string_view key = {}) {
    if (value.is_string()) {
        std::string text = value.get<std::string>();
        if (!instance.tag.empty()) {
            replaceAll(text, "{$}", instance.tag);
        }
        return text;
    }
    if (value.is_array()) {
        Json result = Json::array();
        for (const Json& element : value) {
            if (key == "targets" && element.is_string() &&
                instance.localIDs.contains(element.get<std::string>())) {
                result.push_back(instance.prefix + element.get<std::string>());
            } else {
                result.push_back(substitute(element, instance));
            }
        }
        return result;
    }
    if (value.is_object()) {
        Json result = Json::object();
        for (const auto& [name, entry] : value.items()) {
            // A "tag" text of "$" becomes the instance's tag, and "$.Speed" with tag "Pump1"
            // becomes "Pump1.Speed". With an empty tag the placeholders stay as they are.
            if (name == "tag" && entry.is_string() && !instance.tag.empty()) {
                const std::string& text = entry.get_ref<const std::string&>();
                if (text == "$" || text.starts_with("$.")) {
                    result[name] = instance.tag + text.substr(1);
                    continue;
                }
            }
            result[name] = substitute(entry, instance, name);
        }
        return result;
    }
    return value;
}

Json transform(const Json& element, const Instance& instance) {
    Json result = element;
    result["id"] = instance.prefix + textOr(element, "id");
    // Offsets are scaled before the origin is applied. An instance 300 wide of a definition 200
    // wide has scale 1.5, so a member at x 20 with width 40 gets offset 30 from the instance's x
    // and width 60.
    result["x"] = shiftedCoordinate(instance.x0, rounded(numberOr0(element, "x") * instance.sx));
    result["y"] = shiftedCoordinate(instance.y0, rounded(numberOr0(element, "y") * instance.sy));
    result["w"] = rounded(numberOr0(element, "w") * instance.sx);
    result["h"] = rounded(numberOr0(element, "h") * instance.sy);
    result["props"] = substitute(objectOr(element, "props"), instance);
    if (const Json* binding = OrvaneJson::member(element, "binding")) {
        result["binding"] = substitute(*binding, instance);
    }
    if (const Json* children = OrvaneJson::member(element, "children");
        isArrayOfObjects(children)) {
        Json moved = Json::array();
        // Children get the same origin and scale as their parent, so their coordinates count from
        // the corner of the faceplate, not of the parent.
        for (const Json& child : *children) {
            moved.push_back(transform(child, instance));
        }
        result["children"] = std::move(moved);
    }
    return result;
}

std::vector<Json> expandInstance(const Json& instanceElement, const Json& document, int depth,
                                 const MissingDefinition& missing) {
    const Json props = objectOr(instanceElement, "props");
    const std::string name = textOr(props, "faceplate");
    if (depth > maxNesting) {
        return {};
    }
    const Json* definitions = OrvaneJson::member(document, "faceplates");
    const Json* definition = nullptr;
    if (isArrayOfObjects(definitions)) {
        // The first definition of a name wins.
        for (const Json& candidate : *definitions) {
            if (const Json* n = OrvaneJson::member(candidate, "name");
                n != nullptr && OrvaneJson::text(*n) == name) {
                definition = &candidate;
                break;
            }
        }
    }
    const Json* members = definition ? OrvaneJson::member(*definition, "elements") : nullptr;
    if (!isArrayOfObjects(members)) {
        // Reported both when no definition has the name and when its "elements" is not an array of
        // objects. For a nested instance the id already carries the outer prefixes.
        if (missing) {
            missing(textOr(instanceElement, "id"), name);
        }
        return {};
    }

    Instance instance;
    instance.tag = textOr(props, "tag");
    const double dw = numberOr0(*definition, "w");
    const double dh = numberOr0(*definition, "h");
    // A definition without a positive width or height leaves its members unscaled in that
    // direction.
    instance.sx = dw > 0 ? numberOr0(instanceElement, "w") / dw : 1;
    instance.sy = dh > 0 ? numberOr0(instanceElement, "h") / dh : 1;
    instance.x0 = clampedInt(numberOr0(instanceElement, "x"));
    instance.y0 = clampedInt(numberOr0(instanceElement, "y"));
    instance.prefix = textOr(instanceElement, "id") + "__";
    noteIDs(*members, instance.localIDs);
    const Json childProps = objectOr(props, "childProps");
    const Json* actionsValue = OrvaneJson::member(props, "actions");
    const Json actions =
        actionsValue != nullptr && actionsValue->is_array() ? *actionsValue : Json::array();
    const std::string tooltipText = textOr(props, "tooltip");
    const std::optional<std::string> tooltip =
        tooltipText.empty() ? std::nullopt : std::optional(tooltipText);
    const Json* hint = OrvaneJson::member(props, "hint");

    std::vector<Json> collected;
    for (const Json& member : *members) {
        // The transform has to come before the type check: a nested instance with tag "$.Motor"
        // inside one with tag "Pump1" must already read "Pump1.Motor" when it is expanded in turn.
        Json moved = transform(member, instance);
        if (textOr(moved, "type") == "faceplate") {
            for (Json& nested : expandInstance(moved, document, depth + 1, missing)) {
                collected.push_back(std::move(nested));
            }
        } else {
            collected.push_back(std::move(moved));
        }
    }

    // Nested members have already received the props of their inner instance. Overrides of the
    // outer instance therefore replace inner ones, while a hint or tooltip set further in is kept.
    for (Json& member : collected) {
        Json mp = objectOr(member, "props");
        const std::string id = textOr(member, "id");
        // A member of a nested instance keeps the inner prefix in its override name: "a__b__c"
        // under instance "a" is looked up as "b__c".
        if (id.starts_with(instance.prefix)) {
            const Json* overrides =
                OrvaneJson::member(childProps, id.substr(instance.prefix.size()));
            if (overrides != nullptr && overrides->is_object()) {
                // Whole values are replaced, not merged, and placeholders in them are not filled
                // with this instance's tag, because substitution has already run.
                for (const auto& [key, value] : overrides->items()) {
                    mp[key] = value;
                }
            }
        }
        // Checked after the overrides, so an override that blanks the hint lets the instance's
        // hint in.
        if (!isBlank(hint) && isBlank(OrvaneJson::member(mp, "hint"))) {
            mp["hint"] = *hint;
        }
        if (tooltip && isBlank(OrvaneJson::member(mp, "tooltip"))) {
            mp["tooltip"] = *tooltip;
        }
        if (!actions.empty()) {
            // Actions are appended, so those of an inner instance come before those of the outer
            // one.
            const Json* existing = OrvaneJson::member(mp, "__fpActions");
            Json joined = existing != nullptr && existing->is_array() ? *existing : Json::array();
            for (const Json& action : actions) {
                joined.push_back(action);
            }
            mp["__fpActions"] = std::move(joined);
        }
        member["props"] = std::move(mp);
    }
    return collected;
}

} // namespace

Json expand(const Json& elements, const Json& document, const MissingDefinition& missing) {
    Json result = Json::array();
    if (!elements.is_array()) {
        return result;
    }
    for (const Json& element : elements) {
        const Json* type = OrvaneJson::member(element, "type");
        if (type != nullptr && OrvaneJson::text(*type) == "faceplate") {
            // The members take the place of their instance, which keeps the order of the list.
            for (Json& member : expandInstance(element, document, 0, missing)) {
                result.push_back(std::move(member));
            }
        } else {
            result.push_back(element);
        }
    }
    return result;
}

// An absent value and one that strictNumber() rejects both count as 0.
std::int64_t roundedInt(const Json* value) {
    if (value == nullptr) {
        return 0;
    }
    const auto number = OrvaneJson::strictNumber(*value);
    return number ? rounded(*number) : 0;
}

} // namespace tarvik::OrvaneFaceplates

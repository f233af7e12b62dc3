/*
 * Flattens a visualisation document into pages that Kalmet can show, working on a copy so the
 * caller's document stays as it was. Control enters at prepare, which passes one array of pages
 * through the helpers: each rewrites it in place and appends a report line for what is lost. Popup
 * openings are gathered from the finished pages and then decide which popup pages get their
 * parameters filled in. Tag references are resolved last, through one resolver whose losses join
 * the same list of lines. Input of the wrong type is treated as absent throughout.
 */
#include "interchange/OrvaneKalmetHMI.h"

#include "interchange/KalmetJson.h"
#include "visualisation/OrvaneFaceplates.h"
#include "visualisation/OrvaneJson.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace tarvik::OrvaneKalmetHMI {

namespace {

using Json = nlohmann::json;
using Params = std::map<std::string, std::string>;
using Openings = std::unordered_map<std::string, std::vector<Params>>;

// The fallback stands in both for a missing key and for a value that OrvaneJson::text turns into
// no text.
std::string textOr(const Json& object, std::string_view key, std::string fallback = {}) {
    const Json* value = OrvaneJson::member(object, key);
    return value ? OrvaneJson::text(*value).value_or(std::move(fallback)) : fallback;
}

// A missing key or a value that is no boolean matches neither true nor false, so callers can test
// for an explicit setting and let absence mean the default.
bool isBoolean(const Json& object, std::string_view key, bool wanted) {
    const Json* value = OrvaneJson::member(object, key);
    return value != nullptr && value->is_boolean() && value->get<bool>() == wanted;
}

/// A list of objects as it stands; anything else, or a list holding anything but objects,
/// counts as the empty list.
Json objectList(const Json* value) {
    return KalmetJson::objectsIn(value);
}

Json objectList(const Json& object, std::string_view key) {
    return objectList(OrvaneJson::member(object, key));
}

/// The faceplate instances of one list replaced by their members, noting what is lost.
Json expandElements(const Json& elements, const Json& document, std::vector<std::string>& lines) {
    // Actions are looked for before the expansion, because afterwards the instances that carried
    // them have been replaced by their members.
    for (const Json& element : elements) {
        if (textOr(element, "type") != "faceplate") {
            continue;
        }
        const Json* props = OrvaneJson::member(element, "props");
        const Json* actions = props ? OrvaneJson::member(*props, "actions") : nullptr;
        if (actions != nullptr && actions->is_array() && !actions->empty()) {
            lines.push_back("Prvek " + textOr(element, "id") +
                            ": akce instance faceplatu Kalmet nezná, ve Kalmetu chybí.");
        }
    }
    // The expansion calls this for an instance whose faceplate it cannot find, so the loss is
    // reported under the element's id and the faceplate's name.
    const auto reportMissingFaceplate = [&lines](const std::string& id, const std::string& name) {
        lines.push_back("Prvek " + id + ": faceplate „" + name +
                        "“ v projektu chybí, ve Kalmetu chybí.");
    };
    Json expanded = OrvaneFaceplates::expand(elements, document, reportMissingFaceplate);
    // Kalmet has no faceplate actions; the line above already told the user.
    for (Json& element : expanded) {
        // The iterator is checked for an object first, since erasing by key throws on other JSON
        // types.
        if (auto props = element.find("props"); props != element.end() && props->is_object()) {
            props->erase("__fpActions");
        }
    }
    return expanded;
}

// Renames a template element so its id does not clash with a page's own. Targets are renamed only
// when they name another template element: with template ids {"a"}, id "a" and targets ["a", "x"]
// become "tpl_a" and ["tpl_a", "x"]. An element without an id gets just "tpl_".
void prefixTemplateElement(Json& element, const std::unordered_set<std::string>& templateIds) {
    element["id"] = "tpl_" + textOr(element, "id");
    auto props = element.find("props");
    if (props == element.end() || !props->is_object()) {
        return;
    }
    auto targets = props->find("targets");
    // A list with even one target that is not a string is left whole, as get<std::string> would
    // throw on that entry.
    if (targets == props->end() || !targets->is_array() ||
        !std::all_of(targets->begin(), targets->end(),
                     [](const Json& t) { return t.is_string(); })) {
        return;
    }
    for (Json& target : *targets) {
        if (templateIds.contains(target.get<std::string>())) {
            target = "tpl_" + target.get<std::string>();
        }
    }
}

// Puts the template's elements on the pages that take it. The template is expanded once, before
// the loop over pages, so its losses are reported once and not again for each page.
void placeTemplate(Json& pages, const Json& document, std::vector<std::string>& lines) {
    const Json* templateObject = OrvaneJson::member(document, "template");
    if (templateObject == nullptr || !templateObject->is_object()) {
        return;
    }
    Json elements = expandElements(objectList(*templateObject, "elements"), document, lines);
    if (elements.empty()) {
        return;
    }
    // The ids are collected in full before the first one is prefixed, because targets still hold
    // the old names and may point to an element later in the list.
    std::unordered_set<std::string> ids;
    for (const Json& element : elements) {
        if (const Json* id = OrvaneJson::member(element, "id"); id && id->is_string()) {
            ids.insert(id->get<std::string>());
        }
    }
    for (Json& element : elements) {
        prefixTemplateElement(element, ids);
    }
    for (Json& page : pages) {
        // Only an explicit false for "useTemplate" keeps the template off an ordinary page; a page
        // without the setting gets it.
        if (isBoolean(page, "popup", true) || isBoolean(page, "useTemplate", false)) {
            continue;
        }
        // The template's elements come first and the page's own follow. The page's elements can be
        // moved from because the joined list replaces them right after.
        Json joined = elements;
        for (Json& own : page["elements"]) {
            joined.push_back(std::move(own));
        }
        page["elements"] = std::move(joined);
    }
}

/// The chain of every page from its topmost ancestor down to itself, cycles cut.
void fillBreadcrumbs(Json& pages) {
    // When pages share an id, try_emplace keeps the first, so a parent reference leads to the
    // earliest page with that id.
    std::unordered_map<std::string, std::size_t> firstWithId;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        firstWithId.try_emplace(textOr(pages[i], "id"), i);
    }
    for (std::size_t p = 0; p < pages.size(); ++p) {
        Json& page = pages[p];
        bool hasBreadcrumb = false;
        // Pages without a breadcrumb element are skipped, which saves building a chain that
        // nothing would show.
        for (const Json& element : page["elements"]) {
            hasBreadcrumb = hasBreadcrumb || textOr(element, "type") == "breadcrumb";
        }
        if (!hasBreadcrumb) {
            continue;
        }
        std::vector<Json> chain;
        // Visited pages are marked by index, which ends the walk when parents form a cycle. If A
        // has parent B and B has parent A, the walk from A collects A, B and stops, giving the
        // path B, A.
        std::vector<bool> visited(pages.size(), false);
        std::size_t current = p;
        for (;;) {
            visited[current] = true;
            chain.push_back(
                {{"id", textOr(pages[current], "id")}, {"name", textOr(pages[current], "name")}});
            const Json* parent = OrvaneJson::member(pages[current], "parent");
            if (parent == nullptr || !parent->is_string()) {
                break;
            }
            // An unknown parent ends the chain without an error, so the page reached so far counts
            // as the topmost one.
            const auto found = firstWithId.find(parent->get<std::string>());
            if (found == firstWithId.end() || visited[found->second]) {
                break;
            }
            current = found->second;
        }
        // The walk goes upwards, so pump, hall, home is turned round into home, hall, pump.
        std::reverse(chain.begin(), chain.end());
        const Json path = chain;
        for (Json& element : page["elements"]) {
            if (textOr(element, "type") != "breadcrumb") {
                continue;
            }
            // Props that are missing or no object are replaced first, since indexing by key throws
            // on a JSON string, number or array.
            if (!element.contains("props") || !element["props"].is_object()) {
                element["props"] = Json::object();
            }
            element["props"]["path"] = path;
        }
    }
}

// A newline is left out because parseParams already uses it as a separator between pairs.
bool isWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

std::string trimmed(std::string_view text) {
    while (!text.empty() && isWhiteSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isWhiteSpace(text.back())) {
        text.remove_suffix(1);
    }
    return std::string(text);
}

/// "a=1; b = 2" or {"a": 1, "b": "2"} as a parameter set.
Params parseParams(const Json* value) {
    // An empty set is the answer for a missing value and for one that is neither object nor
    // string, so the opening still counts, as one without parameters.
    Params params;
    if (value == nullptr) {
        return params;
    }
    if (value->is_object()) {
        for (const auto& [key, entry] : value->items()) {
            params[key] = entry.is_string() ? entry.get<std::string>()
                                            : OrvaneJson::write(entry).value_or("");
        }
        return params;
    }
    if (!value->is_string()) {
        return params;
    }
    const std::string& text = value->get_ref<const std::string&>();
    std::size_t start = 0;
    // For "a=1; b = 2" the first piece ends at 3 and gives a = "1"; the second starts at 4, ends
    // at the size 10 and gives b = "2"; start is then 11 and the loop ends. The comparison also
    // admits start equal to the size, where the piece is empty and is ignored.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find_first_of(",;\n", start), text.size());
        const std::string_view piece(text.data() + start, end - start);
        // The split is at the first equals sign, so "a=b=c" gives a the value "b=c". Pieces
        // without an equals sign or with a blank key are dropped, and a repeated key keeps its
        // last value.
        if (const std::size_t equals = piece.find('='); equals != std::string_view::npos) {
            std::string key = trimmed(piece.substr(0, equals));
            if (!key.empty()) {
                params[std::move(key)] = trimmed(piece.substr(equals + 1));
            }
        }
        start = end + 1;
    }
    return params;
}

// The map iterates in key order, so "b=2;a=1" and "a=1;b=2" both give "a=1,b=2" and compare as the
// same parameter set.
std::string paramsKey(const Params& params) {
    std::string key;
    for (const auto& [name, value] : params) {
        key += (key.empty() ? "" : ",") + name + "=" + value;
    }
    return key;
}

// Records the parameter set of each popup opening under the id of the page it opens. Openings come
// from popup elements and from popup steps inside actions, and the method calls itself for child
// elements. An opening without parameters is recorded as an empty set, so it counts as different
// from one that has some.
void collectPopupOpenings(const Json& element, Openings& openings) {
    const Json* propsValue = OrvaneJson::member(element, "props");
    const Json props = propsValue && propsValue->is_object() ? *propsValue : Json::object();
    if (textOr(element, "type") == "popup") {
        if (const Json* page = OrvaneJson::member(props, "page"); page && page->is_string()) {
            openings[page->get<std::string>()].push_back(
                parseParams(OrvaneJson::member(props, "params")));
        }
    }
    for (const Json& action : objectList(props, "actions")) {
        for (const Json& step : objectList(action, "do")) {
            const Json* page = OrvaneJson::member(step, "page");
            if (textOr(step, "type") == "popup" && page && page->is_string()) {
                openings[page->get<std::string>()].push_back(
                    parseParams(OrvaneJson::member(step, "params")));
            }
        }
    }
    for (const Json& child : objectList(element, "children")) {
        collectPopupOpenings(child, openings);
    }
}

Json substituteParams(const Json& value, const Params& params) {
    if (value.is_string()) {
        std::string text = value.get<std::string>();
        // Keys are applied one after another in name order, so a value may bring in a placeholder
        // for a later key: with a = "{b}" and b = "2", the text "{a}" becomes "{b}" and then "2".
        for (const auto& [key, replacement] : params) {
            const std::string placeholder = "{" + key + "}";
            // The search goes on behind the inserted text. Without that, a value containing its
            // own placeholder, such as a = "x{a}", would be replaced forever.
            for (std::size_t at = text.find(placeholder); at != std::string::npos;
                 at = text.find(placeholder, at + replacement.size())) {
                text.replace(at, placeholder.size(), replacement);
            }
        }
        return text;
    }
    if (value.is_structured()) {
        // Iterating over a JSON object yields its values, so placeholders in object keys stay as
        // they are.
        Json result = value;
        for (auto& entry : result) {
            entry = substituteParams(entry, params);
        }
        return result;
    }
    return value;
}

/// A popup opened with one parameter set takes its values; one opened with several keeps its
/// placeholders, as Kalmet has only the one page, and the user is told.
void substitutePopupParams(Json& pages, const Openings& openings, std::vector<std::string>& lines) {
    for (Json& page : pages) {
        if (!isBoolean(page, "popup", true)) {
            continue;
        }
        const auto found = openings.find(textOr(page, "id"));
        if (found == openings.end() || found->second.empty()) {
            continue;
        }
        const std::vector<Params>& list = found->second;
        // The set counts distinct parameter sets while the list counts openings: three openings
        // with two different sets give two keys, and the report line says 3×.
        std::set<std::string> keys;
        for (const Params& params : list) {
            keys.insert(paramsKey(params));
        }
        if (keys.size() >= 2) {
            lines.push_back("Pop-up „" + textOr(page, "name", textOr(page, "id")) +
                            "“ se otevírá s různými parametry (" + std::to_string(list.size()) +
                            "×); Kalmet má jednu stránku, texty {parametr} v ní zůstanou.");
            continue;
        }
        // The remaining case is one shared set; when it is empty there is nothing to put in.
        if (list.front().empty()) {
            continue;
        }
        for (Json& element : page["elements"]) {
            if (auto props = element.find("props"); props != element.end()) {
                *props = substituteParams(*props, list.front());
            }
        }
    }
}

// Names an alarm by its tag, or else by module and pin, as in "signál 2.5". A module or pin that
// is missing or not numeric is shown as 0. The tag name is gone once references are resolved, so
// this must read the alarm before that.
std::string alarmSource(const Json& alarm) {
    const Json* bindingValue = OrvaneJson::member(alarm, "binding");
    const Json binding = bindingValue && bindingValue->is_object() ? *bindingValue : Json::object();
    if (const Json* tag = OrvaneJson::member(binding, "tag"); tag && tag->is_string()) {
        return tag->get<std::string>();
    }
    const auto part = [&binding](std::string_view key) {
        const Json* value = OrvaneJson::member(binding, key);
        return std::to_string(value ? OrvaneJson::truncated(*value).value_or(0) : 0);
    };
    return "signál " + part("module") + "." + part("pin");
}

// A single entry that is not a string makes the whole list count as empty.
Json textList(const Json* value) {
    if (value == nullptr || !value->is_array() ||
        !std::all_of(value->begin(), value->end(), [](const Json& e) { return e.is_string(); })) {
        return Json::array();
    }
    return *value;
}

std::size_t listSize(const Json& document, std::string_view key) {
    const Json* value = OrvaneJson::member(document, key);
    return value && value->is_array() ? value->size() : 0;
}

} // namespace

// The steps run in this order because each reads what the one before wrote: the template
// elements must be expanded before they are copied onto pages, the pages must hold them before
// breadcrumbs and popup openings are read, and alarm sources are named before their tag
// references are resolved away.
Prepared prepare(const Json& document, const std::vector<OrvaneSignalSettings>& settings) {
    Prepared prepared;
    // Later steps write to this copy. Input that is no object becomes an empty one and passes
    // through the same steps.
    Json doc = document.is_object() ? document : Json::object();
    std::vector<std::string>& lines = prepared.lines;

    Json pages = objectList(doc, "pages");
    for (Json& page : pages) {
        // This gives each page an "elements" array even if it had none, which lets the later steps
        // index it without checking.
        page["elements"] = expandElements(objectList(page, "elements"), document, lines);
    }
    placeTemplate(pages, document, lines);
    fillBreadcrumbs(pages);

    // Openings are gathered from all pages before any popup is rewritten, since a popup may be
    // opened from a page that comes after it.
    Openings openings;
    for (const Json& page : pages) {
        for (const Json& element : page["elements"]) {
            collectPopupOpenings(element, openings);
        }
    }
    substitutePopupParams(pages, openings, lines);
    doc["pages"] = std::move(pages);

    const TagTable tags = tagTable(doc);
    for (const Json& alarm : objectList(doc, "alarms")) {
        prepared.alarmSources.push_back(alarmSource(alarm));
    }
    const Json* devices = OrvaneJson::member(doc, "devices");
    const DeviceDrivers drivers = deviceDrivers(devices ? *devices : Json());

    // One loss list serves pages, alarms, recipes and logs, so a tag used in several of them is
    // reported once.
    TagLosses losses;
    const TagResolver resolver(tags, drivers, losses);
    for (const char* key : {"pages", "alarms", "recipes"}) {
        if (auto value = doc.find(key); value != doc.end()) {
            *value = resolver.resolveReferences(*value);
        }
    }
    // The list of objects comes back empty if any entry is something else, so unequal sizes mean a
    // mixed list, and such logs are left untouched.
    if (const Json* logs = OrvaneJson::member(doc, "logs");
        logs && logs->is_array() && objectList(logs).size() == logs->size()) {
        Json rewritten = *logs;
        for (Json& log : rewritten) {
            log["keys"] = resolver.resolveLogKeys(textList(OrvaneJson::member(log, "keys")));
        }
        doc["logs"] = std::move(rewritten);
    }
    // The lines can be read only now, after all references have been resolved and the losses
    // noted.
    for (std::string& line : losses.lines()) {
        lines.push_back(std::move(line));
    }

    const std::size_t reports = listSize(doc, "reports");
    const std::size_t tasks = listSize(doc, "tasks");
    if (reports + tasks > 0) {
        lines.push_back("Reporty (" + std::to_string(reports) + ") a plánovač (" +
                        std::to_string(tasks) + ") se do Kalmeta nepřenáší.");
    }

    TagSignals signals = tagSignals(tags, settings);
    prepared.tagOf = std::move(signals.tagOf);
    prepared.settings = std::move(signals.settings);
    prepared.doc = std::move(doc);
    return prepared;
}

} // namespace tarvik::OrvaneKalmetHMI

/*
 * Writes the bytes of a blank visualisation document and reads single sections out of existing
 * bytes. The section readers parse the whole text anew on each call and keep nothing, so a caller
 * that needs several sections pays for several parses. Missing or unfit sections come back as
 * defaults or empty lists, not as errors.
 */
#include "visualisation/OrvaneDocument.h"

#include "project/QvnProject.h"
#include "visualisation/OrvaneJson.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace tarvik {

namespace {

// The view borrows the bytes, so it must not outlive them.
std::string_view textOf(OrvaneDocument::Bytes raw) {
    return {reinterpret_cast<const char*>(raw.data()), raw.size()};
}

// Depth first; the parser has bounded the depth, so the recursion is bounded too.
void collectBindings(const nlohmann::json& value, std::vector<OrvaneBinding>& found) {
    if (value.is_object()) {
        if (const nlohmann::json* binding = OrvaneJson::member(value, "binding");
            binding != nullptr && binding->is_object()) {
            if (auto read = OrvaneBinding::fromJson(*binding)) {
                found.push_back(read->withoutStation());
            }
        }
        // The walk also enters the binding object just read, so a "binding" nested inside another
        // one is found as well, after the outer one.
        for (const auto& element : value) {
            collectBindings(element, found);
        }
    } else if (value.is_array()) {
        for (const auto& element : value) {
            collectBindings(element, found);
        }
    }
}

} // namespace

std::optional<std::vector<std::uint8_t>> OrvaneDocument::empty() {
    // The explicit array() calls are needed because a plain brace list in nlohmann cannot express
    // an empty array.
    const nlohmann::json document = {
        {"version", 1},
        {"designSize", {{"width", 1280}, {"height", 800}}},
        {"pages",
         nlohmann::json::array(
             {{{"id", "p1"}, {"name", "Stránka 1"}, {"elements", nlohmann::json::array()}}})},
    };
    const std::optional<std::string> text = OrvaneJson::write(document);
    if (!text) {
        return std::nullopt;
    }
    return std::vector<std::uint8_t>(text->begin(), text->end());
}

std::int64_t OrvaneDocument::version(Bytes raw) {
    return QvnProject::orvaneVersion(textOf(raw));
}

OrvaneDocument::DesignSize OrvaneDocument::designSize(Bytes raw) {
    // The parsed document stays in a local because the pointers from member() refer into it.
    const nlohmann::json document = OrvaneJson::object(raw);
    DesignSize size;
    const nlohmann::json* design = OrvaneJson::member(document, "designSize");
    if (design == nullptr || !design->is_object()) {
        return size;
    }
    // Each side falls back on its own: a design size with only "width" 1024 reads as 1024 x 800.
    if (const nlohmann::json* width = OrvaneJson::member(*design, "width")) {
        size.width = OrvaneJson::integer(*width).value_or(size.width);
    }
    if (const nlohmann::json* height = OrvaneJson::member(*design, "height")) {
        size.height = OrvaneJson::integer(*height).value_or(size.height);
    }
    return size;
}

std::vector<std::string> OrvaneDocument::pageIDs(Bytes raw) {
    const nlohmann::json document = OrvaneJson::object(raw);
    std::vector<std::string> ids;
    const nlohmann::json* pages = OrvaneJson::member(document, "pages");
    // Pages are an array of objects or nothing: one stray element voids the list.
    if (pages == nullptr || !pages->is_array() ||
        !std::all_of(pages->begin(), pages->end(), [](const auto& p) { return p.is_object(); })) {
        return ids;
    }
    // A page without a text id is skipped, so a position in the result need not be the position of
    // the page.
    for (const auto& page : *pages) {
        if (const nlohmann::json* id = OrvaneJson::member(page, "id")) {
            if (auto text = OrvaneJson::text(*id)) {
                ids.push_back(std::move(*text));
            }
        }
    }
    return ids;
}

std::vector<OrvaneBinding> OrvaneDocument::bindings(Bytes raw) {
    const nlohmann::json document = OrvaneJson::object(raw);
    std::vector<OrvaneBinding> found;
    if (const nlohmann::json* pages = OrvaneJson::member(document, "pages")) {
        collectBindings(*pages, found);
    }
    return found;
}

} // namespace tarvik

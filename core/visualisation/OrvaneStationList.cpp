/*
 * Reads, resolves and extends the list of further stations in a visualisation document. Reading
 * turns the JSON array into a map by id; an entry's file text becomes a path through resolve, and
 * fileText goes the opposite way, making from a chosen path the text that withStation can store.
 * The functions work on the text and paths they are given and keep no state between calls.
 */
#include "visualisation/OrvaneStationList.h"

#include "visualisation/OrvaneJson.h"

#include <set>

namespace tarvik::OrvaneStationList {

namespace {

// A member's text; none when the value is no object or the member no text.
std::optional<std::string> textMember(const nlohmann::json& value, std::string_view key) {
    const nlohmann::json* member = OrvaneJson::member(value, key);
    return member != nullptr ? OrvaneJson::text(*member) : std::nullopt;
}

// The returned pointer leads into the document, which must outlive it.
const nlohmann::json* stationArray(const nlohmann::json& document) {
    const nlohmann::json* stations = OrvaneJson::member(document, "stations");
    return stations != nullptr && stations->is_array() ? stations : nullptr;
}

} // namespace

std::map<std::string, OrvaneStationEntry> read(std::string_view documentText) {
    std::map<std::string, OrvaneStationEntry> entries;
    const nlohmann::json document = OrvaneJson::object(documentText);
    const nlohmann::json* stations = stationArray(document);
    if (stations == nullptr) {
        return entries;
    }
    for (const nlohmann::json& station : *stations) {
        const std::optional<std::string> id = textMember(station, "id");
        const std::optional<std::string> file = textMember(station, "file");
        if (!id || !file) {
            continue;
        }
        const std::optional<std::string> name = textMember(station, "name");
        entries[*id] = OrvaneStationEntry{name.value_or(*id), *file};
    }
    return entries;
}

std::optional<std::filesystem::path> resolve(const std::string& file,
                                             const std::optional<std::filesystem::path>& folder) {
    if (file.starts_with('/')) {
        return std::filesystem::path(file);
    }
    if (!folder) {
        return std::nullopt;
    }
    return *folder / file;
}

std::string fileText(const std::filesystem::path& chosen,
                     const std::optional<std::filesystem::path>& folder) {
    const std::string path = chosen.string();
    if (!folder) {
        return path;
    }
    std::string prefix = folder->lexically_normal().string();
    // The closing slash keeps a sibling folder from matching: with folder /a/plan, /a/plan/x.q
    // gives x.q, while /a/plant/x.q stays whole. Only the folder is normalised; the chosen path is
    // compared as it stands.
    if (!prefix.ends_with('/')) {
        prefix += '/';
    }
    return path.starts_with(prefix) && path.size() > prefix.size() ? path.substr(prefix.size())
                                                                   : path;
}

std::optional<std::string> withStation(const std::optional<std::string_view>& documentText,
                                       const std::string& name, const std::string& file) {
    // Parsed whole and written back whole, so the document's other members are carried along.
    std::optional<nlohmann::json> document = OrvaneJson::parse(documentText.value_or("{}"));
    if (!document || !document->is_object()) {
        return std::nullopt;
    }
    // Entries of another shape stay as they are: adding a station loses nothing of the list.
    nlohmann::json stations = nlohmann::json::array();
    if (const nlohmann::json* existing = stationArray(*document)) {
        stations = *existing;
    }
    std::set<std::string> taken;
    for (const nlohmann::json& station : stations) {
        if (std::optional<std::string> id = textMember(station, "id")) {
            taken.insert(*id);
        }
    }
    // With two stations the count starts at 4, and if "s4" is taken the next try is "s5". The
    // length alone would not do, since entries may have been removed or given other ids.
    std::size_t number = stations.size() + 2;
    while (taken.contains("s" + std::to_string(number))) {
        ++number;
    }
    stations.push_back({{"id", "s" + std::to_string(number)}, {"name", name}, {"file", file}});
    (*document)["stations"] = std::move(stations);
    return OrvaneJson::write(*document);
}

} // namespace tarvik::OrvaneStationList

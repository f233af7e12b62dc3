#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tarvik {

/// One further station a visualisation document names: its shown name and its project file as
/// written in the document.
struct OrvaneStationEntry {
    std::string name;
    std::string file;
    bool operator==(const OrvaneStationEntry&) const = default;
};

/// The "stations" list of a visualisation document, read leniently and extended by one entry.
namespace OrvaneStationList {

/// The stations by id. Entries without a text "id" or "file" are passed over, a later entry of
/// the same id wins, and the name is the id unless a text "name" is given. Text that is no JSON
/// object, or a "stations" that is no array, names none.
std::map<std::string, OrvaneStationEntry> read(std::string_view documentText);

/// The station file's path: a path beginning with "/" as it stands, any other in the folder of
/// the document's file; none for a relative path while the document has no file.
std::optional<std::filesystem::path> resolve(const std::string& file,
                                             const std::optional<std::filesystem::path>& folder);

/// The file text stored for a chosen project: the part after the document's folder and "/"
/// when the chosen path lies below that folder, else the chosen path.
std::string fileText(const std::filesystem::path& chosen,
                     const std::optional<std::filesystem::path>& folder);

/// The document (none counts as "{}") with a new entry {"id", "name", "file"} appended to its
/// "stations" (begun when missing or no array); the id is "s" and a number, counting from the
/// list's length plus 2 past the ids already taken. None when the text is no JSON object or
/// cannot be written.
std::optional<std::string> withStation(const std::optional<std::string_view>& documentText,
                                       const std::string& name, const std::string& file);

} // namespace OrvaneStationList

} // namespace tarvik

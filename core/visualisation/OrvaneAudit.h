#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

/// The append-only record of who did what in a project's running visualisation: one compact
/// JSON object with sorted keys per line of "audit.jsonl".
class OrvaneAudit {
public:
    /// The log "audit.jsonl" in the given folder, or else in the project's data folder. Touches
    /// no file.
    explicit OrvaneAudit(const std::string& projectID,
                         const std::optional<std::filesystem::path>& folder = std::nullopt);

    const std::filesystem::path& file() const { return m_file; }

    /// Writes one entry of the seven known members; false (and nothing written) without a
    /// finite number "at" and a non-empty text "action", or when the line cannot be written.
    bool append(const nlohmann::json& entry);
    /// At most limit entries with a numeric "at" in [fromMs, toMs], newest first; entries of the
    /// same moment keep the order in which they were written.
    std::vector<nlohmann::json> entries(std::size_t limit, double fromMs, double toMs) const;
    /// The "auditLog" reply to a request {"id", "from", "to"}; none without a text "id". A
    /// missing "to" means nowMs.
    std::optional<std::string> queryReply(const nlohmann::json& request, double nowMs) const;

    /// The newest entries a page receives.
    static constexpr std::size_t pageLimit = 5000;

    /// The first count user-perceived characters (grapheme clusters) of a UTF-8 text.
    static std::string firstCharacters(std::string_view text, std::size_t count);
    /// Whether a UTF-8 text has more user-perceived characters than the count.
    static bool longerThan(std::string_view text, std::size_t count);
    /// Appends the bytes to the file in one write on a descriptor opened for appending, making
    /// the file and its folders when they are missing; false when that fails.
    static bool appendBytes(const std::filesystem::path& file, std::string_view bytes);
    /// The lines of a JSON-lines file that parse as JSON objects, in file order; none of a file
    /// that cannot be read.
    static std::vector<nlohmann::json> readObjects(const std::filesystem::path& file);

private:
    std::filesystem::path m_file;
    mutable std::mutex m_lock;
};

} // namespace tarvik

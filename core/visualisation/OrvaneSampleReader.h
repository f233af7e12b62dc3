#pragma once

#include "visualisation/OrvaneHistorian.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct sqlite3;

namespace tarvik {

/// Reads the historian's samples: a key's through the (key, t) index on any connection, and,
/// on a read-only connection of a report's own, a run of table rows in the order they were
/// written. Such a connection holds one read transaction from its opening on, so that every
/// statement it runs sees the same rows.
class OrvaneSampleReader {
public:
    using Sample = OrvaneHistorian::Sample;
    using Samples = OrvaneHistorian::Samples;
    /// The row numbers of the table, the first and the last, both included.
    struct Rows {
        std::int64_t first = 0;
        std::int64_t last = 0;
    };
    /// The position of each wanted key in the lists a scan fills.
    using KeyIndex = std::unordered_map<std::string_view, std::size_t>;

    /// The last sample of the key strictly before fromMs; none without one. read is cleared
    /// when the statement fails, so that a caller can tell a failure from a key without samples.
    static std::optional<Sample> previous(sqlite3* db, const std::string& key, double fromMs,
                                          bool& read);
    /// The distinct samples of the key with fromMs <= t <= toMs in ascending time (a moment's
    /// repeats in the order they were written); read is cleared when the statement fails.
    static std::vector<Sample> distinct(sqlite3* db, const std::string& key, double fromMs,
                                        double toMs, bool& read);
    /// Keeps the first of each repeated (t, v) of samples in ascending time.
    static void keepDistinct(std::vector<Sample>& samples);

    /// A read-only connection with its read transaction begun; none when the file cannot be
    /// opened or read. It reads through the page cache: a memory map of the pages a reader
    /// touched across a long history took longer to undo at its closing than the reads it
    /// saved.
    static std::unique_ptr<OrvaneSampleReader> open(const std::filesystem::path& url);
    ~OrvaneSampleReader();
    OrvaneSampleReader(const OrvaneSampleReader&) = delete;
    OrvaneSampleReader& operator=(const OrvaneSampleReader&) = delete;

    /// The table's row numbers as the transaction sees them; none when it is empty.
    const std::optional<Rows>& rows() const { return m_rows; }
    /// The samples of one key as OrvaneHistorian::samples gives them; none when a read fails.
    std::optional<Samples> samples(const std::string& key, double fromMs, double toMs) const;
    /// The samples a scan found for the key, in ascending time and distinct, with the key's
    /// last sample before fromMs; none when that read fails.
    std::optional<Samples> withPrevious(const std::string& key, double fromMs,
                                        std::vector<Sample> found) const;
    /// Appends to found[keys' position of its key] the (t, v) of every row numbered within
    /// one of the ranges whose key is one of keys and whose fromMs <= t <= toMs, in the order
    /// of the ranges and then of the rows. Gives the number of rows gone through; none when
    /// the read fails.
    std::optional<std::int64_t> scan(const std::vector<Rows>& ranges, const KeyIndex& keys,
                                     double fromMs, double toMs,
                                     std::vector<std::vector<Sample>>& found) const;

private:
    explicit OrvaneSampleReader(sqlite3* db);

    sqlite3* m_db = nullptr;
    std::optional<Rows> m_rows;
};

} // namespace tarvik

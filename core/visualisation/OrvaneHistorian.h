#pragma once

#include "visualisation/OrvaneLog.h"
#include "visualisation/WalCheckpointer.h"

#include <array>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace tarvik {

/// Records chosen live values of a project's visualisation into "history.sqlite" and answers
/// time-range queries. One instance per project and process (forProject); every operation holds
/// the instance's lock, so the connection runs without SQLite's own mutex.
///
/// Recorded rows are held in memory and written together in one transaction, sorted by key and
/// time: one commit per call would write an index page per sample. Queries and raw reads write
/// the held rows first, so readers in this process always see every recorded sample; a periodic
/// writeDue writes them when no more values come. Old rows are deleted a slice per call, so
/// that pruning an hour of rows never holds the lock for long.
class OrvaneHistorian {
public:
    /// A point [t, v] of a series, t in milliseconds since 1970.
    using Point = std::array<double, 2>;
    using Series = std::vector<Point>;

    struct Sample {
        double t = 0;
        double v = 0;
        bool operator==(const Sample&) const = default;
    };
    /// The last sample before a range and the distinct samples inside it, in ascending time.
    struct Samples {
        std::optional<Sample> earlier;
        std::vector<Sample> samples;
    };

    /// Rows held when a call's moment is this far past the oldest of them are written.
    static constexpr double heldSpanMs = 10'000;
    /// As many held rows are written at once.
    static constexpr std::size_t heldRowLimit = 10'000;
    /// Rows a failing database may keep in memory for the next attempt; older ones give way.
    static constexpr std::size_t keptRowLimit = 100'000;
    /// Rows one call deletes at most while a pruning pass is under way.
    static constexpr int pruneSliceRows = 2'000;
    /// Connections that read a report's keys at most, one per thread.
    static constexpr int readerLimit = 8;

    /// The process-wide historian of a project, opened on first use (its folder created); none
    /// when the database cannot be opened, and then the next call tries again.
    static std::shared_ptr<OrvaneHistorian> forProject(const std::string& projectID);
    /// Writes what every historian that forProject opened still holds: for the program's way
    /// out, however it was ended, since the process-wide map keeps them open to the last.
    static void writeAllHeld();
    /// The project's visualisation data folder; creates nothing. Every service of the project
    /// keeps its files here.
    static std::filesystem::path directory(const std::string& projectID);
    /// The folder name of a project ID: only Unicode letters, number characters, "-" and "_"
    /// are kept, so no ID can lead out of the data folder; "unknown" when nothing is left.
    static std::string folderName(std::string_view projectID);

    /// Opens (and creates) the database at the path and runs the schema; none when SQLite
    /// cannot open it.
    static std::unique_ptr<OrvaneHistorian> open(const std::filesystem::path& url);
    ~OrvaneHistorian();
    OrvaneHistorian(const OrvaneHistorian&) = delete;
    OrvaneHistorian& operator=(const OrvaneHistorian&) = delete;

    const std::filesystem::path& url() const { return m_url; }

    /// Replaces the logs, forgets the last samples of logs that are gone, then prunes. now in
    /// seconds since 1970.
    void setLogs(std::vector<OrvaneLog> logs, double now);
    /// Records the values that are due at the moment now (seconds since 1970).
    void record(const std::map<std::string, double>& values, double now);
    /// What record does besides recording, for the moments no values come: writes the held
    /// rows once the oldest is heldSpanMs old, and prunes when that is due or under way.
    void writeDue(double now);
    /// One series per distinct key, the previous point first, thinned to about maxPoints;
    /// empty when fromMs is not less than toMs.
    std::map<std::string, Series> query(const std::vector<std::string>& keys, int maxPoints,
                                        double fromMs, double toMs);
    /// The raw samples of one key for the reports.
    Samples samples(const std::string& key, double fromMs, double toMs);
    /// The raw samples of each distinct key, as samples gives them, read side by side on up
    /// to readerLimit connections of their own that all see the same rows: key by key, or in
    /// one pass over the table when the keys and the period cover much of it. use gets each
    /// key once, on the thread that read it: one key at a time per thread, several threads at
    /// once.
    void eachSamples(const std::vector<std::string>& keys, double fromMs, double toMs,
                     const std::function<void(const std::string&, Samples)>& use);
    /// Starts deleting the samples older than each log keeps them (the first slice at once, the
    /// rest by the following calls); now in seconds since 1970.
    void prune(double now);
    /// Whether a pruning pass has rows left to delete.
    bool pruning() const;

    /// The newest moment (milliseconds) of a row committed to the file; 0 before the first.
    double lastCommitted() const;
    /// The number of rows recorded but not yet written.
    std::size_t heldRows() const;

private:
    struct Row {
        std::string log;
        std::string key;
        double t = 0;
        double v = 0;
    };

    OrvaneHistorian(std::filesystem::path url, sqlite3* db);

    void pruneLocked(double nowMs);
    void pruneSliceLocked();
    void writeDueLocked(double nowMs);
    void writeHeldLocked();
    bool insertLocked(const std::vector<Row>& rows);
    void reduceLocked(const std::string& key, int maxPoints, double fromMs, double toMs,
                      Series& series) const;

    std::filesystem::path m_url;
    mutable std::mutex m_lock;
    std::vector<OrvaneLog> m_logs;
    std::map<std::string, Sample> m_last;
    double m_nextPrune = 0;
    /// The logs a pruning pass has still to go through, each with its cutoff in milliseconds.
    std::vector<std::pair<std::string, double>> m_pruning;
    std::vector<Row> m_held;
    double m_heldSince = 0;
    double m_retryAfter = 0;
    double m_lastCommitted = 0;
    sqlite3* m_db = nullptr;
    std::unique_ptr<WalCheckpointer> m_checkpointer;
    sqlite3_stmt* m_insert = nullptr;
};

} // namespace tarvik

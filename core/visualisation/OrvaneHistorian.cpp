/*
 * Filters live values into rows, holds them in memory and commits them in batches to one SQLite
 * table, which the range queries and report reads then draw on. A value passes from record into
 * the held rows and through writeHeldLocked and insertLocked into the file; calls that read
 * samples flush the held rows first. Functions whose names end in Locked expect the caller to hold
 * the instance lock, which is not recursive, so they must not call the public methods that take
 * it. Pruning is a list of logs with cutoffs, worked off in slices by record and writeDue. A
 * separate process-wide map with its own lock keeps one opened instance per project ID.
 */
#include "visualisation/OrvaneHistorian.h"

#include "AppData.h"
#include "visualisation/OrvaneSampleReader.h"
#include "visualisation/OrvaneSampleReaders.h"
#include "visualisation/SqliteStatement.h"

#include <sqlite3.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <thread>
#include <utility>

namespace tarvik {

namespace {

// Each statement can run again on an existing file, so every open executes the whole text. The
// index on key and time serves the range queries, the one on log and time serves the pruning.
constexpr const char* schema =
    "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;CREATE TABLE IF NOT EXISTS samples(log "
    "TEXT NOT NULL, key TEXT NOT NULL, t REAL NOT NULL, v REAL NOT NULL);CREATE INDEX IF NOT "
    "EXISTS samples_key_t ON samples(key, t);CREATE INDEX IF NOT EXISTS samples_log_t ON "
    "samples(log, t);";

// Joins a log's id and a key into one m_last entry; setLogs cuts at the first separator to get the
// log's id back.
constexpr char logSeparator = '\x01';
constexpr int busyTimeoutMs = 2000;
constexpr double pruneIntervalMs = 3'600'000;
constexpr double dayMs = 86'400'000;

bool exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

std::mutex& registryLock() {
    static std::mutex lock;
    return lock;
}

std::map<std::string, std::shared_ptr<OrvaneHistorian>>& registry() {
    static std::map<std::string, std::shared_ptr<OrvaneHistorian>> historians;
    return historians;
}

} // namespace

// Walks the ID code point by code point and copies the original bytes of those it keeps, so "Pump
// 1/α" becomes "Pump1α". U8_NEXT gives a negative value for malformed UTF-8, which the c >= 0 test
// drops before the category lookup.
std::string OrvaneHistorian::folderName(std::string_view projectID) {
    std::string name;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(projectID.data());
    const auto length = static_cast<std::int32_t>(projectID.size());
    std::int32_t i = 0;
    while (i < length) {
        const std::int32_t start = i;
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        const bool kept = c == '-' || c == '_' ||
                          (c >= 0 && (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_N_MASK)) != 0);
        if (kept) {
            name.append(projectID.substr(static_cast<std::size_t>(start),
                                         static_cast<std::size_t>(i - start)));
        }
    }
    return name.empty() ? "unknown" : name;
}

std::filesystem::path OrvaneHistorian::directory(const std::string& projectID) {
    return appDataLocation() / "Orvane" / folderName(projectID);
}

std::shared_ptr<OrvaneHistorian> OrvaneHistorian::forProject(const std::string& projectID) {
    // Held across the opening too, so two threads asking for the same new project cannot open two
    // connections to one file.
    const std::lock_guard guard(registryLock());
    auto& historians = registry();
    if (const auto found = historians.find(projectID); found != historians.end()) {
        return found->second;
    }
    const std::filesystem::path folder = directory(projectID);
    // A folder that could not be created shows up as a failed open just below, so the error code
    // itself is not looked at.
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    std::shared_ptr<OrvaneHistorian> historian = open(folder / "history.sqlite");
    if (historian) {
        historians.emplace(projectID, historian);
    }
    return historian;
}

void OrvaneHistorian::writeAllHeld() {
    // The pointers are copied out so that the registry lock is free before any disk write: a slow
    // database then does not block forProject for other projects, and each historian stays alive
    // while it is written.
    std::vector<std::shared_ptr<OrvaneHistorian>> opened;
    {
        const std::lock_guard guard(registryLock());
        for (const auto& entry : registry()) {
            opened.push_back(entry.second);
        }
    }
    for (const auto& historian : opened) {
        const std::lock_guard guard(historian->m_lock);
        historian->writeHeldLocked();
    }
}

std::unique_ptr<OrvaneHistorian> OrvaneHistorian::open(const std::filesystem::path& url) {
    sqlite3* db = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(url.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        // SQLite usually hands out a connection even when opening fails, and it must be closed to
        // free it.
        sqlite3_close(db);
        return nullptr;
    }
    // Set before the schema runs, so that its statements also wait up to two seconds for another
    // connection's lock instead of failing at once.
    sqlite3_busy_timeout(db, busyTimeoutMs);
    exec(db, schema);
    return std::unique_ptr<OrvaneHistorian>(new OrvaneHistorian(url, db));
}

OrvaneHistorian::OrvaneHistorian(std::filesystem::path url, sqlite3* db)
    : m_url(std::move(url)), m_db(db),
      m_checkpointer(std::make_unique<WalCheckpointer>(db, m_url)) {
    // Without the insert statement the historian still answers queries; insertLocked then refuses
    // every batch and the rows stay in memory up to keptRowLimit.
    if (sqlite3_prepare_v2(m_db, "INSERT INTO samples(log, key, t, v) VALUES (?, ?, ?, ?)", -1,
                           &m_insert, nullptr) != SQLITE_OK) {
        sqlite3_finalize(m_insert);
        m_insert = nullptr;
    }
}

// The order matters: the last rows need the insert statement and the connection, the checkpointer
// was given the connection and goes before it, and sqlite3_close refuses to close while a prepared
// statement is left.
OrvaneHistorian::~OrvaneHistorian() {
    {
        const std::lock_guard guard(m_lock);
        writeHeldLocked();
    }
    m_checkpointer.reset();
    sqlite3_finalize(m_insert);
    sqlite3_close(m_db);
}

void OrvaneHistorian::setLogs(std::vector<OrvaneLog> logs, double now) {
    const std::lock_guard guard(m_lock);
    writeHeldLocked();
    m_logs = std::move(logs);
    std::set<std::string> ids;
    for (const OrvaneLog& log : m_logs) {
        ids.insert(log.id);
    }
    // Entries of logs that remain are kept, so replacing the logs does not make an unchanged value
    // count as new. An entry belongs to the log whose id stands before the first separator.
    std::erase_if(m_last, [&](const auto& entry) {
        return ids.count(entry.first.substr(0, entry.first.find(logSeparator))) == 0;
    });
    pruneLocked(now * 1000);
}

// A key listed in two logs is judged for each log separately and can give two rows with the same
// time, which is why the readers ask for distinct moments.
void OrvaneHistorian::record(const std::map<std::string, double>& values, double now) {
    const std::lock_guard guard(m_lock);
    const double nowMs = now * 1000;
    std::string lastKey;
    for (const OrvaneLog& log : m_logs) {
        for (const std::string& key : log.keys) {
            const auto given = values.find(key);
            // SQLite binds NaN as NULL, which the NOT NULL column would refuse, and one refused
            // row rolls back its whole batch.
            if (given == values.end() || !std::isfinite(given->second)) {
                continue;
            }
            const double v = given->second;
            // One buffer for every key of the call: a day of 100 signals is millions of them.
            lastKey.assign(log.id).append(1, logSeparator).append(key);
            const auto last = m_last.find(lastKey);
            if (last != m_last.end()) {
                const Sample& previous = last->second;
                // The comparison is with the last recorded value, not the last one seen, so a slow
                // drift still gets through. With a deadband of 0.5 and 20.0 recorded, 20.4 is
                // skipped and 20.5 is kept. A periodic log forgives half a second of timer jitter:
                // with a period of 10 s, a value 9.4 s after the last is skipped and one after 9.5
                // s is kept.
                const bool skip = log.mode == OrvaneLog::Mode::Change
                                      ? (log.deadband > 0 ? std::abs(v - previous.v) < log.deadband
                                                          : v == previous.v)
                                      : nowMs - previous.t < log.period * 1000 - 500;
                if (skip) {
                    continue;
                }
                last->second = Sample{nowMs, v};
            } else {
                // With nothing to compare against, the first value of a key in a log is recorded
                // whatever the mode.
                m_last.emplace(lastKey, Sample{nowMs, v});
            }
            // The row that enters an empty buffer starts the clock that writeDueLocked measures
            // heldSpanMs against.
            if (m_held.empty()) {
                m_heldSince = nowMs;
            }
            m_held.push_back(Row{log.id, key, nowMs, v});
        }
    }
    writeDueLocked(nowMs);
}

void OrvaneHistorian::writeDue(double now) {
    const std::lock_guard guard(m_lock);
    writeDueLocked(now * 1000);
}

void OrvaneHistorian::writeDueLocked(double nowMs) {
    // The retry moment holds back both triggers, so after a failure even a full buffer waits.
    const bool due = !m_held.empty() && nowMs >= m_retryAfter &&
                     (nowMs - m_heldSince >= heldSpanMs || m_held.size() >= heldRowLimit);
    if (due) {
        writeHeldLocked();
        if (!m_held.empty()) {
            // A database that refused the rows is tried again a full span later, so that a
            // locked file does not stall every call by the busy timeout.
            m_retryAfter = nowMs + heldSpanMs;
        }
    }
    // A new pass already deletes its first slice, so the else keeps a call from deleting two.
    // m_nextPrune starts at 0, which makes a pass due at once unless setLogs or prune has run
    // before.
    if (nowMs >= m_nextPrune) {
        pruneLocked(nowMs);
    } else if (!m_pruning.empty()) {
        pruneSliceLocked();
    }
}

void OrvaneHistorian::prune(double now) {
    const std::lock_guard guard(m_lock);
    pruneLocked(now * 1000);
}

bool OrvaneHistorian::pruning() const {
    const std::lock_guard guard(m_lock);
    return !m_pruning.empty();
}

// Restarts the pass from the current logs and drops what an unfinished one had left, since the new
// list covers each current log again. The held rows are written first so that any already past
// their cutoff can be deleted too. A log kept for 30 days gets a cutoff 2,592,000,000 ms before
// now.
void OrvaneHistorian::pruneLocked(double nowMs) {
    m_nextPrune = nowMs + pruneIntervalMs;
    writeHeldLocked();
    m_pruning.clear();
    for (const OrvaneLog& log : m_logs) {
        m_pruning.emplace_back(log.id, nowMs - log.keepDays * dayMs);
    }
    pruneSliceLocked();
}

void OrvaneHistorian::pruneSliceLocked() {
    // An hour of a busy project is hundreds of thousands of rows: deleted at once they would
    // hold every recorder and reader for most of a second.
    SqliteStatement remove(m_db,
                           "DELETE FROM samples WHERE rowid IN (SELECT rowid FROM samples WHERE "
                           "log = ? AND t < ? LIMIT ?)");
    if (!remove) {
        m_pruning.clear();
        return;
    }
    int budget = pruneSliceRows;
    // The budget is shared by the logs. If the first has 500 old rows, it leaves the list with
    // 1,500 to go; if the second then deletes all 1,500, it stays at the front for the next call,
    // as more may remain.
    while (!m_pruning.empty() && budget > 0) {
        const auto& [log, cutoff] = m_pruning.front();
        remove.text(1, log);
        remove.number(2, cutoff);
        sqlite3_bind_int(remove.get(), 3, budget);
        const bool done = sqlite3_step(remove.get()) == SQLITE_DONE;
        sqlite3_reset(remove.get());
        // sqlite3_changes reports the last completed change, so after a failed step it would give
        // an older statement's count.
        const int deleted = done ? sqlite3_changes(m_db) : 0;
        if (!done || deleted < budget) {
            // A log whose slice came up short has nothing older left; one that fails is left
            // for the next hourly pass.
            m_pruning.erase(m_pruning.begin());
        }
        budget -= deleted;
    }
}

// Leaves m_held empty on success and keeps the rows on failure; callers tell the two apart by
// looking at m_held.
void OrvaneHistorian::writeHeldLocked() {
    if (m_held.empty()) {
        return;
    }
    // Rows of one key at neighbouring times land on the same index pages.
    std::stable_sort(m_held.begin(), m_held.end(), [](const Row& a, const Row& b) {
        return a.key != b.key ? a.key < b.key : a.t < b.t;
    });
    if (insertLocked(m_held)) {
        for (const Row& row : m_held) {
            // The rows are now in key order, so the newest time can stand anywhere among them.
            m_lastCommitted = std::max(m_lastCommitted, row.t);
        }
        m_held.clear();
        m_retryAfter = 0;
        return;
    }
    // Back into time order first, since in key order the cut would remove whole keys instead of
    // the oldest rows.
    if (m_held.size() > keptRowLimit) {
        std::stable_sort(m_held.begin(), m_held.end(),
                         [](const Row& a, const Row& b) { return a.t < b.t; });
        m_held.erase(m_held.begin(),
                     m_held.begin() + static_cast<std::ptrdiff_t>(m_held.size() - keptRowLimit));
    }
}

bool OrvaneHistorian::insertLocked(const std::vector<Row>& rows) {
    // IMMEDIATE takes the write lock at the start, so a database locked by another writer is
    // noticed before any row is inserted.
    if (!m_insert || !exec(m_db, "BEGIN IMMEDIATE")) {
        return false;
    }
    for (const Row& row : rows) {
        sqlite3_bind_text(m_insert, 1, row.log.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(m_insert, 2, row.key.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(m_insert, 3, row.t);
        sqlite3_bind_double(m_insert, 4, row.v);
        const int stepped = sqlite3_step(m_insert);
        // A statement must be reset before it can be bound again, and before the transaction it
        // ran in is ended.
        sqlite3_reset(m_insert);
        if (stepped != SQLITE_DONE) {
            // All or nothing: the caller keeps the whole batch for another attempt, so rows left
            // in the file would be stored twice.
            exec(m_db, "ROLLBACK");
            return false;
        }
    }
    if (!exec(m_db, "COMMIT")) {
        // A COMMIT refused for a busy reader leaves the transaction open.
        if (sqlite3_get_autocommit(m_db) == 0) {
            exec(m_db, "ROLLBACK");
        }
        return false;
    }
    return true;
}

void OrvaneHistorian::reduceLocked(const std::string& key, int maxPoints, double fromMs,
                                   double toMs, Series& series) const {
    // A bucket gives up to two points, hence half as many buckets as points. For 100 points over
    // 100,000 ms there are 50 buckets of 2,000 ms. Below 4 points a single bucket covers the
    // range. query has made sure that the range is longer than zero, so the width can divide.
    const int half = maxPoints / 2;
    const int bucketCount = half >= 2 ? half : 1;
    const double width = (toMs - fromMs) / bucketCount;
    // One pass in time order gives each bucket's earliest value and its extremes, where two
    // grouped statements would read every row of the range twice more.
    SqliteStatement rows(m_db,
                         "SELECT t, v FROM samples WHERE key = ? AND t >= ? AND t <= ? ORDER BY t");
    if (!rows) {
        return;
    }
    rows.text(1, key);
    rows.number(2, fromMs);
    rows.number(3, toMs);
    struct Bucket {
        std::int64_t number = 0;
        double first = 0;
        double tMin = 0;
        double tMax = 0;
        double vMin = 0;
        double vMax = 0;
    };
    // Draws a bucket as its two extremes, at its first sample's time and halfway to its last, not
    // at their true moments. The first value decides the direction: with extremes 1 and 9, a first
    // value of 8 lies above the middle 5, so 9 comes before 1; a first value of 3 puts 1 before 9.
    // A single moment or a constant value needs one point.
    const auto emit = [&series](const Bucket& bucket) {
        if (bucket.tMin != bucket.tMax && bucket.vMin != bucket.vMax) {
            const double tMid = (bucket.tMin + bucket.tMax) * 0.5;
            if (bucket.first <= (bucket.vMin + bucket.vMax) * 0.5) {
                series.push_back({bucket.tMin, bucket.vMin});
                series.push_back({tMid, bucket.vMax});
            } else {
                series.push_back({bucket.tMin, bucket.vMax});
                series.push_back({tMid, bucket.vMin});
            }
        } else {
            series.push_back({bucket.tMin, bucket.vMin});
        }
    };
    std::optional<Bucket> open;
    while (rows.row()) {
        const double t = rows.column(0);
        const double v = rows.column(1);
        // The same arithmetic as SQL's CAST((t - from) / width AS INTEGER): truncation. A
        // sample at exactly the range end makes a bucket of its own, one past the last.
        const auto number = static_cast<std::int64_t>((t - fromMs) / width);
        // Rows come in ascending time, so tMin is already right, the newest row gives tMax, and a
        // changed number means the bucket is complete.
        if (open && open->number == number) {
            open->tMax = t;
            open->vMin = std::min(open->vMin, v);
            open->vMax = std::max(open->vMax, v);
            continue;
        }
        if (open) {
            emit(*open);
        }
        open = Bucket{number, v, t, t, v, v};
    }
    // No later row closes the last bucket, so it is written here.
    if (open) {
        emit(*open);
    }
}

std::map<std::string, OrvaneHistorian::Series>
OrvaneHistorian::query(const std::vector<std::string>& keys, int maxPoints, double fromMs,
                       double toMs) {
    const std::lock_guard guard(m_lock);
    std::map<std::string, Series> result;
    // Written as a negation so that a NaN bound also ends here.
    if (!(fromMs < toMs)) {
        return result;
    }
    writeHeldLocked();
    for (const std::string& key : std::set<std::string>(keys.begin(), keys.end())) {
        Series series;
        bool ignored = true;
        // The sample before the range lets a chart know the value that held at its left edge.
        if (const auto previous = OrvaneSampleReader::previous(m_db, key, fromMs, ignored)) {
            series.push_back({previous->t, previous->v});
        }
        bool reduce = false;
        if (SqliteStatement count(m_db,
                                  "SELECT COUNT(DISTINCT t) FROM samples WHERE key = ? AND t >= "
                                  "? AND t <= ?");
            count) {
            count.text(1, key);
            count.number(2, fromMs);
            count.number(3, toMs);
            const std::int64_t n = count.row() ? sqlite3_column_int64(count.get(), 0) : 0;
            // With maxPoints at 500, 500 distinct moments are returned as they are and 501 are
            // reduced. Below 2, more than two moments shrink to a single bucket.
            reduce = maxPoints >= 2 ? n > maxPoints : n > 2;
        }
        if (reduce) {
            reduceLocked(key, maxPoints, fromMs, toMs, series);
        } else {
            for (const Sample& sample :
                 OrvaneSampleReader::distinct(m_db, key, fromMs, toMs, ignored)) {
                series.push_back({sample.t, sample.v});
            }
        }
        // A key without samples still gets an entry, with an empty series.
        result[key] = std::move(series);
    }
    return result;
}

OrvaneHistorian::Samples OrvaneHistorian::samples(const std::string& key, double fromMs,
                                                  double toMs) {
    const std::lock_guard guard(m_lock);
    writeHeldLocked();
    bool ignored = true;
    return Samples{OrvaneSampleReader::previous(m_db, key, fromMs, ignored),
                   OrvaneSampleReader::distinct(m_db, key, fromMs, toMs, ignored)};
}

void OrvaneHistorian::eachSamples(const std::vector<std::string>& keys, double fromMs, double toMs,
                                  const std::function<void(const std::string&, Samples)>& use) {
    // A linear search keeps the keys in the order given, where a set would sort them.
    std::vector<std::string> distinct;
    for (const std::string& key : keys) {
        if (std::find(distinct.begin(), distinct.end(), key) == distinct.end()) {
            distinct.push_back(key);
        }
    }
    // A day of one key is tens of thousands of rows: the report reads them on connections of
    // its own that need no lock, since the write-ahead log gives each reader the committed rows
    // as they stand. They open while the lock is held, so that all of them see the same rows.
    std::optional<OrvaneSampleReaders> readers;
    {
        const std::lock_guard guard(m_lock);
        writeHeldLocked();
        // hardware_concurrency may return 0 when the number is unknown; the lower bound still
        // gives one reader.
        readers.emplace(m_url, std::clamp(std::thread::hardware_concurrency(), 1u,
                                          static_cast<unsigned>(readerLimit)));
    }
    // Runs after the lock is released: the function passed last calls samples, which takes the
    // same lock and would deadlock under it.
    readers->each(distinct, fromMs, toMs, use,
                  [&](const std::string& key) { return samples(key, fromMs, toMs); });
}

double OrvaneHistorian::lastCommitted() const {
    const std::lock_guard guard(m_lock);
    return m_lastCommitted;
}

std::size_t OrvaneHistorian::heldRows() const {
    const std::lock_guard guard(m_lock);
    return m_held.size();
}

} // namespace tarvik

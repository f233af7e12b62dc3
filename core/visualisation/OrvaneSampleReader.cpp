#include "visualisation/OrvaneSampleReader.h"

#include "visualisation/SqliteStatement.h"

#include <sqlite3.h>

#include <algorithm>

namespace tarvik {

namespace {

constexpr int busyTimeoutMs = 2000;

} // namespace

std::optional<OrvaneSampleReader::Sample>
OrvaneSampleReader::previous(sqlite3* db, const std::string& key, double fromMs, bool& read) {
    SqliteStatement previous(
        db, "SELECT t, v FROM samples WHERE key = ? AND t < ? ORDER BY t DESC LIMIT 1");
    if (!previous) {
        read = false;
        return std::nullopt;
    }
    previous.text(1, key);
    previous.number(2, fromMs);
    const int stepped = sqlite3_step(previous.get());
    if (stepped != SQLITE_ROW) {
        read = read && stepped == SQLITE_DONE;
        return std::nullopt;
    }
    return Sample{previous.column(0), previous.column(1)};
}

std::vector<OrvaneSampleReader::Sample> OrvaneSampleReader::distinct(sqlite3* db,
                                                                     const std::string& key,
                                                                     double fromMs, double toMs,
                                                                     bool& read) {
    std::vector<Sample> result;
    // Rows come in time order through the (key, t) index; repeats of one moment (a key in two
    // logs) are dropped here rather than through a temporary table of SELECT DISTINCT.
    SqliteStatement rows(db,
                         "SELECT t, v FROM samples WHERE key = ? AND t >= ? AND t <= ? ORDER BY t");
    if (!rows) {
        read = false;
        return result;
    }
    rows.text(1, key);
    rows.number(2, fromMs);
    rows.number(3, toMs);
    int stepped = SQLITE_ROW;
    while ((stepped = sqlite3_step(rows.get())) == SQLITE_ROW) {
        result.push_back(Sample{rows.column(0), rows.column(1)});
    }
    read = read && stepped == SQLITE_DONE;
    keepDistinct(result);
    return result;
}

void OrvaneSampleReader::keepDistinct(std::vector<Sample>& samples) {
    std::size_t kept = 0;
    std::size_t sameMoment = 0; // first index of the kept samples at the newest moment
    for (const Sample& sample : samples) {
        const auto keptEnd = samples.begin() + static_cast<std::ptrdiff_t>(kept);
        if (kept == 0 || samples[kept - 1].t != sample.t) {
            sameMoment = kept;
        } else if (std::find(samples.begin() + static_cast<std::ptrdiff_t>(sameMoment), keptEnd,
                             sample) != keptEnd) {
            continue;
        }
        samples[kept++] = sample;
    }
    samples.resize(kept);
}

std::unique_ptr<OrvaneSampleReader> OrvaneSampleReader::open(const std::filesystem::path& url) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(url.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, busyTimeoutMs);
    std::unique_ptr<OrvaneSampleReader> reader(new OrvaneSampleReader(db));
    if (sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) {
        return nullptr;
    }
    // The first read fixes the rows the transaction sees.
    SqliteStatement rows(
        db, "SELECT (SELECT min(rowid) FROM samples), (SELECT max(rowid) FROM samples)");
    if (!rows || sqlite3_step(rows.get()) != SQLITE_ROW) {
        return nullptr;
    }
    if (sqlite3_column_type(rows.get(), 0) == SQLITE_INTEGER) {
        reader->m_rows =
            Rows{sqlite3_column_int64(rows.get(), 0), sqlite3_column_int64(rows.get(), 1)};
    }
    return reader;
}

OrvaneSampleReader::OrvaneSampleReader(sqlite3* db) : m_db(db) {}

OrvaneSampleReader::~OrvaneSampleReader() {
    sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(m_db);
}

std::optional<OrvaneSampleReader::Samples>
OrvaneSampleReader::samples(const std::string& key, double fromMs, double toMs) const {
    bool read = true;
    auto earlier = previous(m_db, key, fromMs, read);
    auto found = distinct(m_db, key, fromMs, toMs, read);
    if (!read) {
        return std::nullopt;
    }
    return Samples{earlier, std::move(found)};
}

std::optional<OrvaneSampleReader::Samples>
OrvaneSampleReader::withPrevious(const std::string& key, double fromMs,
                                 std::vector<Sample> found) const {
    bool read = true;
    auto earlier = previous(m_db, key, fromMs, read);
    if (!read) {
        return std::nullopt;
    }
    return Samples{earlier, std::move(found)};
}

std::optional<std::int64_t>
OrvaneSampleReader::scan(const std::vector<Rows>& ranges, const KeyIndex& keys, double fromMs,
                         double toMs, std::vector<std::vector<Sample>>& found) const {
    // Filtering here costs less than in SQL: a row SQLite compares is decoded all the same.
    SqliteStatement rows(m_db, "SELECT key, t, v FROM samples WHERE rowid BETWEEN ? AND ?");
    if (!rows) {
        return std::nullopt;
    }
    sqlite3_stmt* statement = rows.get();
    // A written batch holds a key's rows side by side, so most rows name the key before them.
    bool looked = false;
    std::string lastKey;
    const std::size_t* lastIndex = nullptr;
    std::int64_t passed = 0;
    for (const Rows& range : ranges) {
        sqlite3_reset(statement);
        rows.integer(1, range.first);
        rows.integer(2, range.last);
        int stepped = SQLITE_ROW;
        while ((stepped = sqlite3_step(statement)) == SQLITE_ROW) {
            ++passed;
            // The values of the row itself: the connection is this thread's alone, and each
            // column call would check the connection again.
            sqlite3_value* keyValue = sqlite3_column_value(statement, 0);
            // The index compares a key as text and a time as a number: a row of another type
            // is one the index never gives for a text key and a numeric range.
            if (sqlite3_value_type(keyValue) != SQLITE_TEXT) {
                continue;
            }
            const std::string_view key(reinterpret_cast<const char*>(sqlite3_value_text(keyValue)),
                                       static_cast<std::size_t>(sqlite3_value_bytes(keyValue)));
            if (!looked || key != lastKey) {
                looked = true;
                lastKey.assign(key);
                const auto wanted = keys.find(key);
                lastIndex = wanted != keys.end() ? &wanted->second : nullptr;
            }
            if (lastIndex == nullptr) {
                continue;
            }
            sqlite3_value* time = sqlite3_column_value(statement, 1);
            const int type = sqlite3_value_type(time);
            if (type != SQLITE_FLOAT && type != SQLITE_INTEGER) {
                continue;
            }
            const double t = sqlite3_value_double(time);
            if (t >= fromMs && t <= toMs) {
                found[*lastIndex].push_back(
                    Sample{t, sqlite3_value_double(sqlite3_column_value(statement, 2))});
            }
        }
        if (stepped != SQLITE_DONE) {
            return std::nullopt;
        }
    }
    return passed;
}

} // namespace tarvik

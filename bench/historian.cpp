// The historian under a SCADA load, at the SCADA server's 1 s ticks: recording 100 signals per
// call, beside a raw SQLite loop writing the same rows in the same transactions; the worst record
// call while an hour of old rows is pruned; and a day of 100 signals (8.64 million rows, recorded
// tick by tick, beside the raw loop writing the same day), read back as trend queries, raw samples
// and reports: 50 rows of the day and of its first tenth, 5 rows of the day, beside a bare indexed
// SELECT of the same rows.
//
// TARVIK_BENCH_DAY_SECONDS shortens the day (CTest runs it with a few minutes of ticks); the
// figures are those of the full day.

#include "visualisation/OrvaneHistorian.h"
#include "visualisation/OrvaneReports.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using tarvik::OrvaneHistorian;
using tarvik::OrvaneLog;

constexpr int signalCount = 100;
constexpr double start = 1'700'000'000; // seconds since 1970

int daySeconds() {
    static const int seconds = [] {
        const char* given = std::getenv("TARVIK_BENCH_DAY_SECONDS");
        const int parsed = given != nullptr ? std::atoi(given) : 0;
        return parsed > 0 ? parsed : 86'400;
    }();
    return seconds;
}

double secondsSince(std::chrono::steady_clock::time_point began) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
}

fs::path scratchFolder() {
    return fs::temp_directory_path() / ("tarvik-bench-historian-" + std::to_string(getpid()));
}

/// A fresh file in the run's scratch folder; the folder (a day of history is most of a
/// gigabyte) goes when the program ends, after the day's historian has closed.
fs::path scratch(const std::string& name) {
    const fs::path folder = scratchFolder();
    if (!fs::exists(folder)) {
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(scratchFolder(), ignored);
        });
    }
    fs::create_directories(folder);
    fs::remove(folder / name);
    fs::remove(folder / (name + "-wal"));
    fs::remove(folder / (name + "-shm"));
    return folder / name;
}

std::vector<std::string> keys() {
    std::vector<std::string> result;
    for (int i = 0; i < signalCount; ++i) {
        result.push_back(std::to_string(i / 8 + 1) + "." + std::to_string(i % 8));
    }
    return result;
}

/// Signal i at tick n: a slow wave of its own phase, so every call changes every value.
double value(int i, long long n) {
    return 50 + 40 * std::sin(n * 0.01 + i) + n * 1e-6;
}

void BM_Record100KeysPerCall(benchmark::State& state) {
    auto historian = OrvaneHistorian::open(scratch("record.sqlite"));
    const auto names = keys();
    historian->setLogs({OrvaneLog::make("log", "", names, OrvaneLog::Mode::Change, 1, 0, 3650)},
                       start);
    std::map<std::string, double> values;
    long long n = 0;
    for (auto _ : state) {
        for (int i = 0; i < signalCount; ++i) {
            values[names[i]] = value(i, n);
        }
        historian->record(values, start + n);
        ++n;
    }
    historian.reset();
    state.SetItemsProcessed(state.iterations() * signalCount);
}
BENCHMARK(BM_Record100KeysPerCall)->Unit(benchmark::kMicrosecond)->MinTime(3);

/// The yardstick: the rows of 1 s ticks held and written as the historian writes them (once
/// the oldest is ten seconds old, sorted by key and time), with one prepared INSERT, the
/// historian's schema, and nothing else.
class RawWriter {
public:
    explicit RawWriter(const fs::path& url) : m_names(keys()) {
        sqlite3_open_v2(url.c_str(), &m_db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        sqlite3_exec(m_db,
                     "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;CREATE TABLE samples("
                     "log TEXT NOT NULL, key TEXT NOT NULL, t REAL NOT NULL, v REAL NOT NULL);"
                     "CREATE INDEX samples_key_t ON samples(key, t);CREATE INDEX samples_log_t "
                     "ON samples(log, t);",
                     nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(m_db, "INSERT INTO samples(log, key, t, v) VALUES (?, ?, ?, ?)", -1,
                           &m_insert, nullptr);
    }
    ~RawWriter() {
        flush();
        sqlite3_finalize(m_insert);
        sqlite3_close(m_db);
    }
    RawWriter(const RawWriter&) = delete;
    RawWriter& operator=(const RawWriter&) = delete;

    /// The 100 signals of tick n, at n seconds after the start.
    void tick(long long n) {
        const double t = (start + static_cast<double>(n)) * 1000;
        if (m_held.empty()) {
            m_heldSince = t;
        }
        for (int i = 0; i < signalCount; ++i) {
            m_held.push_back({&m_names[static_cast<std::size_t>(i)], t, value(i, n)});
        }
        if (t - m_heldSince >= OrvaneHistorian::heldSpanMs ||
            m_held.size() >= OrvaneHistorian::heldRowLimit) {
            flush();
        }
    }

private:
    struct Row {
        const std::string* key;
        double t;
        double v;
    };
    void flush() {
        std::stable_sort(m_held.begin(), m_held.end(), [](const Row& a, const Row& b) {
            return *a.key != *b.key ? *a.key < *b.key : a.t < b.t;
        });
        sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (const Row& row : m_held) {
            sqlite3_bind_text(m_insert, 1, "log", -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(m_insert, 2, row.key->c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_double(m_insert, 3, row.t);
            sqlite3_bind_double(m_insert, 4, row.v);
            sqlite3_step(m_insert);
            sqlite3_reset(m_insert);
        }
        sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
        m_held.clear();
    }

    std::vector<std::string> m_names;
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_insert = nullptr;
    std::vector<Row> m_held;
    double m_heldSince = 0;
};

void BM_RawInsertSameTransactions(benchmark::State& state) {
    RawWriter writer(scratch("raw.sqlite"));
    long long n = 0;
    for (auto _ : state) {
        writer.tick(n++);
    }
    state.SetItemsProcessed(state.iterations() * signalCount);
}
BENCHMARK(BM_RawInsertSameTransactions)->Unit(benchmark::kMicrosecond)->MinTime(3);

/// The slowest record call while an hour of 100 signals at 1 s (360,000 rows) is pruned, from
/// the call that finds the pruning due to the one that deletes the last old row.
void BM_WorstRecordWhileAnHourIsPruned(benchmark::State& state) {
    const auto names = keys();
    std::map<std::string, double> values;
    const auto fill = [&](long long n) {
        for (int i = 0; i < signalCount; ++i) {
            values[names[static_cast<std::size_t>(i)]] = value(i, n);
        }
    };
    double worst = 0;
    long long calls = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto historian = OrvaneHistorian::open(scratch("prune.sqlite"));
        historian->setLogs({OrvaneLog::make("log", "", names, OrvaneLog::Mode::Cyclic, 1, 0, 1)},
                           start);
        for (long long n = 0; n < 3600; ++n) {
            fill(n);
            historian->record(values, start + static_cast<double>(n));
        }
        // A day and an hour later the whole hour is past its day.
        const double later = start + 86'400 + 3'600 + 10;
        historian->samples(names[0], 0, 1); // writes what is held
        state.ResumeTiming();
        long long n = 0;
        do {
            fill(n);
            const auto began = std::chrono::steady_clock::now();
            historian->record(values, later + static_cast<double>(n));
            worst = std::max(worst, secondsSince(began));
            ++n;
        } while (historian->pruning());
        calls = n;
    }
    state.counters["worst_record_ms"] = worst * 1000;
    state.counters["calls"] = static_cast<double>(calls);
}
BENCHMARK(BM_WorstRecordWhileAnHourIsPruned)->Unit(benchmark::kMillisecond)->Iterations(1);

/// The day of history, recorded once per run on first use.
struct Day {
    std::shared_ptr<OrvaneHistorian> historian;
    std::vector<std::string> names;
    double fromMs = start * 1000;
    double toMs = (start + daySeconds() - 1) * 1000;
    double recordSeconds = 0;

    Day() : names(keys()) {
        const fs::path url = scratch("day.sqlite");
        historian = OrvaneHistorian::open(url);
        historian->setLogs({OrvaneLog::make("log", "", names, OrvaneLog::Mode::Cyclic, 1, 0, 3650)},
                           start);
        std::map<std::string, double> values;
        const auto began = std::chrono::steady_clock::now();
        for (int n = 0; n < daySeconds(); ++n) {
            for (int i = 0; i < signalCount; ++i) {
                values[names[i]] = value(i, n);
            }
            historian->record(values, start + n);
        }
        historian->samples(names[0], 0, 1); // writes what is held
        recordSeconds = secondsSince(began);
    }
};

Day& day() {
    static Day shared;
    return shared;
}

/// Recording the day tick by tick, beside the raw loop writing the same rows in the same
/// transactions into a database of its own.
void BM_DayRecordAt1sTicks(benchmark::State& state) {
    double rawSeconds = 0;
    for (auto _ : state) {
        const auto began = std::chrono::steady_clock::now();
        {
            RawWriter writer(scratch("raw-day.sqlite"));
            for (int n = 0; n < daySeconds(); ++n) {
                writer.tick(n);
            }
        }
        rawSeconds = secondsSince(began);
    }
    const double rows = static_cast<double>(daySeconds()) * signalCount;
    Day& d = day();
    state.counters["rows"] = rows;
    state.counters["historian_rows_per_s"] = rows / d.recordSeconds;
    state.counters["raw_rows_per_s"] = rows / rawSeconds;
    state.counters["historian_over_raw"] = d.recordSeconds / rawSeconds;
}
BENCHMARK(BM_DayRecordAt1sTicks)->Unit(benchmark::kSecond)->Iterations(1);

void BM_DayQuery500Points(benchmark::State& state) {
    Day& d = day();
    const std::string& key = d.names[static_cast<std::size_t>(state.range(0))];
    std::size_t points = 0;
    for (auto _ : state) {
        const auto series = d.historian->query({key}, 500, d.fromMs, d.toMs);
        points = series.at(key).size();
        benchmark::DoNotOptimize(points);
    }
    state.counters["points"] = static_cast<double>(points);
}
BENCHMARK(BM_DayQuery500Points)
    ->DenseRange(0, signalCount - 1)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

void BM_DayRawSamplesOfOneKey(benchmark::State& state) {
    Day& d = day();
    std::size_t rows = 0;
    for (auto _ : state) {
        rows = d.historian->samples(d.names[42], d.fromMs, d.toMs).samples.size();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_DayRawSamplesOfOneKey)->Unit(benchmark::kMillisecond);

/// The yardstick of both reads: every row of one key through the (key, t) index.
void BM_DayBareIndexedSelect(benchmark::State& state) {
    Day& d = day();
    sqlite3* db = nullptr;
    sqlite3_open_v2(d.historian->url().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    std::size_t rows = 0;
    for (auto _ : state) {
        sqlite3_stmt* select = nullptr;
        sqlite3_prepare_v2(db, "SELECT t, v FROM samples WHERE key = ? AND t >= ? AND t <= ?", -1,
                           &select, nullptr);
        sqlite3_bind_text(select, 1, d.names[42].c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(select, 2, d.fromMs);
        sqlite3_bind_double(select, 3, d.toMs);
        rows = 0;
        double sum = 0;
        while (sqlite3_step(select) == SQLITE_ROW) {
            sum += sqlite3_column_double(select, 0) + sqlite3_column_double(select, 1);
            ++rows;
        }
        benchmark::DoNotOptimize(sum);
        sqlite3_finalize(select);
    }
    sqlite3_close(db);
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_DayBareIndexedSelect)->Unit(benchmark::kMillisecond);

/// A manual report of a row for each of the first `rows` signals (each summary function in
/// turn) made at the moment `at`: it covers the 24 hours before, so much of the day as lies in
/// them.
void reportOf(int rows, benchmark::State& state, double at, const std::string& folderName) {
    Day& d = day();
    const fs::path folder = scratch(folderName);
    tarvik::OrvaneReports reports(folder, d.historian, nullptr,
                                  std::make_shared<tarvik::OrvaneAlarmLog>(folder / "a.jsonl"));
    reports.setTimeZone("Europe/Prague");
    std::vector<tarvik::OrvaneReportDef::Item> items;
    for (int i = 0; i < rows; ++i) {
        items.push_back({d.names[static_cast<std::size_t>(i)], std::nullopt,
                         static_cast<tarvik::OrvaneReportDef::Agg>(i % 6)});
    }
    const auto def = tarvik::OrvaneReportDef::make(
        "den", "Den", tarvik::OrvaneReportDef::Schedule::Manual, "00:00", {}, items,
        tarvik::OrvaneReportDef::Format::Pdf, false);
    for (auto _ : state) {
        const auto file = reports.generate(def, at, "bench");
        if (!file) {
            state.SkipWithError("no report was written");
            return;
        }
    }
}

void BM_DayReportOf50Rows(benchmark::State& state) {
    reportOf(50, state, start + daySeconds(), "reports-day");
}
BENCHMARK(BM_DayReportOf50Rows)->Unit(benchmark::kMillisecond)->Iterations(2);

/// The first tenth of the day: the day's other rows lie in the same tables and indexes.
void BM_TenthOfADayReportOf50Rows(benchmark::State& state) {
    reportOf(50, state, start + daySeconds() / 10, "reports-tenth");
}
BENCHMARK(BM_TenthOfADayReportOf50Rows)->Unit(benchmark::kMillisecond)->Iterations(2);

/// A few signals over the day: their rows are a small part of the table.
void BM_DayReportOf5Rows(benchmark::State& state) {
    reportOf(5, state, start + daySeconds(), "reports-few");
}
BENCHMARK(BM_DayReportOf5Rows)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

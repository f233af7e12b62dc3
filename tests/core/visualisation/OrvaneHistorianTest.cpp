/*
 * Drives the historian with made-up clock times and checks what reaches its SQLite file. The usual
 * path is setLogs, then record, which picks the values that are due and holds their rows in
 * memory, then a batch write set off by age, by number, by a read or by the historian's end. Tests
 * look at the result through query and samples, or through a second connection, the probe, which
 * sees committed rows only. A probe count is therefore valid only after something has caused a
 * write. Pruning and the copying of the write-ahead log are tested on the same path.
 */
#include "visualisation/OrvaneHistorian.h"

#include "core/visualisation/SqliteProbe.h"
#include "core/visualisation/VisualisationTestSupport.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <thread>

namespace tarvik {
namespace {

namespace fs = std::filesystem;
using testing::SqliteProbe;

class OrvaneHistorianTest : public testing::VisualisationTest {
protected:
    // The file name is fixed, so a second call within a test opens the same database again. Tests
    // that call this in a loop use a new key per turn to keep the rows of earlier turns out of
    // their results.
    std::unique_ptr<OrvaneHistorian> openFresh() {
        auto historian = OrvaneHistorian::open(m_folder / "history.sqlite");
        EXPECT_TRUE(historian);
        return historian;
    }
    static OrvaneLog cyclic(const std::string& id, std::vector<std::string> keys, double period,
                            double keepDays = 7) {
        return OrvaneLog::make(id, "", std::move(keys), OrvaneLog::Mode::Cyclic, period, 0,
                               keepDays);
    }
    // The period of 1 is only a filler here; the deadband decides what a change log records.
    static OrvaneLog change(const std::string& id, std::vector<std::string> keys,
                            double deadband) {
        return OrvaneLog::make(id, "", std::move(keys), OrvaneLog::Mode::Change, 1, deadband, 7);
    }
    static std::vector<double> times(const OrvaneHistorian::Series& series) {
        std::vector<double> result;
        for (const auto& point : series) {
            result.push_back(point[0]);
        }
        return result;
    }
    static std::vector<double> values(const OrvaneHistorian::Series& series) {
        std::vector<double> result;
        for (const auto& point : series) {
            result.push_back(point[1]);
        }
        return result;
    }
};

// Times go in as seconds for setLogs, record and writeDue, but samples, query and lastCommitted
// work in milliseconds, hence the many factors of 1000.
constexpr double t0 = 1'700'000'000; // seconds since 1970

TEST_F(OrvaneHistorianTest, LogsReadFromTheDocumentWithTheirDefaults) {
    // Three of the six entries survive: those without a usable id and the bare 7 are skipped. In
    // "a" the 5 is dropped from the keys, the period 0.2 is raised to 1, the deadband -1 becomes 0
    // and 0 days become 7. In "b" the name and the period have the wrong type, so the id and 10
    // stand in, and "CHANGE" is not recognised because the mode is case-sensitive.
    const auto logs = OrvaneLog::list(nlohmann::json::parse(R"([
        {"id": "a", "keys": ["1.0", 5, "2.1"], "period": 0.2, "deadband": -1, "keepDays": 0},
        {"name": "no id"}, {"id": ""}, 7,
        {"id": "b", "name": 3, "mode": "CHANGE", "period": "20"},
        {"id": "c", "name": "Kotel", "mode": "change", "deadband": 0.5, "keepDays": 30}
    ])"));
    ASSERT_EQ(logs.size(), 3u);
    EXPECT_EQ(logs[0], OrvaneLog::make("a", "a", {"1.0", "2.1"}, OrvaneLog::Mode::Cyclic, 1, 0, 7));
    EXPECT_EQ(logs[1], OrvaneLog::make("b", "b", {}, OrvaneLog::Mode::Cyclic, 10, 0, 7));
    EXPECT_EQ(logs[2], OrvaneLog::make("c", "Kotel", {}, OrvaneLog::Mode::Change, 10, 0.5, 30));
    EXPECT_TRUE(OrvaneLog::list(nlohmann::json::object()).empty());
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Comparisons with NaN are false, so a plain lower limit could let it through; each field has
    // to end up at a usable number.
    const OrvaneLog odd = OrvaneLog::make("x", "", {}, OrvaneLog::Mode::Cyclic, nan, nan, nan);
    EXPECT_EQ(odd.period, 1);
    EXPECT_EQ(odd.deadband, 0);
    EXPECT_EQ(odd.keepDays, 7);
}

TEST_F(OrvaneHistorianTest, ProjectFolderNeverLeavesTheDataFolder) {
    // Slashes, backslashes, dots, colons, spaces, control characters and bytes that are not UTF-8
    // are dropped, while letters beyond ASCII, digits, hyphens and underscores stay. If nothing is
    // left, as with "/.", the folder is called "unknown".
    const struct {
        const char* id;
        const char* folder;
    } cases[] = {
        {"../../x", "x"},
        {"/.", "unknown"},
        {"", "unknown"},
        {"5D9B7C3E-1F2A-4B6C-8D9E-0A1B2C3D4E5F", "5D9B7C3E-1F2A-4B6C-8D9E-0A1B2C3D4E5F"},
        {"Čerpadlo_2 ²", "Čerpadlo_2²"},
        {"a\\b\x01:c\xff", "abc"},
    };
    const fs::path orvane = m_folder / "data" / "Tarvik" / "Orvane";
    for (const auto& c : cases) {
        EXPECT_EQ(OrvaneHistorian::directory(c.id), orvane / c.folder) << c.id;
    }
    EXPECT_FALSE(fs::exists(orvane)) << "the folder is only named";

    const std::string id = "../../" + freshProjectID();
    const auto historian = OrvaneHistorian::forProject(id);
    ASSERT_TRUE(historian);
    // Two levels up from the file must be the common folder, which proves that the "../../" in the
    // id had no effect on the path.
    EXPECT_EQ(historian->url().parent_path().parent_path(), orvane);
    EXPECT_TRUE(fs::exists(historian->url()));
    EXPECT_EQ(OrvaneHistorian::forProject(id), historian) << "one instance per project";

    // A failed open is not kept: once the way is clear, the next call opens the file.
    const std::string blocked = freshProjectID();
    // A plain file takes the name that the project folder needs, so the folder cannot be created
    // and the open fails.
    std::ofstream(orvane / OrvaneHistorian::folderName(blocked)) << "a file, not a folder";
    EXPECT_FALSE(OrvaneHistorian::forProject(blocked));
    fs::remove(orvane / OrvaneHistorian::folderName(blocked));
    EXPECT_TRUE(OrvaneHistorian::forProject(blocked));
}

TEST_F(OrvaneHistorianTest, SchemaRunsInWriteAheadMode) {
    const auto historian = openFresh();
    SqliteProbe probe(historian->url());
    // SQLite keeps this mode in the database file, so the probe's own connection can see it.
    EXPECT_EQ(probe.text("PRAGMA journal_mode"), "wal");
    // The inner query sorts first, because group_concat joins the names in the order in which it
    // receives them.
    EXPECT_EQ(probe.text("SELECT group_concat(name, ',') FROM (SELECT name FROM sqlite_master "
                         "ORDER BY name)"),
              "samples,samples_key_t,samples_log_t");
    EXPECT_EQ(probe.text("SELECT sql FROM sqlite_master WHERE name = 'samples'"),
              "CREATE TABLE samples(log TEXT NOT NULL, key TEXT NOT NULL, t REAL NOT NULL, v "
              "REAL NOT NULL)");
    // Running the script again on an existing file changes nothing.
    EXPECT_TRUE(OrvaneHistorian::open(historian->url()));

    // Opening by path creates the file but not its folder; forProject does create the folder.
    EXPECT_FALSE(OrvaneHistorian::open(m_folder / "missing" / "history.sqlite"));
}

TEST_F(OrvaneHistorianTest, CyclicLogsKeepTheirPeriodWithHalfASecondAllowance) {
    // A key is due once the time since its last sample reaches the period less 0.5 s. With period
    // 1 and calls every 0.4 s, the gap of 0.4 is too short and 0.8 is enough, which gives 0, 800
    // and 1600. With period 10, nine seconds are still less than 9.5, so the tenth call after a
    // sample records.
    const struct {
        double period;
        double step;
        int calls;
        std::vector<double> recorded; // milliseconds after the start
    } cases[] = {
        {1, 0.4, 6, {0, 800, 1600}},
        {10, 1, 31, {0, 10000, 20000, 30000}},
    };
    for (const auto& c : cases) {
        const auto historian = openFresh();
        const std::string key = "k" + std::to_string(c.period);
        historian->setLogs({cyclic("log", {key}, c.period)}, t0);
        for (int i = 0; i < c.calls; ++i) {
            historian->record({{key, 1.0 * i}}, t0 + i * c.step);
        }
        // The limit of 4000 points is far above the number of samples, so the series comes back
        // without thinning.
        const auto series =
            historian->query({key}, 4000, t0 * 1000, (t0 + 100) * 1000).at(key);
        std::vector<double> expected;
        for (double ms : c.recorded) {
            expected.push_back(t0 * 1000 + ms);
        }
        EXPECT_EQ(times(series), expected) << c.period;
    }
}

TEST_F(OrvaneHistorianTest, ChangeLogsRecordChangesOfAtLeastTheDeadband) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The difference is taken from the last recorded value, not the last given one: 1.5 is
    // recorded because it is 0.5 above 1.0, though only 0.2 above 1.3. With deadband 0 an equal
    // value is still no change, so the repeated 5 is stored once.
    const struct {
        double deadband;
        std::vector<double> given;
        std::vector<double> recorded;
    } cases[] = {
        {0.5, {1.0, 1.3, 1.5, 1.6}, {1.0, 1.5}},
        {0, {5, 5, 5, 6}, {5, 6}},
        // Values that are not finite are never written and leave the last sample as it was.
        {0.5, {1.0, nan, 1.2, inf, -inf, 1.5}, {1.0, 1.5}},
    };
    int round = 0;
    for (const auto& c : cases) {
        const auto historian = openFresh();
        const std::string key = "k" + std::to_string(round++);
        historian->setLogs({change("log", {key}, c.deadband)}, t0);
        for (std::size_t i = 0; i < c.given.size(); ++i) {
            historian->record({{key, c.given[i]}}, t0 + static_cast<double>(i));
        }
        const auto series = historian->query({key}, 500, t0 * 1000, (t0 + 60) * 1000);
        EXPECT_EQ(values(series.at(key)), c.recorded) << c.deadband;
    }
}

TEST_F(OrvaneHistorianTest, KeyOfTwoLogsIsStoredTwiceAndReadOnce) {
    const auto historian = openFresh();
    historian->setLogs({cyclic("a", {"1.0"}, 1), cyclic("b", {"1.0", "2.0"}, 1)}, t0);
    historian->record({{"1.0", 4}, {"2.0", 8}, {"3.0", 9}}, t0);
    // The range includes both ends, so a single moment can be asked for. The call also writes the
    // held rows, which the probe counts below depend on.
    const auto raw = historian->samples("1.0", t0 * 1000, t0 * 1000);
    ASSERT_EQ(raw.samples.size(), 1u);
    EXPECT_EQ(raw.samples[0], (OrvaneHistorian::Sample{t0 * 1000, 4}));
    SqliteProbe probe(historian->url());
    EXPECT_EQ(probe.number("SELECT COUNT(*) FROM samples WHERE key = '1.0'"), 2);
    // No log lists "3.0", so its value is ignored.
    EXPECT_EQ(probe.number("SELECT COUNT(*) FROM samples WHERE key = '3.0'"), 0);

    // Dropping log "a" forgets its last samples, so a later list with "a" records at once;
    // meanwhile "b" keeps its period.
    historian->setLogs({cyclic("b", {"1.0"}, 60)}, t0 + 1);
    historian->setLogs({cyclic("a", {"1.0"}, 60), cyclic("b", {"1.0"}, 60)}, t0 + 2);
    historian->record({{"1.0", 5}}, t0 + 3);
    // Only "a" records at t0 + 3, which makes two moments for the key. Log "b" still has its two
    // rows from t0, one for each of its keys, as 3 seconds are far less than its period of 60.
    EXPECT_EQ(historian->samples("1.0", t0 * 1000, (t0 + 3) * 1000).samples.size(), 2u);
    EXPECT_EQ(probe.number("SELECT COUNT(*) FROM samples WHERE log = 'a'"), 2);
    EXPECT_EQ(probe.number("SELECT COUNT(*) FROM samples WHERE log = 'b'"), 2);
}

TEST_F(OrvaneHistorianTest, QueriesThinLongSeriesIntoBuckets) {
    const auto historian = openFresh();
    historian->setLogs({cyclic("log", {"few", "many", "three", "before"}, 1)}, t0);
    // This sample lies before the range asked for later and is the only one of its key.
    historian->record({{"before", 42}}, t0 - 100);
    for (int i = 0; i < 600; ++i) {
        std::map<std::string, double> values{{"many", std::sin(i * 0.1)}};
        if (i < 400) {
            values["few"] = i;
        }
        if (i < 3) {
            values["three"] = i % 2;
        }
        historian->record(values, t0 + i);
    }
    const double from = t0 * 1000;
    const double to = (t0 + 600) * 1000;
    // "many" is asked for twice but gets one entry, so six names give five series. An unknown key
    // gets an empty series rather than no entry.
    const auto series = historian->query({"few", "many", "many", "three", "before", "none"}, 500,
                                         from, to);
    ASSERT_EQ(series.size(), 5u);
    EXPECT_EQ(series.at("few").size(), 400u) << "400 times fit 500 points";
    EXPECT_EQ(series.at("none").size(), 0u);
    // A key without samples in the range gets its last sample from before it, with that sample's
    // own time.
    ASSERT_EQ(series.at("before").size(), 1u);
    EXPECT_EQ(series.at("before")[0], (OrvaneHistorian::Point{(t0 - 100) * 1000, 42}));

    // 600 times reduce to 250 buckets of at most two points, minimum and maximum each.
    const auto& many = series.at("many");
    EXPECT_LE(many.size(), 500u);
    // More points than buckets means that some buckets really gave two.
    EXPECT_GT(many.size(), 250u);
    for (std::size_t i = 1; i < many.size(); ++i) {
        EXPECT_LT(many[i - 1][0], many[i][0]);
    }
    EXPECT_EQ(many.front()[0], from);

    // The same buckets as SQL's grouping gives them: each bucket's minimum and maximum, in the
    // order of the side its earliest value lies on.
    SqliteProbe probe(historian->url());
    char bucket[160];
    // 17 significant digits carry a double over without loss, so SQL computes with the same start
    // and the same bucket width, here 600,000 / 250 = 2,400 ms.
    std::snprintf(bucket, sizeof bucket, "SELECT CAST((t - %.17g) / %.17g AS INTEGER) AS b, ", from,
                  (to - from) / 250);
    const std::string range = " FROM samples WHERE key = 'many' AND t >= " +
                              std::to_string(static_cast<long long>(from)) + " AND t <= " +
                              std::to_string(static_cast<long long>(to)) + " GROUP BY b";
    std::map<double, double> firsts;
    // With MIN(t) in the query, SQLite takes the plain column v from the row that has the smallest
    // t, so row[2] is the bucket's earliest value.
    for (const auto& row : probe.rows(bucket + std::string("MIN(t), v") + range)) {
        firsts[row[0]] = row[2];
    }
    OrvaneHistorian::Series grouped;
    for (const auto& row :
         probe.rows(bucket + std::string("MIN(t), MAX(t), MIN(v), MAX(v)") + range + " ORDER BY b")) {
        // The first point stands at the bucket's earliest time and the second halfway between the
        // earliest and the latest, not where the extreme was measured.
        const double tMid = (row[1] + row[2]) * 0.5;
        // A bucket with a single moment or a constant value gives one point.
        if (row[1] == row[2] || row[3] == row[4]) {
            grouped.push_back({row[1], row[3]});
        } else if (firsts.at(row[0]) <= (row[3] + row[4]) * 0.5) {
            grouped.push_back({row[1], row[3]});
            grouped.push_back({tMid, row[4]});
        } else {
            // The earliest value lies above the middle of the bucket's range, so the maximum comes
            // first and the line falls.
            grouped.push_back({row[1], row[4]});
            grouped.push_back({tMid, row[3]});
        }
    }
    EXPECT_EQ(many, grouped);

    // maxPoints 1 makes one bucket of the whole range: the rising values give min then max.
    const auto one = historian->query({"three", "few"}, 1, from, to);
    // The values 0, 1, 0 at 0, 1 and 2 seconds start at the minimum, so 0 comes first and the
    // maximum 1 follows at the middle time, 1,000 ms.
    EXPECT_EQ(one.at("three"),
              (OrvaneHistorian::Series{{from, 0}, {from + 1000, 1}}));
    // The last of the 400 samples is 399,000 ms after the start, so the middle is 399 * 500 ms.
    EXPECT_EQ(one.at("few"), (OrvaneHistorian::Series{{from, 0}, {from + 399 * 500, 399}}));

    // An empty or reversed range gives an empty map, without even an entry for the key, although a
    // sample exists at that very moment.
    EXPECT_TRUE(historian->query({"few"}, 500, from, from).empty());
    EXPECT_TRUE(historian->query({"few"}, 500, to, from).empty());
}

TEST_F(OrvaneHistorianTest, SampleAtTheRangeEndFormsABucketOfItsOwn) {
    const auto historian = openFresh();
    historian->setLogs({cyclic("log", {"k"}, 1)}, t0);
    for (int i = 0; i <= 10; ++i) {
        historian->record({{"k", i == 10 ? 100.0 : i}}, t0 + i);
    }
    // Four points allow two buckets of 5,000 ms. The sample at 10,000 ms gets index 10,000 / 5,000
    // = 2, one past the last bucket, and must be neither lost nor merged into bucket 1. The result
    // may thus exceed the requested maximum by one point.
    const auto series = historian->query({"k"}, 4, t0 * 1000, (t0 + 10) * 1000).at("k");
    ASSERT_FALSE(series.empty());
    EXPECT_EQ(series.back(), (OrvaneHistorian::Point{(t0 + 10) * 1000, 100}));
    EXPECT_EQ(series.size(), 5u) << "two buckets of two points and the end";
}

TEST_F(OrvaneHistorianTest, PruningKeepsEachLogsOwnDaysAndRunsHourly) {
    const auto historian = openFresh();
    const double day = 86400;
    // The last argument is the number of days to keep: 1 here and 10 for the other log, so rows
    // five days old are due for removal in one and not in the other.
    const OrvaneLog shortLog = cyclic("short", {"s", "late"}, 1, 1);
    const OrvaneLog longLog = cyclic("long", {"l"}, 1, 10);
    historian->setLogs({shortLog, longLog, cyclic("gone", {"g"}, 1, 1)}, t0 - 5 * day);
    historian->record({{"s", 1}, {"l", 1}, {"g", 1}}, t0 - 5 * day);
    // Without "gone" in the list its rows are never pruned.
    historian->setLogs({shortLog, longLog}, t0 - 5 * day + 1);
    historian->record({{"s", 2}, {"l", 2}}, t0 - 5 * day + 2);

    SqliteProbe probe(historian->url());
    const auto count = [&](const char* log) {
        return probe.number(std::string("SELECT COUNT(*) FROM samples WHERE log = '") + log +
                            "'");
    };
    historian->record({{"s", 3}, {"l", 3}}, t0); // more than an hour on: prunes
    // The two old rows of "short" are gone and the one just recorded is left, while "long" keeps
    // its three.
    EXPECT_EQ(count("short"), 1);
    EXPECT_EQ(count("long"), 3);
    EXPECT_EQ(count("gone"), 1);

    // A row that becomes old enough half an hour later stays until the next hourly pruning.
    historian->record({{"late", 7}}, t0 - day + 100);
    // Half an hour after the last pruning none is due yet, but the held "late" row is old enough
    // to be written, so the probe finds three rows.
    historian->record({{"s", 4}, {"l", 4}}, t0 + 1800);
    EXPECT_EQ(count("short"), 3);
    // An hour after the last pruning the limit has moved to t0 - day + 3600, which is later than
    // the "late" row at t0 - day + 100.
    historian->record({{"s", 5}, {"l", 5}}, t0 + 3600);
    EXPECT_EQ(count("short"), 3) << "the late row is gone, the new one written";
    EXPECT_EQ(probe.number("SELECT COUNT(*) FROM samples WHERE key = 'late'"), 0);
    EXPECT_EQ(count("long"), 5);
    EXPECT_EQ(count("gone"), 1);
}

TEST_F(OrvaneHistorianTest, RowsAreHeldAndWrittenTogether) {
    auto historian = openFresh();
    std::vector<std::string> keys;
    std::map<std::string, double> values;
    for (int i = 0; i < 100; ++i) {
        keys.push_back("k" + std::to_string(i));
        values[keys.back()] = i;
    }
    historian->setLogs({cyclic("log", keys, 1)}, t0);
    for (int i = 0; i < 10; ++i) {
        historian->record(values, t0 + i);
    }
    // Ten calls with 100 keys span nine seconds, which is just short of the age that causes a
    // write.
    EXPECT_EQ(historian->heldRows(), 1000u);
    EXPECT_EQ(historian->lastCommitted(), 0);

    // Readers in the process see the held rows.
    EXPECT_EQ(historian->samples("k5", t0 * 1000, (t0 + 10) * 1000).samples.size(), 10u);
    EXPECT_EQ(historian->lastCommitted(), (t0 + 9) * 1000);

    // Ten seconds after the oldest held row, the rows go out.
    for (int i = 10; i < 20; ++i) {
        historian->record(values, t0 + i);
    }
    // The oldest held row is now from t0 + 10, so at t0 + 19 it is nine seconds old and nothing
    // has been written.
    EXPECT_EQ(historian->heldRows(), 1000u);
    // The row that reaches ten seconds takes the new ones along: 1,100 rows are written and none
    // is held.
    historian->record(values, t0 + 20);
    EXPECT_EQ(historian->heldRows(), 0u);

    // So do 10,000 held rows, whatever the time.
    std::map<std::string, double> wide;
    std::vector<std::string> wideKeys;
    for (int i = 0; i < 5000; ++i) {
        wideKeys.push_back("w" + std::to_string(i));
        wide[wideKeys.back()] = i;
    }
    historian->setLogs({cyclic("wide", wideKeys, 1)}, t0 + 30);
    historian->record(wide, t0 + 30.0);
    EXPECT_EQ(historian->heldRows(), 5000u);
    // The second call brings the count to exactly 10,000 after one second, so the number alone
    // causes the write.
    historian->record(wide, t0 + 31.0);
    EXPECT_EQ(historian->heldRows(), 0u);

    // Releasing the historian writes what it holds.
    historian->record(wide, t0 + 32.0);
    // The path is copied first, as the historian that owns it is gone after the reset.
    const fs::path url = historian->url();
    historian.reset();
    SqliteProbe probe(url);
    // Three calls of 5,000 rows each; the last 5,000 were written by the destructor.
    EXPECT_EQ(probe.number("SELECT COUNT(*) FROM samples WHERE log = 'wide'"), 15000);
}

TEST_F(OrvaneHistorianTest, HeldRowsAreWrittenOnTimeWhenNoMoreValuesCome) {
    const auto historian = openFresh();
    historian->setLogs({change("log", {"a", "b"}, 0)}, t0);
    historian->record({{"a", 1}, {"b", 2}}, t0);
    historian->record({{"a", 3}}, t0 + 4);
    // Nothing comes any more (a board gone); the periodic call writes once the oldest row is
    // ten seconds old, not before.
    const struct {
        // Age is counted from the oldest held row, at t0, and not from the newest at t0 + 4. At
        // 9.999 s the three rows stay, at 10 s they go out together, and a later call with nothing
        // held does no harm.
        double at;
        std::size_t held;
    } steps[] = {{t0 + 5, 3}, {t0 + 9.999, 3}, {t0 + 10, 0}, {t0 + 30, 0}};
    for (const auto& step : steps) {
        historian->writeDue(step.at);
        EXPECT_EQ(historian->heldRows(), step.held) << step.at - t0;
    }
    // The newest time among the written rows is reported, not the time of the write.
    EXPECT_EQ(historian->lastCommitted(), (t0 + 4) * 1000);
    EXPECT_EQ(SqliteProbe(historian->url()).number("SELECT COUNT(*) FROM samples"), 3);
}

TEST_F(OrvaneHistorianTest, PruningDeletesASliceOfRowsPerCall) {
    const auto historian = openFresh();
    const double day = 86400;
    std::vector<std::string> keys;
    std::map<std::string, double> values;
    for (int i = 0; i < 100; ++i) {
        keys.push_back("k" + std::to_string(i));
        values[keys.back()] = i;
    }
    // 2 × 1,500 old rows in two logs, one and a half slices.
    constexpr int oldRows = 3000;
    // The test needs exactly two slices. If the slice size is changed so that 3,000 rows no longer
    // fit that pattern, this stops the build instead of leaving a misleading failure.
    static_assert(oldRows > OrvaneHistorian::pruneSliceRows &&
                  oldRows < 2 * OrvaneHistorian::pruneSliceRows);
    historian->setLogs({cyclic("a", keys, 1, 1), cyclic("b", keys, 1, 1)}, t0 - 2 * day);
    for (int n = 0; n < 15; ++n) {
        historian->record(values, t0 - 2 * day + n);
    }
    // Writes the rows still held, so that the probe can count the full 3,000 before pruning
    // starts.
    historian->writeDue(t0 - 2 * day + 100);
    SqliteProbe probe(historian->url());
    const auto old = [&] {
        return probe.number("SELECT COUNT(*) FROM samples WHERE t < " +
                            std::to_string((t0 - day) * 1000));
    };
    ASSERT_EQ(old(), oldRows);

    // The record that finds pruning due deletes one slice and writes its own rows.
    historian->record(values, t0);
    EXPECT_EQ(old(), oldRows - OrvaneHistorian::pruneSliceRows);
    // An unfinished pruning is remembered between calls, which lets the next periodic call
    // continue without waiting for the hour to pass.
    EXPECT_TRUE(historian->pruning());
    // The periodic call carries on; a record later than an hour would start anew.
    historian->writeDue(t0 + 1);
    EXPECT_EQ(old(), 0);
    // The second slice found fewer rows than it could delete, which ends the pruning.
    EXPECT_FALSE(historian->pruning());
    // 100 keys in two logs. The probe sees these rows although they are one second old, so a call
    // that prunes does not leave its new rows held for the usual ten seconds.
    EXPECT_EQ(probe.number("SELECT COUNT(*) FROM samples"), 200) << "the new rows stay";
}

TEST_F(OrvaneHistorianTest, WriteAheadLogIsCopiedIntoTheDatabaseWhileRecording) {
    const auto historian = openFresh();
    std::vector<std::string> keys;
    std::map<std::string, double> values;
    for (int i = 0; i < 100; ++i) {
        keys.push_back("k" + std::to_string(i));
    }
    // The samples cover ten minutes and are kept for ten years, so pruning cannot affect the file
    // size.
    historian->setLogs({cyclic("log", keys, 1, 3650)}, t0);
    const fs::path url = historian->url();
    // In write-ahead mode new pages first go to a separate log file, so the database file itself
    // stays at one page until a checkpoint copies them over.
    ASSERT_LE(fs::file_size(url), 4096u) << "a fresh database holds its header only";
    // Far more than a thousand pages of log: the checkpoints of the historian's own thread
    // must copy them into the database file, or the log grows without end and every read
    // searches it.
    for (int n = 0; n < 600; ++n) {
        for (int i = 0; i < 100; ++i) {
            values[keys[static_cast<std::size_t>(i)]] = std::sin(n * 0.1 + i);
        }
        historian->record(values, t0 + n);
    }
    // The copy runs on that thread; the limit is only a safety net.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Polls the size because the copy happens on another thread at a time the test cannot know;
    // the loop ends as soon as the file has grown.
    while (fs::file_size(url) <= 4096u && std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_GT(fs::file_size(url), 4096u);
}

TEST_F(OrvaneHistorianTest, RowsRefusedByALockedDatabaseAreWrittenLater) {
    const auto historian = openFresh();
    historian->setLogs({change("log", {"a", "b"}, 0)}, t0);
    historian->record({{"a", 0}, {"b", 0}}, t0);

    SqliteProbe other(historian->url());
    // This takes SQLite's single write lock at once, so the historian's own write fails as busy
    // until the COMMIT below.
    ASSERT_TRUE(other.exec("BEGIN IMMEDIATE"));
    for (int i = 1; i <= 12; ++i) {
        // Both values differ from the previous ones on each call, so the change log adds two rows
        // every time.
        historian->record({{"a", 1.0 * i}, {"b", i % 2 ? 1.0 : 0.0}}, t0 + i);
    }
    // The write due at ten seconds waited out the busy timeout and kept its rows.
    EXPECT_EQ(historian->heldRows(), 26u);
    EXPECT_EQ(historian->lastCommitted(), 0);
    ASSERT_TRUE(other.exec("COMMIT"));

    // The query writes the held rows before it reads, which now succeeds because the lock is free.
    const auto series = historian->query({"a", "b"}, 500, t0 * 1000, (t0 + 12) * 1000);
    EXPECT_EQ(series.at("a").size(), 13u);
    EXPECT_EQ(series.at("b").size(), 13u);
    // Exactly 26 rows show that the failed attempts left nothing behind that the later write would
    // have doubled.
    EXPECT_EQ(other.number("SELECT COUNT(*) FROM samples"), 26);
}

} // namespace
} // namespace tarvik

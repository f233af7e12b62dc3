/*
 * Fills a SQLite history, reads its keys through OrvaneSampleReaders and compares the outcome with
 * what the historian gives for each key alone. SetUp records the rows, read runs one way of
 * reading and gathers its callbacks, and expectSame holds the result against that of alone. The
 * periods are written in seconds and multiplied by 1000 on the way in, as the readers and the
 * historian take milliseconds.
 */
#include "visualisation/OrvaneSampleReaders.h"

#include "core/visualisation/MixedHistory.h"
#include "core/visualisation/SqliteProbe.h"
#include "core/visualisation/VisualisationTestSupport.h"

#include <atomic>
#include <map>
#include <mutex>

namespace tarvik {
namespace {

using Samples = OrvaneHistorian::Samples;
using Way = void (OrvaneSampleReaders::*)(const std::vector<std::string>&, double, double,
                                          const OrvaneSampleReaders::Use&,
                                          const OrvaneSampleReaders::Fallback&) const;

constexpr double from = 1740978000; // seconds since 1970

class OrvaneSampleReadersTest : public testing::VisualisationTest {
protected:
    void SetUp() override {
        VisualisationTest::SetUp();
        m_historian = OrvaneHistorian::open(m_folder / "h.sqlite");
        ASSERT_TRUE(m_historian);
        m_keys = testing::recordMixedHistory(*m_historian, from);
        // Called for its effect, so the result is dropped. The readers open the file themselves
        // and would miss rows that the historian still holds.
        m_historian->samples("k0", 0, 0); // writes what is held
        for (const char* other : {"dup", "early", "none"}) {
            m_keys.push_back(other);
        }
    }

    /// What a way of reading gives each key, and how many keys it left to the fallback.
    std::map<std::string, Samples> read(const OrvaneSampleReaders& readers, Way way, double fromMs,
                                        double toMs, int& fallbacks) {
        std::mutex lock;
        std::map<std::string, Samples> result;
        std::atomic<int> fellBack{0};
        (readers.*way)(
            m_keys, fromMs, toMs,
            [&](const std::string& key, Samples samples) {
                // Callbacks may come from several reader threads at once, so the map is filled
                // under the lock. emplace refuses a key that is already there, which reveals a key
                // delivered twice.
                const std::lock_guard guard(lock);
                EXPECT_TRUE(result.emplace(key, std::move(samples)).second) << key << " twice";
            },
            [&](const std::string&) {
                // Counted outside the lock, hence the atomic.
                ++fellBack;
                return Samples{};
            });
        fallbacks = fellBack;
        return result;
    }

    /// Each key's samples as the historian reads them alone.
    std::map<std::string, Samples> alone(double fromMs, double toMs) {
        std::map<std::string, Samples> result;
        for (const std::string& key : m_keys) {
            result[key] = m_historian->samples(key, fromMs, toMs);
        }
        return result;
    }

    static void expectSame(const std::map<std::string, Samples>& got,
                           const std::map<std::string, Samples>& expected,
                           const std::string& name) {
        // Equal sizes plus a lookup of every expected key prove that both maps have the same keys.
        // A failed assertion leaves only this function, so the caller goes on to its next case.
        ASSERT_EQ(got.size(), expected.size()) << name;
        for (const auto& [key, samples] : expected) {
            const Samples& found = got.at(key);
            EXPECT_EQ(found.earlier, samples.earlier) << name << " " << key;
            EXPECT_EQ(found.samples, samples.samples) << name << " " << key;
        }
    }

    std::shared_ptr<OrvaneHistorian> m_historian;
    std::vector<std::string> m_keys;
};

TEST_F(OrvaneSampleReadersTest, BothWaysGiveEveryKeyAsItIsReadAlone) {
    const struct {
        const char* label;
        double from; // seconds
        double to;
    } periods[] = {
        {"the day, samples on both ends", from, from + 86400},
        {"from a moment of two rows to a moment of three", from + 500, from + 3600},
        {"one moment", from + 3600, from + 3600},
        {"before every sample", from - 86400, from - 7200},
    };
    const struct {
        const char* label;
        Way way;
    } ways[] = {{"by key", &OrvaneSampleReaders::byKey}, {"by scan", &OrvaneSampleReaders::byScan}};
    for (const auto& period : periods) {
        const auto expected = alone(period.from * 1000, period.to * 1000);
        for (const std::size_t count : {1u, 3u, 8u}) {
            const OrvaneSampleReaders readers(m_historian->url(), count);
            ASSERT_EQ(readers.size(), count);
            for (const auto& way : ways) {
                const std::string name = std::string(period.label) + ", " + way.label + ", " +
                                         std::to_string(count) + " readers";
                int fallbacks = 0;
                expectSame(read(readers, way.way, period.from * 1000, period.to * 1000, fallbacks),
                           expected, name);
                // A key without samples in the period would compare equal even if the fallback had
                // supplied its empty result, so the count must be zero as well.
                EXPECT_EQ(fallbacks, 0) << name;
            }
        }
    }
}

TEST_F(OrvaneSampleReadersTest, ReadersSeeTheRowsOfTheirOpening) {
    // Taken before the probe writes, because the historian itself sees the changed rows
    // afterwards.
    const auto expected = alone(from * 1000, (from + 86400) * 1000);
    const OrvaneSampleReaders readers(m_historian->url(), 3);
    {
        // The new row lies 100 s into the period read below and k1 loses all its rows, so a reader
        // that saw either change would differ from expected. The block closes the probe before the
        // readers are used.
        testing::SqliteProbe probe(m_historian->url());
        ASSERT_TRUE(probe.exec("INSERT INTO samples(log, key, t, v) VALUES ('a', 'k0', " +
                               std::to_string((from + 100) * 1000) + ", 77)"));
        ASSERT_TRUE(probe.exec("DELETE FROM samples WHERE key = 'k1'"));
    }
    // Both ways use the same readers, so the first read must not move them on to the newer rows.
    for (const Way way : {&OrvaneSampleReaders::byKey, &OrvaneSampleReaders::byScan}) {
        int fallbacks = 0;
        expectSame(read(readers, way, from * 1000, (from + 86400) * 1000, fallbacks), expected,
                   way == &OrvaneSampleReaders::byKey ? "by key" : "by scan");
    }
    // Readers opened now see the change.
    EXPECT_TRUE(m_historian->samples("k1", from * 1000, (from + 86400) * 1000).samples.empty());
}

TEST_F(OrvaneSampleReadersTest, ScanIsChosenWhenTheReportCoversMuchOfTheTable) {
    const OrvaneSampleReaders readers(m_historian->url(), 4);
    const std::vector<std::string> all = m_keys;
    // A scan needs both many keys and much of the time: one key over 86400 s, or every key over
    // 3600 s, a 24th of the day, is still read by key.
    const struct {
        const char* label;
        std::vector<std::string> keys;
        double from; // seconds
        double to;
        bool scan;
    } cases[] = {
        {"every key over the day", all, from, from + 86400, true},
        {"one key over the day", {"k0"}, from, from + 86400, false},
        {"every key over an hour", all, from + 7200, from + 10800, false},
        {"no key", {}, from, from + 86400, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(readers.scanPays(c.keys, c.from * 1000, c.to * 1000), c.scan) << c.label;
    }
}

TEST_F(OrvaneSampleReadersTest, KeysNoReaderCanReadGoToTheFallback) {
    // The folder does not exist, so no reader can open. The constructor has to survive that with a
    // size of 0, and each must still deliver every key.
    const OrvaneSampleReaders readers(m_folder / "missing" / "h.sqlite", 3);
    EXPECT_EQ(readers.size(), 0u);
    std::mutex lock;
    std::map<std::string, std::size_t> got;
    std::size_t calls = 0;
    readers.each(
        m_keys, from * 1000, (from + 86400) * 1000,
        [&](const std::string& key, Samples samples) {
            const std::lock_guard guard(lock);
            got[key] += samples.samples.size();
            ++calls;
        },
        [&](const std::string& key) {
            return m_historian->samples(key, from * 1000, (from + 86400) * 1000);
        });
    // As many calls as keys, and as many distinct keys as calls, mean that each key arrived once.
    EXPECT_EQ(calls, m_keys.size());
    ASSERT_EQ(got.size(), m_keys.size());
    // These rows can only come from the fallback, so its return value has to be passed on to the
    // use callback.
    EXPECT_EQ(got.at("dup"), 301u);
}

} // namespace
} // namespace tarvik

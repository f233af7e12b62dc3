#pragma once

#include "visualisation/OrvaneHistorian.h"

#include "core/visualisation/SqliteProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace tarvik::testing {

/// A day of history from `from` (seconds) with what a read of many keys must take care of:
/// rows written out of time order, a key of two logs ("dup"), gaps, two values at one moment
/// ("k5" on every hour), samples on the day's ends, a key with an earlier sample only
/// ("early"). Gives the keys k0 ... k19.
inline std::vector<std::string> recordMixedHistory(OrvaneHistorian& historian, double from) {
    const double to = from + 86400;
    std::vector<std::string> keys;
    for (int i = 0; i < 20; ++i) {
        keys.push_back("k" + std::to_string(i));
    }
    std::vector<std::string> both = keys;
    both.push_back("dup");
    historian.setLogs({OrvaneLog::make("a", "", both, OrvaneLog::Mode::Cyclic, 1, 0, 3650),
                       OrvaneLog::make("b", "", {"dup"}, OrvaneLog::Mode::Change, 1, 0, 3650),
                       OrvaneLog::make("c", "", {"early"}, OrvaneLog::Mode::Cyclic, 1, 0, 3650)},
                      from - 7200);
    historian.record({{"early", 4}, {"k3", 8}}, from - 3600);
    for (int n = 0; n < 300; ++n) {
        std::map<std::string, double> values;
        for (int i = 0; i < 20; ++i) {
            if ((n / 40 + i) % 3 != 0) { // each key has gaps of its own
                values[keys[static_cast<std::size_t>(i)]] = std::sin(n * 0.3 + i) * 10 + i;
            }
        }
        values["dup"] = n % 7;
        historian.record(values, from + n * 280.0);
    }
    historian.record({{"k0", 1}, {"dup", 99}}, to);
    SqliteProbe probe(historian.url());
    // Written last, dated early: another program's rows, or a clock put back.
    EXPECT_TRUE(probe.exec("INSERT INTO samples(log, key, t, v) VALUES ('a', 'k1', " +
                           std::to_string(from * 1000) + ", -3), ('a', 'k2', " +
                           std::to_string((from + 500) * 1000) + ", 50), ('a', 'k2', " +
                           std::to_string((from + 500) * 1000) + ", -50), ('a', 'k4', " +
                           std::to_string((from - 10) * 1000) + ", 12)"));
    // Two logs and two values at one moment, on every hour.
    for (int h = 0; h <= 24; ++h) {
        const std::string at = std::to_string((from + h * 3600) * 1000);
        const std::string v = std::to_string(h);
        EXPECT_TRUE(probe.exec("INSERT INTO samples(log, key, t, v) VALUES ('a', 'k5', " + at +
                               ", " + v + "), ('b', 'k5', " + at + ", " + v + "), ('a', 'k5', " +
                               at + ", " + v + ".5)"));
    }
    return keys;
}

} // namespace tarvik::testing

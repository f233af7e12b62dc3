/*
 * Kills a recording process again and again and then checks that each sample it had reported as
 * committed is in the database. For each of eight rounds the test forks a writer, reads commit
 * times from a pipe, sends SIGKILL and drains the rest of the pipe. The rounds share one database
 * file but use separate time ranges, so a later writer has to open what the killed one left
 * behind. The parent opens the historian only after the last writer is dead.
 */
#include "visualisation/OrvaneHistorian.h"

#include "core/visualisation/SqliteProbe.h"
#include "core/visualisation/VisualisationTestSupport.h"

#include <csignal>
#include <cstdio>
#include <random>
#include <sys/wait.h>

namespace tarvik {
namespace {

namespace fs = std::filesystem;

constexpr int keyCount = 100;

// Rounds start a million seconds apart and a call advances the time by one second, so the ranges
// do not overlap unless a round makes a million calls.
double roundStart(int round) {
    return 1'700'000'000.0 + round * 1'000'000.0;
}

/// The writer process: records 100 keys a second of its own clock, and after every commit
/// writes the newest committed moment to the pipe. In checkpoint rounds it then moves the
/// write-ahead log into the database, so that the kill can land inside the checkpoint. It runs
/// until it is killed.
[[noreturn]] void runWriter(const fs::path& url, int round, bool checkpoints, int out) {
    auto historian = OrvaneHistorian::open(url);
    if (!historian) {
        // _exit skips the exit handlers and destructors that the child inherited from the test
        // process. Any normal exit makes the parent's check for SIGKILL fail.
        _exit(2);
    }
    std::vector<std::string> keys;
    std::map<std::string, double> values;
    for (int i = 0; i < keyCount; ++i) {
        keys.push_back("k" + std::to_string(i));
    }
    // The period of one second matches the step of the calls, so each call yields a row for each
    // key. The long keeping time matters: the eight rounds span about 81 days, and pruning would
    // otherwise remove the early ones.
    historian->setLogs({OrvaneLog::make("log", "", keys, OrvaneLog::Mode::Cyclic, 1, 0, 1e6)},
                       roundStart(round));
    testing::SqliteProbe checkpointer(url);
    double reported = 0;
    for (int call = 0; call < 10'000'000; ++call) {
        for (int i = 0; i < keyCount; ++i) {
            values[keys[i]] = call + i * 0.001;
        }
        historian->record(values, roundStart(round) + call);
        // Rows are held and written in batches, so this value changes only when a batch has been
        // committed. Reporting it afterwards means that the pipe never names a moment that is not
        // yet in the database.
        const double committed = historian->lastCommitted();
        if (committed != reported) {
            reported = committed;
            const std::string line = std::to_string(static_cast<long long>(committed)) + "\n";
            if (write(out, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
                _exit(3);
            }
            if (checkpoints) {
                checkpointer.exec("PRAGMA wal_checkpoint(TRUNCATE)");
            }
        }
    }
    _exit(0);
}

class OrvaneHistorianCrashTest : public testing::VisualisationTest {};

TEST_F(OrvaneHistorianCrashTest, KilledWriterLosesNoCommittedSample) {
    const std::string projectID = freshProjectID();
    const fs::path folder = OrvaneHistorian::directory(projectID);
    // The historian does not create a missing folder when it is opened by path, so the folder must
    // exist before the first writer starts.
    fs::create_directories(folder);
    const fs::path url = folder / "history.sqlite";

    // The fixed seed repeats the same commit counts on each run; the exact moment of the kill
    // still varies.
    std::mt19937 random(44);
    constexpr int rounds = 8;
    std::vector<long long> reported(rounds, 0);
    for (int round = 0; round < rounds; ++round) {
        const bool checkpoints = round % 2 == 1;
        int pipeEnds[2];
        ASSERT_EQ(pipe(pipeEnds), 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(pipeEnds[0]);
            runWriter(url, round, checkpoints, pipeEnds[1]);
        }
        // The parent must give up its copy of the writing end. Otherwise the pipe would never
        // reach its end after the child's death and the draining loop below would block.
        close(pipeEnds[1]);
        FILE* in = fdopen(pipeEnds[0], "r");
        ASSERT_TRUE(in);
        // The kill follows a random number of commits; the writer is busy with the next rows
        // (or the checkpoint) when it lands.
        const int commits = std::uniform_int_distribution<int>(1, 40)(random);
        char line[64];
        // The loop also ends if the writer quits early, since fgets then finds the end of the
        // pipe.
        for (int i = 0; i < commits && std::fgets(line, sizeof line, in); ++i) {
            reported[round] = std::max(reported[round], std::atoll(line));
        }
        kill(pid, SIGKILL);
        int status = 0;
        // Waiting makes sure that the writer is gone, and its file locks with it, before the next
        // round opens the same database.
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << round;
        // Whatever it wrote before it died was committed, too.
        while (std::fgets(line, sizeof line, in)) {
            reported[round] = std::max(reported[round], std::atoll(line));
        }
        std::fclose(in);
        ASSERT_GT(reported[round], 0) << round;
    }

    const auto historian = OrvaneHistorian::forProject(projectID);
    ASSERT_TRUE(historian);
    EXPECT_EQ(historian->url(), url);
    testing::SqliteProbe probe(url);
    EXPECT_EQ(probe.text("PRAGMA integrity_check"), "ok");
    for (int round = 0; round < rounds; ++round) {
        const long long start = static_cast<long long>(roundStart(round) * 1000);
        // Both ends count, hence the + 1: a last report 9,000 ms after the start stands for 10
        // seconds and 1,000 rows. Rows committed but not yet reported at the kill lie beyond the
        // range and are not counted.
        const long long seconds = (reported[round] - start) / 1000 + 1;
        const std::string range = " FROM samples WHERE t >= " + std::to_string(start) +
                                  " AND t <= " + std::to_string(reported[round]);
        EXPECT_EQ(probe.number("SELECT COUNT(*)" + range), seconds * keyCount) << round;
        // Together with the total, this rules out that missing keys are made up for by doubled
        // rows of others.
        EXPECT_EQ(probe.number("SELECT COUNT(DISTINCT key)" + range), keyCount) << round;
        const auto series = historian->samples("k7", static_cast<double>(start),
                                               static_cast<double>(reported[round]));
        EXPECT_EQ(static_cast<long long>(series.samples.size()), seconds) << round;
    }
}

} // namespace
} // namespace tarvik

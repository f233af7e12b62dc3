/*
 * Ends a child process's event loop with SIGTERM or SIGINT and then counts the rows the historian
 * left in its SQLite file. Parent and child share one temporary folder through environment
 * variables, with XDG_DATA_HOME pointing the historian into it. The child's exit code tells at
 * which stage it stopped, and the parent reads the file only once the child is gone.
 */
#include "shell/QuitOnSignals.h"
#include "visualisation/OrvaneHistorian.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <unistd.h>

namespace tarvik {
namespace {

namespace fs = std::filesystem;

/// The program's event loop ended by a signal as a desktop logout or Ctrl+C sends it; the
/// historian's held rows are written on the way out.
class OrvaneHistorianSignalTest : public ::testing::TestWithParam<int> {};

// Gives -1 when the file, the table or the query fails, which tells a missing history from an
// empty one. SQLite may hand back a handle even when opening fails, and both finalize and close
// accept null, so the clean-up runs on every path.
long long rowsIn(const fs::path& url) {
    sqlite3* db = nullptr;
    long long rows = -1;
    sqlite3_stmt* count = nullptr;
    if (sqlite3_open_v2(url.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM samples", -1, &count, nullptr) == SQLITE_OK &&
        sqlite3_step(count) == SQLITE_ROW) {
        rows = sqlite3_column_int64(count, 0);
    }
    sqlite3_finalize(count);
    sqlite3_close(db);
    return rows;
}

TEST_P(OrvaneHistorianSignalTest, HeldRowsReachTheFileWhenTheProgramIsEndedByASignal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child that runs the statement is this program started anew: it finds the folder the
    // first run made through the environment.
    constexpr const char* folderVariable = "TARVIK_SIGNAL_TEST_FOLDER";
    const char* inherited = std::getenv(folderVariable);
    // The restarted child has another process ID, so a name worked out afresh there would not
    // match the parent's; an inherited folder therefore comes first.
    const fs::path folder =
        inherited ? fs::path(inherited)
                  : fs::temp_directory_path() / ("tarvik-signal-" + std::to_string(getpid()) + "-" +
                                                 std::to_string(GetParam()));
    fs::create_directories(folder);
    setenv(folderVariable, folder.c_str(), 1);
    // Copied into a string, because the text getenv points to may be gone after the setenv below.
    const std::optional<std::string> savedData =
        std::getenv("XDG_DATA_HOME") ? std::optional<std::string>(std::getenv("XDG_DATA_HOME"))
                                     : std::nullopt;
    setenv("XDG_DATA_HOME", folder.c_str(), 1);
    const std::string projectID =
        "5F6C0E2B-0000-4000-8000-00000000000" + std::to_string(GetParam() == SIGTERM ? 1 : 2);
    const int signalNumber = GetParam();

    EXPECT_EXIT(
        {
            quitOnSignals();
            const auto historian = OrvaneHistorian::forProject(projectID);
            if (!historian) {
                std::_Exit(2);
            }
            historian->setLogs({OrvaneLog::make("log", "", {"a", "b", "c", "d", "e"},
                                                OrvaneLog::Mode::Change, 1, 0, 7)},
                               1'700'000'000);
            historian->record({{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}, {"e", 5}}, 1'700'000'000);
            if (historian->heldRows() != 5) {
                // Code 3 says the five rows were not all waiting in memory, and then a final count
                // of 5 would prove nothing about the write on the way out.
                std::_Exit(3);
            }
            QTimer::singleShot(0, [signalNumber] { ::kill(::getpid(), signalNumber); });
            // As the program's main goes on when its loop ends.
            const int code = QCoreApplication::exec();
            OrvaneHistorian::writeAllHeld();
            std::exit(code);
        },
        ::testing::ExitedWithCode(0), "");

    EXPECT_EQ(rowsIn(OrvaneHistorian::directory(projectID) / "history.sqlite"), 5);
    unsetenv(folderVariable);
    savedData ? setenv("XDG_DATA_HOME", savedData->c_str(), 1) : unsetenv("XDG_DATA_HOME");
    std::error_code ignored;
    // The overload with an error code keeps a failed clean-up from throwing.
    fs::remove_all(folder, ignored);
}

INSTANTIATE_TEST_SUITE_P(TermAndInt, OrvaneHistorianSignalTest, ::testing::Values(SIGTERM, SIGINT));

} // namespace
} // namespace tarvik

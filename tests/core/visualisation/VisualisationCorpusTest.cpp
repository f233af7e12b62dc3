#include "fuzz/VisualisationReaders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace tarvik {
namespace {

std::string contents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every kept fuzz input of the visualisation's readers goes through all of them: each reads
// what it can, keeps its promises about what it read, and throws nothing.
TEST(VisualisationCorpusTest, KeptInputsKeepTheReadersPromises) {
    int files = 0;
    for (const char* reader : {"OrvaneLogList", "OrvaneReportDef", "OrvaneAlarmDef",
                               "OrvaneJsonLines", "OrvaneTaskList", "OrvaneScadaUsers"}) {
        for (const auto& entry : std::filesystem::directory_iterator(
                 std::filesystem::path(TARVIK_FUZZ_CORPUS_DIR) / reader)) {
            SCOPED_TRACE(entry.path().string());
            const std::string bytes = contents(entry.path());
            EXPECT_TRUE(fuzz::readLogs(bytes));
            EXPECT_TRUE(fuzz::readReports(bytes));
            EXPECT_TRUE(fuzz::readAlarms(bytes));
            EXPECT_TRUE(fuzz::readJsonLines(bytes));
            EXPECT_TRUE(fuzz::readTasks(bytes));
            EXPECT_TRUE(fuzz::readUsers(bytes));
            ++files;
        }
    }
    EXPECT_GE(files, 8);
    // The kept documents reach past the first checks of their readers.
    const auto folder = std::filesystem::path(TARVIK_FUZZ_CORPUS_DIR);
    EXPECT_EQ(OrvaneAlarmDef::list(contents(folder / "OrvaneAlarmDef" / "alarms.json")).size(),
              6u);
    EXPECT_EQ(OrvaneReportDef::list(nlohmann::json::parse(
                                        contents(folder / "OrvaneReportDef" / "reports.json")))
                  .size(),
              4u);
    EXPECT_EQ(
        OrvaneTask::list(nlohmann::json::parse(contents(folder / "OrvaneTaskList" / "tasks.json")))
            .size(),
        3u);
}

} // namespace
} // namespace tarvik

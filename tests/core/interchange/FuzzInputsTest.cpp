#include "fuzz/InterchangeInputs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace tarvik {
namespace {

namespace fs = std::filesystem;

// Replays the inputs kept from fuzzing the Kalmet readers and the import, so that a fault found
// once stays fixed in the ordinary test run.
TEST(InterchangeFuzzInputsTest, ReadersAndImportSurviveTheirKeptInputs) {
    const struct {
        const char* name;
        void (*drive)(const std::uint8_t*, std::size_t);
    } targets[] = {{"DfmReader", fuzz::dfmReader},
                   {"KalmetDbf", fuzz::kalmetDbf},
                   {"KalmetCsv", fuzz::kalmetCsv},
                   {"KalmetImport", fuzz::kalmetImport}};
    for (const auto& target : targets) {
        int replayed = 0;
        for (const auto& entry :
             fs::directory_iterator(fs::path(TARVIK_FUZZ_CORPUS_DIR) / target.name)) {
            std::ifstream file(entry.path(), std::ios::binary);
            const std::vector<std::uint8_t> input{std::istreambuf_iterator<char>(file), {}};
            target.drive(input.data(), input.size());
            ++replayed;
        }
        EXPECT_GE(replayed, 2) << target.name << " keeps its seed inputs";
    }
}

} // namespace
} // namespace tarvik

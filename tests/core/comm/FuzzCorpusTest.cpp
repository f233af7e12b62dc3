#include "fuzz/CommParsers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace tarvik {
namespace {

namespace fs = std::filesystem;

// Replays the inputs kept from fuzzing each frame parser, so that a crash found once stays
// fixed in the ordinary test run.
TEST(FuzzCorpusTest, CommParsersSurviveTheirKeptInputs) {
    const struct {
        const char* name;
        void (*parse)(const std::uint8_t*, std::size_t);
    } parsers[] = {
        {"QbNetFrame", fuzz::qbNetFrame},
        {"QbNetDatagram", fuzz::qbNetDatagram},
        {"S7Frame", fuzz::s7Frame},
        {"ModbusFrame", fuzz::modbusFrame},
    };
    for (const auto& parser : parsers) {
        const fs::path folder = fs::path(TARVIK_FUZZ_CORPUS_DIR) / parser.name;
        int replayed = 0;
        for (const auto& entry : fs::directory_iterator(folder)) {
            std::ifstream file(entry.path(), std::ios::binary);
            const std::vector<std::uint8_t> input{std::istreambuf_iterator<char>(file), {}};
            parser.parse(input.data(), input.size());
            ++replayed;
        }
        EXPECT_GE(replayed, 2) << parser.name << " keeps its seed inputs";
    }
}

} // namespace
} // namespace tarvik

#include "fuzz/KalmetExportInput.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace tarvik {
namespace {

// Replays the kept inputs of the export's fuzz target, so that a fault found once stays fixed
// in the ordinary test run; a stop inside the export ends this test program.
TEST(KalmetExportFuzzInputsTest, KeptDocumentsExportAndReadBack) {
    const auto folder = std::filesystem::path(TARVIK_FUZZ_CORPUS_DIR) / "KalmetExport";
    ASSERT_TRUE(std::filesystem::is_directory(folder));
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream file(entry.path(), std::ios::binary);
        const std::vector<std::uint8_t> input{std::istreambuf_iterator<char>(file), {}};
        SCOPED_TRACE(entry.path().filename().string());
        fuzz::kalmetExport(input.data(), input.size());
    }
}

} // namespace
} // namespace tarvik

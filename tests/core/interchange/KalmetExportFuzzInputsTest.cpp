#include "fuzz/KalmetExportInput.h"
#include "fuzz/KeptInputs.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

// Replays the kept inputs of the export's fuzz target, so that a fault found once stays fixed
// in the ordinary test run; a stop inside the export ends this test program.
TEST(KalmetExportFuzzInputsTest, KeptDocumentsExportAndReadBack) {
    const std::vector<fuzz::KeptInput> inputs = fuzz::keptInputs("KalmetExport");
    EXPECT_FALSE(inputs.empty());
    for (const fuzz::KeptInput& input : inputs) {
        SCOPED_TRACE(input.file.filename().string());
        fuzz::kalmetExport(input.bytes.data(), input.bytes.size());
    }
}

} // namespace
} // namespace tarvik

/*
 * Pairs the name of each set of kept inputs with the function that takes its bytes; coming through
 * without a crash is the check, as no result is compared.
 */
#include "fuzz/InterchangeInputs.h"
#include "fuzz/KeptInputs.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

// Replays the inputs kept from fuzzing the Kalmet readers and the import.
TEST(InterchangeFuzzInputsTest, ReadersAndImportSurviveTheirKeptInputs) {
    for (const fuzz::Target& target :
         {fuzz::Target{"DfmReader", fuzz::dfmReader}, fuzz::Target{"KalmetDbf", fuzz::kalmetDbf},
          fuzz::Target{"KalmetCsv", fuzz::kalmetCsv},
          fuzz::Target{"KalmetImport", fuzz::kalmetImport}}) {
        const std::vector<fuzz::KeptInput> inputs = fuzz::keptInputs(target.name);
        for (const fuzz::KeptInput& input : inputs) {
            SCOPED_TRACE(input.file.string());
            target.drive(input.bytes.data(), input.bytes.size());
        }
        // With no inputs the loop above would pass without testing anything, hence the lower
        // bound.
        EXPECT_GE(inputs.size(), 2u) << target.name << " keeps its seed inputs";
    }
}

} // namespace
} // namespace tarvik

#include "ai/PlanFormatError.h"
#include "ai/ProjectPlan.h"
#include "ai/ProjectPlanSet.h"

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

// Every kept fuzz input reads as a plan that writes back to the same text, or gives the plan
// reader's error, and nothing else escapes.
TEST(PlanCorpusTest, KeptInputsReadBackOrGiveThePlanError) {
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(
             std::filesystem::path(TARVIK_FUZZ_CORPUS_DIR) / "Plan")) {
        SCOPED_TRACE(entry.path().string());
        const std::string text = contents(entry.path());
        try {
            const std::string written = ProjectPlan::decode(text).jsonText();
            EXPECT_EQ(ProjectPlan::decode(written).jsonText(), written);
        } catch (const PlanFormatError&) {
        }
        try {
            const std::string written = ProjectPlanSet::decode(text).jsonText();
            EXPECT_EQ(ProjectPlanSet::decode(written).jsonText(), written);
        } catch (const PlanFormatError&) {
        }
        ++files;
    }
    EXPECT_GT(files, 0);
}

} // namespace
} // namespace tarvik

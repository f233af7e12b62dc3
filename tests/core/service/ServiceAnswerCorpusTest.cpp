#include "fuzz/ServiceAnswers.h"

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

// Every kept fuzz input goes through every reader of the service's answers: each reads or
// gives the decoding error, and nothing else escapes.
TEST(ServiceAnswerCorpusTest, KeptInputsReadOrGiveTheDecodingError) {
    const auto folder = std::filesystem::path(TARVIK_FUZZ_CORPUS_DIR) / "ServiceAnswer";
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        SCOPED_TRACE(entry.path().string());
        EXPECT_NO_THROW(fuzz::readServiceAnswer(contents(entry.path())));
        ++files;
    }
    EXPECT_GT(files, 0);
    // The kept session reads, so the replay reaches past the first member.
    EXPECT_NO_THROW(
        TarvikIDClient::decode<TarvikIDClient::Session>(contents(folder / "session.json")));
}

} // namespace
} // namespace tarvik

/*
 * Replays stored fuzz inputs, kept in one folder per reader, through both the XML and the JSON
 * reader. An accepted input yields a tree that has to survive writing and reading back in both
 * formats; a refused one has to raise that reader's own exception with the expected Czech word in
 * it.
 */
#include "project/TarvikFileFormat.h"
#include "project/XmlReader.h"
#include "project/XmlWriter.h"

#include "core/project/TreeEquality.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tarvik {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> corpusFiles(const char* reader) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(fs::path(TARVIK_FUZZ_CORPUS_DIR) / reader)) {
        if (entry.is_regular_file()) {
            files.push_back(entry.path());
        }
    }
    return files;
}

std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every kept fuzz input of either reader goes through both readers: each gives a tree that
// both writers reproduce, or its own typed error, and nothing else.
TEST(FuzzCorpusTest, KeptInputsGiveATreeOrTheTypedError) {
    std::vector<fs::path> files = corpusFiles("XmlReader");
    const auto json = corpusFiles("TarvikFileFormat");
    // Without files the loop below would pass having tested nothing.
    EXPECT_FALSE(files.empty());
    EXPECT_FALSE(json.empty());
    files.insert(files.end(), json.begin(), json.end());
    for (const auto& file : files) {
        SCOPED_TRACE(file.string());
        const std::string bytes = contents(file);
        // Holds none, one or two trees, depending on how many readers accept the input.
        std::vector<XmlNodePtr> trees;
        try {
            trees.push_back(XmlReader::parse(bytes));
        } catch (const XMLParseError& error) {
            // The message has to name a line, for which "řádku" is the Czech word.
            EXPECT_NE(std::string(error.what()).find("řádku"), std::string::npos);
        }
        try {
            trees.push_back(TarvikFileFormat::read(bytes));
        } catch (const TarvikFileFormat::FormatError& error) {
            EXPECT_NE(std::string(error.what()).find("Soubor"), std::string::npos);
        }
        for (const auto& tree : trees) {
            // Reading back happens outside the try blocks, so a writer's output that its own
            // reader refuses fails the test.
            const auto fromXml = XmlReader::parse(XmlWriter::write(*tree));
            const auto fromJson = TarvikFileFormat::read(TarvikFileFormat::write(*tree));
            auto difference = testing::treeDifference(*tree, *fromXml);
            // The message is evaluated just when the check fails, that is, when a difference
            // exists to dereference.
            EXPECT_FALSE(difference) << *difference;
            difference = testing::treeDifference(*tree, *fromJson);
            EXPECT_FALSE(difference) << *difference;
        }
    }
}

} // namespace
} // namespace tarvik

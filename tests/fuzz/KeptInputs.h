#pragma once

// The inputs kept from fuzzing a target, for the ordinary tests that replay them so that a fault
// found once stays fixed.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvik::fuzz {

struct KeptInput {
    std::filesystem::path file;
    std::vector<std::uint8_t> bytes;
};

/// Every input kept for the target, read from its folder of the corpus.
inline std::vector<KeptInput> keptInputs(std::string_view target) {
    std::vector<KeptInput> inputs;
    for (const auto& entry : std::filesystem::directory_iterator(
             std::filesystem::path(TARVIK_FUZZ_CORPUS_DIR) / target)) {
        std::ifstream file(entry.path(), std::ios::binary);
        inputs.push_back({entry.path(), {std::istreambuf_iterator<char>(file), {}}});
    }
    return inputs;
}

/// A fuzz target's entry: its corpus folder and the function that drives it.
struct Target {
    const char* name;
    void (*drive)(const std::uint8_t*, std::size_t);
};

} // namespace tarvik::fuzz

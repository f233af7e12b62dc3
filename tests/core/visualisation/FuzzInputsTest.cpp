#include "fuzz/VisualisationInputs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace tarvik {
namespace {

namespace fs = std::filesystem;

// Replays the inputs kept from fuzzing the page messages, the device addresses, the bodies
// viewers post to the hub, the answers of Wi‑Fi boards and the requests of the LAN server, so
// that a fault found once stays fixed in the ordinary test run.
TEST(FuzzInputsTest, VisualisationTargetsSurviveTheirKeptInputs) {
    const struct {
        const char* name;
        void (*drive)(const std::uint8_t*, std::size_t);
    } targets[] = {{"PageMessage", fuzz::pageMessage},
                   {"DeviceAddress", fuzz::deviceAddress},
                   {"RemoteHubMessage", fuzz::remoteHubMessage},
                   {"BoardSetupAnswer", fuzz::boardSetupAnswer},
                   {"LanRequest", fuzz::lanRequest}};
    for (const auto& target : targets) {
        int replayed = 0;
        for (const auto& entry : fs::directory_iterator(fs::path(TARVIK_FUZZ_CORPUS_DIR) / target.name)) {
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

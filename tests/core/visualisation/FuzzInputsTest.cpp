#include "fuzz/KeptInputs.h"
#include "fuzz/VisualisationInputs.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

// Replays the inputs kept from fuzzing the page messages, the device addresses, the bodies
// viewers post to the hub, the answers of Wi‑Fi boards and the requests of the LAN server.
TEST(FuzzInputsTest, VisualisationTargetsSurviveTheirKeptInputs) {
    for (const fuzz::Target& target : {fuzz::Target{"PageMessage", fuzz::pageMessage},
                                       fuzz::Target{"DeviceAddress", fuzz::deviceAddress},
                                       fuzz::Target{"RemoteHubMessage", fuzz::remoteHubMessage},
                                       fuzz::Target{"BoardSetupAnswer", fuzz::boardSetupAnswer},
                                       fuzz::Target{"LanRequest", fuzz::lanRequest}}) {
        const std::vector<fuzz::KeptInput> inputs = fuzz::keptInputs(target.name);
        for (const fuzz::KeptInput& input : inputs) {
            SCOPED_TRACE(input.file.string());
            target.drive(input.bytes.data(), input.bytes.size());
        }
        EXPECT_GE(inputs.size(), 2u) << target.name << " keeps its seed inputs";
    }
}

} // namespace
} // namespace tarvik

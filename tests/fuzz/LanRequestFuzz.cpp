/*
 * Hands each libFuzzer input to lanRequest, whose failed checks abort the run.
 */
#include "VisualisationInputs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tarvik::fuzz::lanRequest(data, size);
    return 0;
}

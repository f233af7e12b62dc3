/*
 * Passes each libFuzzer input, whatever its length, unchanged to qbNetFrame.
 */
#include "CommParsers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tarvik::fuzz::qbNetFrame(data, size);
    return 0;
}

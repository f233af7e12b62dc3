/*
 * Passes each libFuzzer input, empty ones included, straight to s7Frame.
 */
#include "CommParsers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tarvik::fuzz::s7Frame(data, size);
    return 0;
}

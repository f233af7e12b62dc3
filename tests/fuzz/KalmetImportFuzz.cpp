// libFuzzer target for the Kalmet project import; the checks are in InterchangeInputs.h.

#include "InterchangeInputs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tarvik::fuzz::kalmetImport(data, size);
    return 0;
}

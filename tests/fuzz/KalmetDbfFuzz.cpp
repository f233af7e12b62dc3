// libFuzzer target for the dBASE signal-table reader; the checks are in InterchangeInputs.h.

#include "InterchangeInputs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tarvik::fuzz::kalmetDbf(data, size);
    return 0;
}

// libFuzzer target for the CSV signal-table reader; the checks are in InterchangeInputs.h.

#include "InterchangeInputs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tarvik::fuzz::kalmetCsv(data, size);
    return 0;
}

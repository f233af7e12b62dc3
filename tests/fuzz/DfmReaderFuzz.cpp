// libFuzzer target for the form-text reader and writer; the checks are in InterchangeInputs.h.

#include "InterchangeInputs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tarvik::fuzz::dfmReader(data, size);
    return 0;
}

// Feeds arbitrary bytes as a JSON-lines file through the audit and alarm logs; what is read
// must keep the readers' promises, and nothing may throw.
#include "VisualisationReaders.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (!tarvik::fuzz::readJsonLines(std::string_view(reinterpret_cast<const char*>(data), size))) {
        std::abort();
    }
    return 0;
}

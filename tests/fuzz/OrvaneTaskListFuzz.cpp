// Feeds arbitrary bytes through the reader of the document's "tasks" and a day of the scheduler;
// what is read and fired must keep their promises, and nothing may throw.
#include "VisualisationReaders.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (!tarvik::fuzz::readTasks(std::string_view(reinterpret_cast<const char*>(data), size))) {
        std::abort();
    }
    return 0;
}

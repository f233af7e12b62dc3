// Feeds arbitrary bytes through every reader of the online service's answers.
#include "ServiceAnswers.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tarvik::fuzz::readServiceAnswer(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}

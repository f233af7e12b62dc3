// Decodes arbitrary bytes as a program image over the shipped catalog: whatever an uploader
// writes into the board's program area, decoding reads nothing outside it, and every module it
// gives has one type and one variable per output and jumps that stay inside its thread.

#include "catalog/BlockCatalog.h"
#include "compiler/ImageDecoder.h"
#include "simulator/PlcMemory.h"

#include <cstdlib>
#include <map>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tarvik::PlcMemory memory;
    const tarvik::ImageDecoder::Result result = tarvik::ImageDecoder::decode(
        std::span<const std::uint8_t>(data, size), memory, tarvik::BlockCatalog::shared());
    std::map<std::int64_t, std::size_t> threadSizes;
    for (const auto& module : result.modules) {
        ++threadSizes[module->thread];
    }
    for (const auto& module : result.modules) {
        const std::size_t outputs = module->outputLabels.size();
        if (module->outputTypes.size() != outputs || module->outputRefs.size() != outputs ||
            module->outputs.size() != outputs) {
            std::abort();
        }
        if (!module->jump) {
            continue;
        }
        const std::size_t last = threadSizes[module->thread];
        const tarvik::SimJump& jump = *module->jump;
        bool inside =
            jump.target <= last && jump.end <= last && jump.defaultTarget.value_or(0) <= last;
        for (const tarvik::SimJump::Range& range : jump.ranges) {
            inside = inside && range.target <= last;
        }
        if (!inside) {
            std::abort();
        }
    }
    return 0;
}

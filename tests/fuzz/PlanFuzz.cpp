// Feeds arbitrary text through both plan readers, as a model's answer reaches them. A text that
// is not a plan may only throw PlanFormatError; a plan that reads writes and reads back.

#include "ai/PlanFormatError.h"
#include "ai/ProjectPlan.h"
#include "ai/ProjectPlanSet.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const tarvik::ProjectPlan plan = tarvik::ProjectPlan::decode(text);
        const std::string written = plan.jsonText();
        if (!written.empty() && tarvik::ProjectPlan::decode(written).jsonText() != written) {
            std::abort();
        }
    } catch (const tarvik::PlanFormatError&) {
    }
    try {
        const tarvik::ProjectPlanSet plan = tarvik::ProjectPlanSet::decode(text);
        const std::string written = plan.jsonText();
        if (!written.empty() && tarvik::ProjectPlanSet::decode(written).jsonText() != written) {
            std::abort();
        }
    } catch (const tarvik::PlanFormatError&) {
    }
    return 0;
}

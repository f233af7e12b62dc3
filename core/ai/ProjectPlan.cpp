/*
 * Writes a page plan as a JSON object and reads one back, leaving the form of blocks and the
 * parsing to PlanJson.
 */
#include "ai/ProjectPlan.h"

#include "ai/PlanJson.h"

namespace tarvik {

std::string ProjectPlan::jsonText(bool pretty) const {
    nlohmann::json object = nlohmann::json::object();
    // An absent name or explanation leaves its key out, whereas blocks and wires are written even
    // when empty.
    if (name) {
        object["name"] = *name;
    }
    if (explanation) {
        object["explanation"] = *explanation;
    }
    nlohmann::json& blockArray = object["blocks"] = nlohmann::json::array();
    for (const Block& block : blocks) {
        blockArray.push_back(PlanJson::writeBlock(block));
    }
    object["wires"] = wires;
    return PlanJson::dump(object, pretty);
}

ProjectPlan ProjectPlan::decode(std::string_view text) {
    return PlanJson::readPlan(PlanJson::parse(text), "");
}

const std::set<std::string, std::less<>>& ProjectPlan::attributeNames() {
    // Built once, on the first call, so the returned reference stays valid; std::less<> permits
    // lookups by string_view without a temporary string.
    static const std::set<std::string, std::less<>> names{
        "MODE", "PRIORITY_R", "LIMIT",   "WIDTH",     "KIND",     "BIT_COUNT", "TEXT",
        "UNIT", "NO_VALUE",   "PATTERN", "SimulMode", "LowValue", "HighValue", "DATA_TYPES"};
    return names;
}

} // namespace tarvik

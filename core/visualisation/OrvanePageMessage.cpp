/*
 * Lets a posted text through in steps, any of which may refuse it: the size before parsing, then
 * the object, then its type.
 */
#include "visualisation/OrvanePageMessage.h"

#include "visualisation/OrvaneJson.h"

namespace tarvik::OrvanePageMessage {

std::optional<nlohmann::json> read(std::string_view text) {
    if (text.size() > maxBytes) {
        return std::nullopt;
    }
    std::optional<nlohmann::json> message = OrvaneJson::parse(text);
    if (!message || !message->is_object()) {
        return std::nullopt;
    }
    const nlohmann::json* type = OrvaneJson::member(*message, "t");
    if (type == nullptr || !type->is_string()) {
        return std::nullopt;
    }
    // Other members are unchecked and left to the caller.
    return message;
}

} // namespace tarvik::OrvanePageMessage

#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace tarvik {

/// An alarm e-mail a page asks for; the window fills in the project and has the online
/// service send it.
struct OrvaneAlarmMail {
    std::string alarm;
    std::string text;
    std::string level = "alarm";
    bool cleared = false;
    /// The project's file name without its extension; none until the window sets it.
    std::optional<std::string> project;

    bool operator==(const OrvaneAlarmMail&) const = default;

    /// The keys in their fixed order, "project" only when set.
    nlohmann::ordered_json toJson() const {
        nlohmann::ordered_json json{
            {"alarm", alarm}, {"text", text}, {"level", level}, {"cleared", cleared}};
        if (project) {
            json["project"] = *project;
        }
        return json;
    }
};

} // namespace tarvik

#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace tarvik {

/// One log of the visualisation document: which value keys the historian records, how often,
/// and for how long the samples are kept.
struct OrvaneLog {
    enum class Mode { Cyclic, Change };

    std::string id;
    std::string name;
    std::vector<std::string> keys;
    Mode mode = Mode::Cyclic;
    double period = 10;  ///< seconds, at least 1 (cyclic mode)
    double deadband = 0; ///< least recorded change, at least 0 (change mode)
    double keepDays = 7; ///< greater than 0

    /// A log normalised as the document reader normalises it: an empty name gives the id, a
    /// period below 1 becomes 1, a negative deadband 0 and a keepDays of 0 or less 7 (values
    /// that are not numbers count as out of range).
    static OrvaneLog make(std::string id, std::string name, std::vector<std::string> keys,
                          Mode mode, double period, double deadband, double keepDays);
    /// The document's "logs" value; entries that are not objects or lack a usable id are left
    /// out, the others keep their order.
    static std::vector<OrvaneLog> list(const nlohmann::json& logs);

    bool operator==(const OrvaneLog&) const = default;
};

} // namespace tarvik

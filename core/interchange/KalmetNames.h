#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace tarvik {

/// Names given out in one export, each unique. A taken name is counted on (2, 3 ...); the
/// next number is remembered per name, so a thousand equal names cost no thousand tries each.
class KalmetNames {
public:
    /// Forms the candidate of a taken name for a number n of 2 and up.
    using Candidate = std::function<std::string(const std::string& name, int n)>;

    /// The name itself when it is new, else the first new candidate; recorded as taken.
    std::string take(const std::string& name, const Candidate& candidate);

    bool contains(const std::string& name) const { return m_taken.contains(name); }

private:
    std::unordered_set<std::string> m_taken;
    std::unordered_map<std::string, int> m_next;
};

} // namespace tarvik

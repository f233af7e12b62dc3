#include "interchange/KalmetNames.h"

namespace tarvik {

std::string KalmetNames::take(const std::string& name, const Candidate& candidate) {
    if (m_taken.insert(name).second) {
        return name;
    }
    // Names are only ever added, so every candidate below the remembered number is still taken.
    int& n = m_next.try_emplace(name, 2).first->second;
    for (;; ++n) {
        std::string next = candidate(name, n);
        if (m_taken.insert(next).second) {
            ++n;
            return next;
        }
    }
}

} // namespace tarvik

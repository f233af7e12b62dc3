#include "compiler/OutputTable.h"

#include <algorithm>

namespace tarvik {

OutputTable::const_iterator OutputTable::lowerBound(std::string_view name) const {
    return std::lower_bound(m_entries.begin(), m_entries.end(), name,
                            [](const Entry& entry, std::string_view key) {
                                return std::string_view(entry.first) < key;
                            });
}

OutputTable::const_iterator OutputTable::find(std::string_view name) const {
    const const_iterator at = lowerBound(name);
    return at != end() && at->first == name ? at : end();
}

std::pair<OutputTable::const_iterator, bool> OutputTable::try_emplace(std::string_view name,
                                                                      VarRef ref) {
    const const_iterator at = lowerBound(name);
    if (at != end() && at->first == name) {
        return {at, false};
    }
    return {m_entries.emplace(at, std::string(name), ref), true};
}

} // namespace tarvik

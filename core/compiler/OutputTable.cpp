#include "compiler/OutputTable.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace tarvik {

void OutputTable::reserve(std::size_t count) {
    if (count <= m_capacity) {
        return;
    }
    auto* entries = static_cast<Entry*>(m_memory->allocate(count * sizeof(Entry), alignof(Entry)));
    std::uninitialized_copy(begin(), end(), entries);
    m_entries = entries;
    m_capacity = static_cast<std::uint32_t>(count);
}

OutputTable::const_iterator OutputTable::lowerBound(std::string_view name) const {
    return std::lower_bound(begin(), end(), name, [](const Entry& entry, std::string_view key) {
        return entry.first < key;
    });
}

OutputTable::const_iterator OutputTable::find(std::string_view name) const {
    const const_iterator at = lowerBound(name);
    return at != end() && at->first == name ? at : end();
}

std::pair<OutputTable::const_iterator, bool> OutputTable::try_emplace(std::string_view name,
                                                                      VarRef ref) {
    const std::size_t at = static_cast<std::size_t>(lowerBound(name) - begin());
    if (at < m_size && m_entries[at].first == name) {
        return {m_entries + at, false};
    }
    if (m_size == m_capacity) {
        reserve(std::max<std::size_t>(4, 2 * std::size_t{m_capacity}));
    }
    char* chars = nullptr;
    if (!name.empty()) {
        chars = static_cast<char*>(m_memory->allocate(name.size(), 1));
        std::memcpy(chars, name.data(), name.size());
    }
    Entry* const slot = m_entries + at;
    Entry* const last = m_entries + m_size;
    if (slot == last) {
        std::construct_at(last, Entry{{chars, name.size()}, ref});
    } else {
        std::construct_at(last, last[-1]);
        std::move_backward(slot, last - 1, last);
        *slot = Entry{{chars, name.size()}, ref};
    }
    ++m_size;
    return {slot, true};
}

} // namespace tarvik

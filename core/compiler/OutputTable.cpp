/*
 * Keeps a block's outputs in one sorted array, searched by halving and filled by shifting later
 * entries up. Both the array and the names that need a copy come from the arena and are not freed
 * one by one, so growing leaves earlier name views valid but moves the entries: iterators taken
 * before an insertion must not be used after it.
 */
#include "compiler/OutputTable.h"

#include "compiler/BlockOutput.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>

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

std::string_view OutputTable::kept(std::string_view name) {
    // Nearly every entry is a visible output, and their names come from this table instead of
    // a copy each: the copies would be as many small writes to fresh memory.
    static const std::array<std::string, 64> visible = [] {
        std::array<std::string, 64> names;
        for (std::size_t k = 0; k < names.size(); ++k) {
            names[k] = visibleOutputName(static_cast<std::int64_t>(k));
        }
        return names;
    }();
    if (const std::optional<std::int64_t> k = visibleOutputNumber(name);
        k && *k >= 0 && *k < static_cast<std::int64_t>(visible.size())) {
        // "v05" reads as 5 too, but is a name of its own.
        if (const std::string& shared = visible[static_cast<std::size_t>(*k)]; shared == name) {
            // The view points into the static array, which outlives any table built during the
            // compilation.
            return shared;
        }
    }
    if (name.empty()) {
        return {};
    }
    auto* chars = static_cast<char*>(m_memory->allocate(name.size(), 1));
    std::memcpy(chars, name.data(), name.size());
    return {chars, name.size()};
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
    // The position is held as an index because reserve() below may move the array.
    const std::size_t at = static_cast<std::size_t>(lowerBound(name) - begin());
    if (at < m_size && m_entries[at].first == name) {
        return {m_entries + at, false};
    }
    if (m_size == m_capacity) {
        // The capacity goes 4, 8, 16 and so on, unless reserve() set it beforehand.
        reserve(std::max<std::size_t>(4, 2 * std::size_t{m_capacity}));
    }
    // The name is stored only once it is known to be new, so a duplicate takes no arena memory.
    const Entry entry{kept(name), ref};
    Entry* const slot = m_entries + at;
    Entry* const last = m_entries + m_size;
    if (slot == last) {
        std::construct_at(last, entry);
    } else {
        // The slot past the end holds no object yet, so the last entry is constructed there; the
        // others can then be shifted by assignment.
        std::construct_at(last, last[-1]);
        std::move_backward(slot, last - 1, last);
        *slot = entry;
    }
    ++m_size;
    return {slot, true};
}

} // namespace tarvik

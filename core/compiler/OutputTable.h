#pragma once

#include "compiler/VarRef.h"

#include <cstddef>
#include <memory_resource>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvik {

/// The variables of one flat block by output name, kept sorted by name. A block has a handful
/// of outputs, so one contiguous array serves where a tree would spend a heap node per entry.
class OutputTable {
public:
    using Entry = std::pair<std::string, VarRef>;
    using Entries = std::pmr::vector<Entry>;
    using iterator = Entries::iterator;
    using const_iterator = Entries::const_iterator;

    OutputTable() = default;
    /// A table whose entries take their memory from `memory`, which outlives the table.
    explicit OutputTable(std::pmr::memory_resource* memory) : m_entries(memory) {}

    const_iterator begin() const { return m_entries.begin(); }
    const_iterator end() const { return m_entries.end(); }
    std::size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    /// Makes room for that many entries at once, so that filling the table allocates once.
    void reserve(std::size_t count) { m_entries.reserve(count); }

    const_iterator find(std::string_view name) const;
    bool contains(std::string_view name) const { return find(name) != end(); }
    /// Adds the entry unless the name has one; answers where it is and whether it was added.
    std::pair<const_iterator, bool> try_emplace(std::string_view name, VarRef ref);
    /// As try_emplace: an existing entry keeps its variable.
    std::pair<const_iterator, bool> emplace(std::string_view name, VarRef ref) {
        return try_emplace(name, ref);
    }

private:
    const_iterator lowerBound(std::string_view name) const;

    Entries m_entries;
};

} // namespace tarvik

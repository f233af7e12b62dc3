#pragma once

#include "compiler/VarRef.h"

#include <cstddef>
#include <cstdint>
#include <memory_resource>
#include <string_view>
#include <utility>

namespace tarvik {

/// The variables of one flat block by output name, kept sorted by name. A block has a handful
/// of outputs, so one contiguous array serves where a tree would spend a heap node per entry.
/// The array and the names' characters come from an arena of the compilation (the names of
/// visible outputs from a fixed table): a large program has a table for every block, and each
/// pass over them reads less when the table is a few words and each entry a name and a variable.
class OutputTable {
public:
    struct Entry {
        /// Characters that stay for as long as the table.
        std::string_view first;
        VarRef second;
    };
    using const_iterator = const Entry*;

    /// An empty table whose entries and names take their memory from `memory`, which outlives
    /// the table; a grown table leaves its old array to the arena.
    explicit OutputTable(std::pmr::monotonic_buffer_resource& memory) : m_memory(&memory) {}

    const_iterator begin() const { return m_entries; }
    const_iterator end() const { return m_entries + m_size; }
    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    /// Makes room for that many entries at once, so that filling the table allocates once.
    void reserve(std::size_t count);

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
    /// The name's characters where they stay for as long as the table.
    std::string_view kept(std::string_view name);

    std::pmr::monotonic_buffer_resource* m_memory;
    Entry* m_entries = nullptr;
    std::uint32_t m_size = 0;
    std::uint32_t m_capacity = 0;
};

} // namespace tarvik

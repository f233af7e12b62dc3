#pragma once

// Node memory for the project readers. Private to core/project.

#include "project/XmlNode.h"

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

namespace tarvik {

/// Makes the nodes of one document read: they are carved from a few large blocks instead of
/// taking a heap allocation each, which is most of what building a large tree costs. Every node
/// made here holds the blocks, and they are freed with the last node still alive (the large
/// ones kept for the next read, see XmlBlockCache), so the nodes are ordinary shared nodes: they
/// may outlive the pool and the reader, move into other trees and be freed on any thread. A node
/// kept keeps its whole document's blocks; a copy() of it takes ordinary heap memory.
///
/// One pool is used by one thread, the reader's.
class XmlNodePool {
public:
    XmlNodePool();
    ~XmlNodePool();
    XmlNodePool(const XmlNodePool&) = delete;
    XmlNodePool& operator=(const XmlNodePool&) = delete;

    /// A new node with that name and nothing else.
    XmlNodePtr make(std::string_view name);

    /// Fills the empty list of a node made here with count items, item i made by make(i), in
    /// the pool's memory at their exact number; the node holds that memory while it lives.
    template <typename T, typename Make> void fill(XmlList<T>& list, std::size_t count, Make make) {
        if (count == 0) {
            return;
        }
        T* first = static_cast<T*>(allocateSlice(count * sizeof(T)));
        std::size_t made = 0;
        try {
            for (; made < count; ++made) {
                ::new (static_cast<void*>(first + made)) T(make(made));
            }
        } catch (...) {
            std::destroy_n(first, made);
            throw;
        }
        list.adoptSlice(first, count);
    }

    /// Fills the empty list of a node made here with the items from `from` on, taking them out
    /// of `items`.
    template <typename T> void fill(XmlList<T>& list, std::vector<T>& items, std::size_t from) {
        const auto first = items.begin() + static_cast<std::ptrdiff_t>(from);
        fill(list, items.size() - from,
             [&](std::size_t i) { return std::move(first[static_cast<std::ptrdiff_t>(i)]); });
        items.erase(first, items.end());
    }

    class Arena;

private:
    void* allocateSlice(std::size_t bytes);

    Arena* m_arena;
};

} // namespace tarvik

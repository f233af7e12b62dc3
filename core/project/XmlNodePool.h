#pragma once

// Node memory for the project readers. Private to core/project.

#include "project/XmlNode.h"

#include <cstddef>
#include <string_view>

namespace tarvik {

/// Makes the nodes of one document read: they are carved from a few large blocks instead of
/// taking a heap allocation each, which is most of what building a large tree costs. Every node
/// made here holds the blocks, and they are freed with the last node still alive, so the nodes
/// are ordinary shared nodes: they may outlive the pool and the reader, move into other trees
/// and be freed on any thread. A node kept keeps its whole document's blocks; a copy() of it
/// takes ordinary heap memory.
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

    class Arena;

private:
    Arena* m_arena;
};

} // namespace tarvik

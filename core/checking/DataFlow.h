#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace tarvik {

/// The data-flow graph of a project: an edge from a block to every block that reads one of its
/// outputs. It answers whether two blocks lie on one feedback loop.
class DataFlow {
public:
    /// `reader` reads an output of `source`.
    void addEdge(std::int64_t source, std::int64_t reader);

    /// Whether each block can be reached from the other along the edges (a block reaches
    /// itself). For a block and the source it reads, this is whether the block reaches its
    /// source: the wire already leads back. One pass over the graph answers every pair.
    bool inOneLoop(std::int64_t a, std::int64_t b) const;

private:
    int node(std::int64_t id);
    void findComponents() const;

    std::unordered_map<std::int64_t, int> m_nodes;
    std::vector<std::vector<int>> m_edges;
    /// Strongly connected component of each node; empty until first asked.
    mutable std::vector<int> m_component;
};

} // namespace tarvik

/*
 * Stores the graph under dense node numbers and finds loops by splitting it into strongly
 * connected components. Adding an edge drops the cached components, and the next query that needs
 * them computes them again, so it pays to add all edges first. That query writes the cache from a
 * const method, so threads sharing a graph need their own locking.
 */
#include "checking/DataFlow.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace tarvik {

void DataFlow::addEdge(std::int64_t source, std::int64_t reader) {
    // Both nodes are created before m_edges is indexed, because creating one can move the vector's
    // storage.
    const int from = node(source);
    const int to = node(reader);
    m_edges[static_cast<std::size_t>(from)].push_back(to);
    m_component.clear();
}

int DataFlow::node(std::int64_t id) {
    // The new number is the current size of m_edges, which keeps every number a valid index into
    // it.
    const auto [entry, added] = m_nodes.try_emplace(id, static_cast<int>(m_edges.size()));
    if (added) {
        m_edges.emplace_back();
    }
    return entry->second;
}

bool DataFlow::inOneLoop(std::int64_t a, std::int64_t b) const {
    if (a == b) {
        return true;
    }
    const auto first = m_nodes.find(a);
    const auto second = m_nodes.find(b);
    // A block without any edge has no node and cannot lie on a loop with another.
    if (first == m_nodes.end() || second == m_nodes.end()) {
        return false;
    }
    if (m_component.empty()) {
        findComponents();
    }
    return m_component[static_cast<std::size_t>(first->second)] ==
           m_component[static_cast<std::size_t>(second->second)];
}

void DataFlow::findComponents() const {
    // Tarjan's algorithm with an explicit stack: a chain of 50,000 blocks would overflow the
    // call stack of a recursive search.
    const std::size_t count = m_edges.size();
    constexpr int unvisited = -1;
    std::vector<int> index(count, unvisited);
    std::vector<int> low(count, 0);
    std::vector<bool> onStack(count, false);
    std::vector<int> stack;
    std::vector<std::pair<int, std::size_t>> calls; // node, next edge to follow
    m_component.assign(count, unvisited);
    int nextIndex = 0;
    int nextComponent = 0;
    for (std::size_t start = 0; start < count; ++start) {
        if (index[start] != unvisited) {
            continue;
        }
        calls.emplace_back(static_cast<int>(start), 0);
        while (!calls.empty()) {
            // These references point into `calls`. Pushing a child may invalidate them, so the
            // edge is advanced beforehand and `continue` follows at once.
            auto& [v, edge] = calls.back();
            const auto vi = static_cast<std::size_t>(v);
            if (edge == 0 && index[vi] == unvisited) {
                index[vi] = low[vi] = nextIndex++;
                stack.push_back(v);
                onStack[vi] = true;
            }
            if (edge < m_edges[vi].size()) {
                const int w = m_edges[vi][edge++];
                const auto wi = static_cast<std::size_t>(w);
                if (index[wi] == unvisited) {
                    calls.emplace_back(w, 0);
                } else if (onStack[wi]) {
                    low[vi] = std::min(low[vi], index[wi]);
                }
                continue;
            }
            // v is the root of a component, and everything above it on the stack belongs to it.
            // For A→B, B→C, C→B, the nodes C and B get component 0 and A gets 1.
            if (low[vi] == index[vi]) {
                int w = 0;
                do {
                    w = stack.back();
                    stack.pop_back();
                    onStack[static_cast<std::size_t>(w)] = false;
                    m_component[static_cast<std::size_t>(w)] = nextComponent;
                } while (w != v);
                ++nextComponent;
            }
            // Copied because pop_back() ends the life of what v refers to.
            const int finished = v;
            calls.pop_back();
            if (!calls.empty()) {
                const auto parent = static_cast<std::size_t>(calls.back().first);
                low[parent] = std::min(low[parent], low[static_cast<std::size_t>(finished)]);
            }
        }
    }
}

} // namespace tarvik

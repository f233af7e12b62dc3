/*
 * Turns wire depth into X and Y attributes. place takes the blocks in module id order, asks
 * Columns for each one's column and stacks it under the previous block there. Columns remembers
 * every answer, so shared sources are followed once.
 */
#include "ai/PlanLayout.h"

#include <algorithm>
#include <map>
#include <set>

namespace tarvik::PlanLayout {

namespace {

constexpr std::int64_t margin = 40;
constexpr std::int64_t columnWidth = 260;
constexpr std::int64_t blockHeight = 50;
constexpr std::int64_t rowHeight = 18;

class Columns {
public:
    explicit Columns(const std::vector<std::pair<std::string, std::string>>& wires) {
        for (const auto& [source, target] : wires) {
            m_sources[target].push_back(source);
        }
    }

    /// 0 without sources, else one right of its deepest source; a source already on the chain
    /// being followed counts 0, so a loop of wires ends.
    int of(const std::string& name) {
        if (const auto known = m_columns.find(name); known != m_columns.end()) {
            return known->second;
        }
        const auto sources = m_sources.find(name);
        if (sources == m_sources.end()) {
            return m_columns[name] = 0;
        }
        m_chain.insert(name);
        int deepest = -1;
        for (const std::string& source : sources->second) {
            // A block wired to itself is skipped, so one fed by nothing else stays in column 0.
            if (source == name) {
                continue;
            }
            // With wires a to b and b to a, asking for a first gives b 1 and a 2, because a is on
            // the chain and counts 0; asking for b first swaps them.
            deepest = std::max(deepest, m_chain.contains(source) ? 0 : of(source));
        }
        m_chain.erase(name);
        return m_columns[name] = deepest < 0 ? 0 : deepest + 1;
    }

private:
    std::map<std::string, std::vector<std::string>> m_sources;
    std::map<std::string, int> m_columns;
    std::set<std::string> m_chain;
};

} // namespace

void place(const PlanBuilder::Known& blocks,
           const std::vector<std::pair<std::string, std::string>>& wires) {
    std::vector<std::pair<std::string, QvnModule>> ordered(blocks.begin(), blocks.end());
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto& a, const auto& b) { return a.second.id() < b.second.id(); });
    Columns columns(wires);
    std::map<int, std::int64_t> nextY;
    for (const auto& [name, module] : ordered) {
        const int column = columns.of(name);
        const auto free = nextY.try_emplace(column, margin).first;
        const std::int64_t y = free->second;
        // Inputs and parameters share one side. Three inputs, one parameter and two outputs make 4
        // rows, so a block at 40 leaves 40 + 50 + 72 = 162 for the next.
        const std::size_t rows = std::max<std::size_t>(
            {module.inputPins().size() + module.paramPins().size(), module.outputPins().size(), 1});
        free->second = y + blockHeight + rowHeight * static_cast<std::int64_t>(rows);
        module.node->setAttribute(std::to_string(margin + columnWidth * column), "X");
        module.node->setAttribute(std::to_string(y), "Y");
    }
}

} // namespace tarvik::PlanLayout

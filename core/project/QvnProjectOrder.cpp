// Execution-order renumbering of QvnProject.
#include "project/QvnProject.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

namespace tarvik {

namespace {

/// A wire as a dependency: the block it comes from feeds the block it enters.
struct Feed {
    std::int64_t from = 0;
    std::int64_t to = 0;
};

/// Orders the blocks so that each follows the blocks feeding it, keeping the given order among
/// blocks that are ready together. On a loop no block is ready: the first remaining one is taken
/// against the flow, and the first block so taken is reported.
QvnProject::OrderResult orderAlongWires(std::vector<XmlNodePtr>& blocks,
                                        const std::vector<Feed>& feeds) {
    std::multimap<std::int64_t, std::size_t> indexOf;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        indexOf.emplace(QvnModule{blocks[i]}.id(), i);
    }
    std::vector<int> waiting(blocks.size(), 0);
    std::vector<std::vector<std::size_t>> fed(blocks.size());
    for (const auto& feed : feeds) {
        auto [sourceBegin, sourceEnd] = indexOf.equal_range(feed.from);
        auto [targetBegin, targetEnd] = indexOf.equal_range(feed.to);
        for (auto s = sourceBegin; s != sourceEnd; ++s) {
            for (auto t = targetBegin; t != targetEnd; ++t) {
                fed[s->second].push_back(t->second);
                ++waiting[t->second];
            }
        }
    }

    QvnProject::OrderResult result;
    std::set<std::size_t> ready;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        if (waiting[i] == 0) {
            ready.insert(i);
        }
    }
    std::vector<bool> placed(blocks.size(), false);
    std::vector<XmlNodePtr> ordered;
    std::size_t firstRemaining = 0;
    while (ordered.size() < blocks.size()) {
        std::size_t next = 0;
        if (ready.empty()) {
            while (placed[firstRemaining]) {
                ++firstRemaining;
            }
            next = firstRemaining;
            if (result.acyclic) {
                result = {QvnModule{blocks[next]}.id(), false};
            }
        } else {
            next = *ready.begin();
            ready.erase(ready.begin());
        }
        placed[next] = true;
        ordered.push_back(blocks[next]);
        for (auto target : fed[next]) {
            if (!placed[target] && --waiting[target] == 0) {
                ready.insert(target);
            }
        }
    }
    blocks = std::move(ordered);
    return result;
}

} // namespace

QvnProject::OrderResult QvnProject::applyOrder(OrderMode mode) {
    std::vector<XmlNodePtr> blocks;
    for (const auto& block : modules()) {
        blocks.push_back(block.node);
    }
    XmlNode::sortByOrder(blocks);

    OrderResult result;
    switch (mode) {
    case OrderMode::renumber:
        break;
    case OrderMode::reorder: {
        std::vector<Feed> feeds;
        auto wires = inputConnections();
        auto params = paramConnections();
        wires.insert(wires.end(), params.begin(), params.end());
        for (const auto& wire : wires) {
            auto from = wire.outModuleID();
            auto to = wire.inModuleID();
            if (from && to) {
                feeds.push_back({*from, *to});
            }
        }
        result = orderAlongWires(blocks, feeds);
        break;
    }
    case OrderMode::fromTop:
    case OrderMode::fromLeft: {
        std::map<std::string, std::size_t> pageIndex;
        auto allPages = pages();
        for (std::size_t i = 0; i < allPages.size(); ++i) {
            pageIndex.emplace(allPages[i].caption(), i);
        }
        // Blocks on a page the project does not list come after every listed page; ties go by
        // the other coordinate, then by ID, then keep the current order.
        auto key = [&](const XmlNodePtr& node) {
            QvnModule block{node};
            auto page = pageIndex.find(block.page());
            std::size_t index = page == pageIndex.end() ? allPages.size() : page->second;
            std::int64_t x = node->intAttribute("X").value_or(0);
            std::int64_t y = node->intAttribute("Y").value_or(0);
            return mode == OrderMode::fromTop ? std::tuple(index, y, x, block.id())
                                              : std::tuple(index, x, y, block.id());
        };
        std::stable_sort(blocks.begin(), blocks.end(),
                         [&](const XmlNodePtr& a, const XmlNodePtr& b) { return key(a) < key(b); });
        break;
    }
    }

    std::map<std::optional<std::int64_t>, std::int64_t> lastOrder;
    for (const auto& block : blocks) {
        auto& order = lastOrder[block->intAttribute("THREAD_ID")];
        order += 10;
        block->setAttribute(std::to_string(order), "ORDER");
    }
    return result;
}

} // namespace tarvik

#pragma once

// A board timer that runs its waits only when the test moves time on.

#include "simulation/BoardTimer.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace tarvik::testing {

class ManualBoardTimer final : public BoardTimer {
public:
    ManualBoardTimer() { BoardTimer::install(this); }
    ~ManualBoardTimer() override { BoardTimer::install(nullptr); }

    void after(std::chrono::milliseconds wait, std::function<void()> callback) override {
        m_waits.push_back({m_now + wait, m_order++, std::move(callback)});
    }

    /// Runs, in time order, every wait that ends within the next `by`, and any it starts.
    void advance(std::chrono::milliseconds by) {
        const auto until = m_now + by;
        while (true) {
            const auto next =
                std::min_element(m_waits.begin(), m_waits.end(), [](auto& a, auto& b) {
                    return a.due != b.due ? a.due < b.due : a.order < b.order;
                });
            if (next == m_waits.end() || next->due > until) {
                break;
            }
            m_now = next->due;
            const std::function<void()> callback = std::move(next->callback);
            m_waits.erase(next);
            callback();
        }
        m_now = until;
    }
    std::size_t pending() const { return m_waits.size(); }

private:
    struct Wait {
        std::chrono::milliseconds due;
        int order;
        std::function<void()> callback;
    };
    std::vector<Wait> m_waits;
    std::chrono::milliseconds m_now{0};
    int m_order = 0;
};

} // namespace tarvik::testing

#pragma once

#include <functional>

namespace tarvik {

/// The process-wide pool of four threads for one-off work that may block for a while, such as
/// a device test; tasks start in the order queued, up to four at once.
class BackgroundPool {
public:
    static constexpr int threads = 4;

    static BackgroundPool& shared();

    void async(std::function<void()> task);

private:
    BackgroundPool();
    struct State;
    State* m_state;
};

} // namespace tarvik

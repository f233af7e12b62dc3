#include "simulation/BoardTimer.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>

namespace tarvik {

namespace {

class RealBoardTimer final : public BoardTimer {
public:
    void after(std::chrono::milliseconds wait, std::function<void()> callback) override {
        QTimer::singleShot(wait, Qt::PreciseTimer, QCoreApplication::instance(),
                           std::move(callback));
    }
};

BoardTimer* installed = nullptr;

} // namespace

BoardTimer& BoardTimer::current() {
    static RealBoardTimer real;
    return installed != nullptr ? *installed : real;
}

void BoardTimer::install(BoardTimer* timer) {
    installed = timer;
}

void PendingPulses::finish(Pulse& pulse) {
    if (!pulse.done) {
        pulse.done = true;
        // The end may start a new pulse; it runs from a moved-out copy.
        const std::function<void()> end = std::move(pulse.end);
        end();
    }
}

void PendingPulses::start(std::chrono::milliseconds wait, std::function<void()> end) {
    std::erase_if(m_pulses, [](const auto& pulse) { return pulse->done; });
    auto pulse = std::make_shared<Pulse>(Pulse{std::move(end)});
    m_pulses.push_back(pulse);
    // The timer holds only a weak hold: a pulse ended by its owner is left alone.
    BoardTimer::current().after(wait, [weak = std::weak_ptr<Pulse>(pulse)] {
        if (const auto alive = weak.lock()) {
            finish(*alive);
        }
    });
}

void PendingPulses::finishAll() {
    const auto pulses = std::move(m_pulses);
    m_pulses.clear();
    for (const auto& pulse : pulses) {
        finish(*pulse);
    }
}

bool PendingPulses::running() const {
    return std::any_of(m_pulses.begin(), m_pulses.end(),
                       [](const auto& pulse) { return !pulse->done; });
}

} // namespace tarvik

/*
 * Passes the current time to the breadboard's tick from a timer that runs only while the board
 * reports that it is ticking.
 */
#include "breadboard/BreadboardTicker.h"

#include "breadboard/BreadboardObserver.h"

namespace tarvik {

BreadboardTicker::BreadboardTicker(BreadboardObserver* observer, QObject* parent)
    : QObject(parent), m_observer(observer) {
    m_timer.setInterval(period);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &BreadboardTicker::tick);
    connect(observer, &BreadboardObserver::changed, this, [this](Breadboard::Field field) {
        if (field == Breadboard::Field::ticking) {
            follow();
        }
    });
    // The signal tells only of later changes, so a board that is already ticking is picked up
    // here.
    follow();
}

void BreadboardTicker::follow() {
    const bool ticking = m_observer && m_observer->board().isTicking();
    // Starting an active QTimer would restart its interval and put off the next tick.
    if (ticking && !m_timer.isActive()) {
        m_timer.start();
    } else if (!ticking) {
        m_timer.stop();
    }
}

void BreadboardTicker::tick() {
    if (!m_observer) {
        m_timer.stop();
        return;
    }
    m_observer->board().tick(Breadboard::Clock::now());
}

} // namespace tarvik

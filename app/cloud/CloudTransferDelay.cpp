/*
 * Holds back the progress of a transfer until it has run for the delay. A progress report from the
 * library goes to follow(), which records new transfers, forgets ended ones and lets armTimer()
 * plan a wake-up for the next one to reach the delay. Readers ask shown() or shownAll() again
 * after changed().
 */
#include "cloud/CloudTransferDelay.h"

#include "account/AccountTimers.h"

#include <QPointer>

namespace tarvik {

CloudTransferDelay::CloudTransferDelay(CloudLibrary& library, QObject* parent)
    : QObject(parent), m_library(library) {
    connect(&m_library, &CloudLibrary::progressChanged, this, &CloudTransferDelay::follow);
    // Transfers already running are picked up here; their delay counts from now.
    follow();
}

std::optional<double> CloudTransferDelay::shown(const std::string& id) const {
    const auto fraction = m_library.progress().find(id);
    const auto started = m_started.find(id);
    // At exactly the delay a transfer shows, and armTimer() plans no timer for it: the two
    // comparisons must keep agreeing.
    if (fraction == m_library.progress().end() || started == m_started.end() ||
        m_library.timers().now() - started->second < delay) {
        return std::nullopt;
    }
    return fraction->second;
}

std::map<std::string, double> CloudTransferDelay::shownAll() const {
    std::map<std::string, double> out;
    for (const auto& [id, fraction] : m_library.progress()) {
        if (shown(id)) {
            out.emplace(id, fraction);
        }
    }
    return out;
}

void CloudTransferDelay::follow() {
    const auto& progress = m_library.progress();
    std::erase_if(m_started, [&](const auto& entry) { return !progress.contains(entry.first); });
    const auto now = m_library.timers().now();
    for (const auto& [id, fraction] : progress) {
        // try_emplace keeps the time first seen; overwriting it would restart the delay at every
        // report.
        m_started.try_emplace(id, now);
    }
    armTimer();
    emit changed();
}

void CloudTransferDelay::armTimer() {
    // The next transfer to pass the delay; those past it already need no timer.
    const auto now = m_library.timers().now();
    std::optional<CloudLibrary::TimePoint> due;
    for (const auto& [id, started] : m_started) {
        if (started + delay > now && (!due || started + delay < *due)) {
            due = started + delay;
        }
    }
    if (due == m_due) {
        return; // every progress report would otherwise start one more timer
    }
    m_due = due;
    const int timer = ++m_timer;
    if (!due) {
        return;
    }
    // Rounded up so that the timer does not come before the delay has passed. With transfers begun
    // at 0 and 400 ms it fires at 1000, clears m_due and arms again for 1400.
    m_library.timers().after(std::chrono::ceil<std::chrono::milliseconds>(*due - now),
                             [self = QPointer(this), timer] {
                                 if (self && self->m_timer == timer) {
                                     self->m_due.reset();
                                     self->armTimer();
                                     emit self->changed();
                                 }
                             });
}

} // namespace tarvik

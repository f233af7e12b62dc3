#include "cloud/CloudTransferDelay.h"

namespace tarvik {

CloudTransferDelay::CloudTransferDelay(CloudLibrary& library, QObject* parent)
    : QObject(parent), m_library(library) {
    m_due.setSingleShot(true);
    connect(&m_due, &QTimer::timeout, this, [this] {
        armTimer();
        emit changed();
    });
    connect(&m_library, &CloudLibrary::progressChanged, this, &CloudTransferDelay::follow);
    follow();
}

std::optional<double> CloudTransferDelay::shown(const std::string& id) const {
    const auto fraction = m_library.progress().find(id);
    const auto started = m_started.find(id);
    if (fraction == m_library.progress().end() || started == m_started.end() ||
        std::chrono::steady_clock::now() - started->second < delay) {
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
    const auto now = std::chrono::steady_clock::now();
    for (const auto& [id, fraction] : progress) {
        m_started.try_emplace(id, now);
    }
    armTimer();
    emit changed();
}

void CloudTransferDelay::armTimer() {
    // The next transfer to pass the delay; those past it already need no timer.
    const auto now = std::chrono::steady_clock::now();
    std::optional<std::chrono::steady_clock::duration> next;
    for (const auto& [id, started] : m_started) {
        const auto left = started + delay - now;
        if (left > std::chrono::steady_clock::duration::zero() && (!next || left < *next)) {
            next = left;
        }
    }
    if (!next) {
        m_due.stop();
        return;
    }
    m_due.start(std::chrono::ceil<std::chrono::milliseconds>(*next));
}

} // namespace tarvik

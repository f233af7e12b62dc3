#pragma once

#include "account/AccountTimers.h"

#include <QObject>

#include <vector>

namespace tarvik {

/// The system clock, timers on CLOCK_BOOTTIME (which counts suspend, unlike the monotonic
/// clock) and logind's PrepareForSleep(false) on the system bus as the wake.
class SystemAccountTimers : public QObject, public AccountTimers {
    Q_OBJECT

public:
    explicit SystemAccountTimers(QObject* parent = nullptr);

    std::chrono::system_clock::time_point now() const override;
    void after(std::chrono::milliseconds delay, std::function<void()> callback) override;
    void onWake(std::function<void()> callback) override;

private slots:
    void prepareForSleep(bool sleeping);

private:
    std::vector<std::function<void()>> m_wake;
    bool m_listening = false;
};

} // namespace tarvik

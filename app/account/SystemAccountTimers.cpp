/*
 * Supplies the account with real time, one-shot delays and wake notices, all delivered through the
 * Qt event loop. A delay is a kernel timer file watched by a socket notifier, with QTimer as the
 * fallback; wake callbacks are kept and run each time the system reports the end of a sleep.
 */
#include "account/SystemAccountTimers.h"

#include <QDBusConnection>
#include <QSocketNotifier>
#include <QTimer>

#include <sys/timerfd.h>
#include <unistd.h>

namespace tarvik {

SystemAccountTimers::SystemAccountTimers(QObject* parent) : QObject(parent) {}

std::chrono::system_clock::time_point SystemAccountTimers::now() const {
    return std::chrono::system_clock::now();
}

void SystemAccountTimers::after(std::chrono::milliseconds delay, std::function<void()> callback) {
    const int fd = ::timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (fd < 0) {
        // Without the timer file the check still comes, only suspend does not count.
        QTimer::singleShot(delay, this, std::move(callback));
        return;
    }
    // The kernel wants whole seconds and a rest below one second: 1500 ms becomes 1 s and
    // 500,000,000 ns. The interval stays zero, so the timer fires once.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(delay);
    itimerspec when{};
    when.it_value.tv_sec = seconds.count();
    when.it_value.tv_nsec =
        std::chrono::duration_cast<std::chrono::nanoseconds>(delay - seconds).count();
    if (when.it_value.tv_sec == 0 && when.it_value.tv_nsec == 0) {
        when.it_value.tv_nsec = 1; // zero would disarm the timer
    }
    ::timerfd_settime(fd, 0, &when, nullptr);
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this,
            [notifier, fd, callback = std::move(callback)] {
                // The notifier must stop watching before the descriptor is closed, as its number
                // can be reused at once, even by a timer that the callback sets. Deletion is
                // deferred because the notifier is still emitting.
                notifier->setEnabled(false);
                ::close(fd);
                notifier->deleteLater();
                callback();
            });
}

void SystemAccountTimers::onWake(std::function<void()> callback) {
    m_wake.push_back(std::move(callback));
    // One bus subscription serves all callbacks; if it fails, the flag stays false and the next
    // registration tries again.
    if (!m_listening) {
        m_listening = QDBusConnection::systemBus().connect(
            QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"),
            this, SLOT(prepareForSleep(bool)));
    }
}

void SystemAccountTimers::prepareForSleep(bool sleeping) {
    if (sleeping) {
        return;
    }
    for (const auto& callback : m_wake) {
        callback();
    }
}

} // namespace tarvik

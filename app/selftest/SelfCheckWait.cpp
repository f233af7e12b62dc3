/*
 * Polls a condition by running a short nested event loop between tests.
 */
#include "selftest/SelfCheckWait.h"

#include <QEventLoop>
#include <QTimer>

namespace tarvik {

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit,
               std::chrono::milliseconds step) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    bool met = condition();
    // The deadline is checked before a wait, not during it: limit 100 and step 30 test at about 0,
    // 30, 60, 90 and 120 ms.
    while (!met && std::chrono::steady_clock::now() < deadline) {
        QEventLoop loop;
        QTimer::singleShot(step, &loop, &QEventLoop::quit);
        loop.exec();
        met = condition();
    }
    return met;
}

} // namespace tarvik

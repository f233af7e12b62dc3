#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>

namespace tarvik {

class BreadboardObserver;

/// Runs a breadboard's ticks on the main thread every 40 ms while the model is attached to a
/// running board. It reaches the model only through a guarded pointer, so a tick after the
/// model's observer is gone does nothing.
class BreadboardTicker : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds period{40};

    explicit BreadboardTicker(BreadboardObserver* observer, QObject* parent = nullptr);

    bool isRunning() const { return m_timer.isActive(); }

private:
    /// Starts or stops the timer as the model ticks or not.
    void follow();
    void tick();

    QPointer<BreadboardObserver> m_observer;
    QTimer m_timer;
};

} // namespace tarvik

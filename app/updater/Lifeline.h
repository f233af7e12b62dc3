#pragma once

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace tarvik {

class AccountTimers;
class HttpTransport;
class Updater;

/// The update check: now and then tells the online service that this copy runs and hands the
/// newest release it names to the updater. Every failure is silent; the next turn tries again.
class Lifeline : public QObject {
    Q_OBJECT

public:
    struct Setup {
        std::shared_ptr<const HttpTransport> transport;
        std::string baseURL;
        std::string installID;
        std::string version;
        std::shared_ptr<AccountTimers> timers;
        Updater* updater = nullptr;
        /// The wait before the first ping; a random 3 to 20 s unless a test fixes it.
        std::function<std::chrono::milliseconds()> firstDelay;
    };

    static constexpr std::chrono::seconds pingInterval{900};

    explicit Lifeline(Setup setup, QObject* parent = nullptr);

    /// The one check of the program, against the account service's base, created on first use.
    static Lifeline& shared();

    /// Starts the loop once: the first ping after the first delay, then 900 s after each ping
    /// has ended. A second call does nothing.
    void start();
    /// One ping; `done` runs on the main thread when it has ended in any way.
    void ping(std::function<void()> done = {});
    /// Whether any ping of this run got a decodable answer.
    bool checkedOnce() const { return m_checkedOnce; }

signals:
    void checkedOnceChanged();

private:
    void loopStep();

    Setup m_setup;
    bool m_started = false;
    bool m_checkedOnce = false;
};

} // namespace tarvik

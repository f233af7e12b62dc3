#pragma once

#include "cloud/CloudLibrary.h"

#include <QObject>

#include <chrono>
#include <map>
#include <optional>
#include <string>

namespace tarvik {

/// Which of the library's transfers have run long enough to show their progress: a short
/// transfer comes and goes without a bar, one that runs for longer than the delay shows how
/// far it is until it ends. Timed by the library's own clock and timers.
class CloudTransferDelay : public QObject {
    Q_OBJECT

public:
    /// How long a transfer runs before its bar shows.
    static constexpr std::chrono::milliseconds delay{1000};

    explicit CloudTransferDelay(CloudLibrary& library, QObject* parent = nullptr);

    /// The fraction to show for the project; none while it has no transfer or a younger one.
    std::optional<double> shown(const std::string& id) const;
    /// The fractions to show, by project id.
    std::map<std::string, double> shownAll() const;

signals:
    /// A transfer began, moved on, ended or has now run past the delay.
    void changed();

private:
    void follow();
    void armTimer();

    CloudLibrary& m_library;
    /// When each running transfer was first seen.
    std::map<std::string, CloudLibrary::TimePoint> m_started;
    /// Raised by every new timer: the library's timers cannot be cancelled, so an older one
    /// that fires does nothing.
    int m_timer = 0;
    /// When the newest timer fires; none while no timer waits.
    std::optional<CloudLibrary::TimePoint> m_due;
};

} // namespace tarvik

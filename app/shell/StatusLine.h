#pragma once

#include <QLabel>

#include <optional>

namespace tarvik {

class QvnDocument;
class QvnProject;

/// How a window's simulation stands.
enum class SimulationStatus { stopped, running, paused };

/// What runs in a project window, as far as its status line tells it.
struct WindowActivity {
    /// The LOGO! drive's status text while the drive is active.
    std::optional<QString> logoDrive;
    /// The watch's status text while a board or a LOGO! is watched.
    std::optional<QString> watch;
    SimulationStatus simulation = SimulationStatus::stopped;

    bool operator==(const WindowActivity&) const = default;
};

/// The status line of a project window: the LOGO! drive, else the board watch, else the
/// simulation; with nothing running the board profile and the number of blocks.
class StatusLine : public QLabel {
    Q_OBJECT

public:
    explicit StatusLine(QvnDocument& document, QWidget* parent = nullptr);

    const WindowActivity& activity() const { return m_activity; }
    void setActivity(const WindowActivity& activity);

    /// The first rule that holds: drive, watch, paused or running simulation, else idle.
    static QString statusText(const WindowActivity& activity, QvnProject& project);
    /// The raw PROFILE, " · ", the number of blocks of all pages and the Czech noun for it.
    static QString idleStatusText(QvnProject& project);

private:
    void update();

    QvnDocument& m_document;
    WindowActivity m_activity;
};

} // namespace tarvik

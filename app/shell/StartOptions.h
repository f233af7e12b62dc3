#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>

namespace tarvik {

class EditorState;
class QvnProject;
class SettingsStore;

/// What the start options ask of services that live outside the window's state: the
/// simulation, the visualisation's windows and servers. The project window implements it.
class StartServices {
public:
    virtual ~StartServices() = default;
    virtual void startSimulation() = 0;
    /// The SCADA runner decides by its own rules whether to start.
    virtual void autoStartScada() = 0;
    virtual void openPanelWindow() = 0;
    /// The LAN server for viewers; the PIN, when given, guards their remote control.
    virtual void startLanServer(const std::optional<QString>& pin) = 0;
};

/// The options a project window applies when it comes on screen, read from the user's
/// defaults and the launch arguments ("-TarvikAutoRun YES"). Nothing in the program writes
/// them.
struct StartOptions {
    bool autoRun = false;
    /// Seconds; acts when greater than 0.
    double autoRunAfter = 0;
    bool showBoard = false;
    bool showOrvane = false;
    bool openPanel = false;
    /// Launch arguments only.
    bool orvaneLan = false;
    /// Launch arguments only; never written anywhere.
    std::optional<QString> orvanePin;
    std::optional<QString> graphPreset;
    std::optional<QString> explain;
    bool check = false;
    /// Acts when greater than 0; limited to the zoom range.
    double zoom = 0;

    static StartOptions read(const SettingsStore& store);

    /// Shows the first listed page when none is shown, then applies the options in order. The
    /// delayed actions run on the event loop while `context` exists and never after it is
    /// gone. Nothing acts on a value it already has.
    void apply(EditorState& state, QvnProject& project, const QStringList& listedPages,
               StartServices& services, QObject* context) const;

    /// The line a window that started a LAN server prints for the process that launched it.
    static std::string lanPortLine(unsigned port);
};

} // namespace tarvik

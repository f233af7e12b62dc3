#pragma once

#include <QToolBar>

class QActionGroup;
class QComboBox;
class QLabel;

namespace tarvik {

class CloudStatusBadge;
class EditorState;
class PlcProfiles;
class QvnDocument;
class SettingsStore;

/// The toolbar of a project window: simulation, panels, view, sharing, board profile,
/// compiling and uploading, drawing tools, zoom, inspector, appearance and the cloud state of
/// the document's file. It keeps no state of
/// its own: each item reads the window's EditorState and document and redraws on their change
/// signals. What needs the window's simulation, watch or sharing services is handed to the
/// window as a command.
class ProjectToolbar : public QToolBar {
    Q_OBJECT

public:
    enum class SimulationStatus { stopped, running, paused };
    /// What the toolbar asks of the window's services.
    enum class Command {
        startSimulation,
        pauseSimulation,
        stopSimulation,
        watch,
        logoDrive,
        openPanel,
        openVisualisationWindow,
        toggleLanSharing,
        startScada,
        togglePublicLink,
        togglePinControl,
        openCloudWindow,
    };
    Q_ENUM(Command)

    ProjectToolbar(QvnDocument& document, EditorState& state, const PlcProfiles& profiles,
                   SettingsStore& settings, QWidget* parent = nullptr);

    /// The item named by its object name ("run", "profile", "tool.line" ...).
    QAction* item(const QString& name) const;
    QComboBox* profilePicker() const { return m_profile; }
    QLabel* zoomText() const { return m_zoomText; }
    CloudStatusBadge* cloudBadge() const { return m_cloud; }

    /// The window reports its simulation, its board watch and its LOGO! drive.
    void setSimulationStatus(SimulationStatus status);
    void setWatching(bool watching);
    void setLogoDriveActive(bool active);

    /// "125 %" for a zoom of 1.25: the zoom times 100 rounded half away from zero.
    static QString zoomPercent(double zoom);

signals:
    void commandRequested(ProjectToolbar::Command command);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* addItem(const QString& name, const QString& title, const QString& toolTip,
                     const QString& symbol);
    void buildShareMenu(QMenu* menu);
    void chooseProfile(int index);
    void updateFromProject();
    void updateFromState();
    void updateEnabled();
    void updateAppearance();

    QvnDocument& m_document;
    EditorState& m_state;
    const PlcProfiles& m_profiles;
    SettingsStore& m_settings;
    SimulationStatus m_status = SimulationStatus::stopped;
    bool m_watching = false;
    QComboBox* m_profile = nullptr;
    QLabel* m_zoomText = nullptr;
    QActionGroup* m_tools = nullptr;
    QAction* m_toolsSeparator = nullptr;
    CloudStatusBadge* m_cloud = nullptr;
};

} // namespace tarvik

#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <optional>
#include <utility>

class QCheckBox;
class QComboBox;
class QLabel;
class QVBoxLayout;

namespace tarvik {

class OrvaneScadaRunner;

/// The status window's content: the stations and their connection, the viewers and logged-in
/// users on the local network, the archive and the latest alarms, the two SCADA settings of the
/// document and the start at login, and the buttons that open the visualisation, reconnect the
/// sources and stop the server. Shown anew whenever the runner changes.
class OrvaneScadaStatusView : public QWidget {
    Q_OBJECT

public:
    /// The rows of recent alarms shown, newest first.
    static constexpr int alarmRows = 12;

    explicit OrvaneScadaStatusView(OrvaneScadaRunner& runner, QWidget* parent = nullptr);

    /// Reads the runner, its server and the document again.
    void refresh();
    /// The message under the start-at-login switch; none until the switch fails.
    const std::optional<QString>& loginError() const { return m_loginError; }

    /// Writes the document's SCADA settings as one undo step "Nastavení SCADA serveru".
    void writeSettings(bool autoStart, bool simulation);
    /// Turns the start at login on or off for the document's file.
    void setStartAtLogin(bool on);

private:
    /// (autoStart, simulation) of the document; both false once it has gone.
    std::pair<bool, bool> settings() const;
    QWidget* stationsSection();
    QWidget* clientsSection();
    QWidget* archiveSection();
    QWidget* settingsSection();
    QWidget* buttonRow();
    void refreshStations();
    void refreshClients();
    void refreshArchive();
    void refreshSettings();

    QPointer<OrvaneScadaRunner> m_runner;
    std::optional<QString> m_loginError;
    QVBoxLayout* m_stations = nullptr;
    QLabel* m_windowSource = nullptr;
    QLabel* m_viewers = nullptr;
    QLabel* m_users = nullptr;
    QVBoxLayout* m_addresses = nullptr;
    QStringList m_urls;
    QLabel* m_lanError = nullptr;
    QLabel* m_lanNotice = nullptr;
    QLabel* m_pinHint = nullptr;
    QLabel* m_archiveSize = nullptr;
    QLabel* m_activeAlarms = nullptr;
    QLabel* m_noAlarms = nullptr;
    QVBoxLayout* m_alarms = nullptr;
    QCheckBox* m_autoStart = nullptr;
    QComboBox* m_source = nullptr;
    QCheckBox* m_login = nullptr;
    QLabel* m_loginErrorLabel = nullptr;
};

} // namespace tarvik

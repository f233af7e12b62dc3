#pragma once

#include "visualisation/BoardSetup.h"

#include <QDialog>
#include <QPointer>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace tarvik {

class QbnMaster;
class QvnDocument;
class SettingsStore;
class TarvikAccount;
class WatchController;
struct OrvaneDeviceInfo;

/// The sheet "Vizualizace z desky": sets a Wi‑Fi board up to publish the project's visualisation
/// to the online service by itself, and lists the account's boards ("Moje desky"). Its state
/// lives only while it is shown; a scan or a setup it started runs on when it closes, and a
/// setup that ends well still records the board in the project. Main thread only.
class OrvaneBoardSheet : public QDialog {
    Q_OBJECT

public:
    /// What the sheet shows.
    struct Phase {
        enum class Kind { intro, scanning, pick, working, done, failed };
        Kind kind = Kind::intro;
        /// The public link of `done`, the message of `failed`, else empty.
        QString text;

        static Phase done(QString link) { return {Kind::done, std::move(link)}; }
        static Phase failed(QString message) { return {Kind::failed, std::move(message)}; }
        bool operator==(const Phase&) const = default;
    };

    /// Calls `done` after `delay` on the main thread, unless `context` has gone first.
    using Pause = std::function<void(std::chrono::milliseconds delay, QObject* context,
                                     std::function<void()>)>;

    /// What the sheet uses of the program; each empty entry takes the program's own.
    struct Seams {
        TarvikAccount* account = nullptr;
        const SettingsStore* settings = nullptr;
        /// The pause between two status polls of the board.
        Pause pause;
    };

    static constexpr int scanTimeoutMs = 9000;
    static constexpr int transferTimeoutMs = 6000;
    static constexpr int maxPolls = 60;
    static constexpr std::chrono::milliseconds pollPause{1000};
    /// Values missing from the board's memory named in the message, at most.
    static constexpr std::size_t namedMissing = 4;
    /// Below this signal (dBm) a network shows as weak.
    static constexpr int weakSignal = -74;

    /// `watch` is the window's live watch: stopped before the board's port opens, and the
    /// source of the port this computer reaches the board on.
    OrvaneBoardSheet(QvnDocument& document, WatchController& watch, Seams seams,
                     QWidget* parent = nullptr);
    ~OrvaneBoardSheet() override;

    const Phase& phase() const { return m_phase; }
    const std::vector<WifiNetwork>& networks() const { return m_networks; }
    const std::optional<WifiNetwork>& chosen() const { return m_chosen; }
    const QString& password() const { return m_password; }
    const QString& session() const { return m_session; }
    const QString& step() const { return m_step; }
    const std::vector<OrvaneDeviceInfo>& devices() const { return m_devices; }

    /// The host the service's visualisation links are seen on, named in the sheet's texts.
    QString linkHost() const;
    /// The project's profile, by name or alias, is a board with Wi‑Fi.
    bool isWifiBoard() const;
    /// The visualisation document's "board" object; empty when there is none.
    nlohmann::json boardSettings() const;
    /// The stored link name when "board" has a text "session", else none.
    std::optional<std::string> storedSession() const;
    /// "Nahrát na desku" may be pressed.
    bool canUpload() const;
    /// The symbol a network's row shows for its signal.
    static QString signalSymbol(int rssi);

    void setChosen(const std::optional<WifiNetwork>& network);
    void setPassword(const QString& password);
    void setSession(const QString& session);

    /// Fetches the account's boards: signed out or without a credential the list stays, a
    /// failed listing empties it.
    void refreshDevices();
    /// Starts a new session of a paused board, or removes it; then fetches the list again.
    void deviceAction(const OrvaneDeviceInfo& device, bool resume);
    /// Back to the networks when there are some, else to the beginning.
    void retry();
    static void copyLink(const QString& link);

    // ---- The flows behind the buttons ----

    /// Asks the board which networks it sees.
    void startScan();
    /// The outcome of a scan: the networks, none when the board did not answer, or the
    /// opening error.
    void showScanResult(const std::optional<std::vector<WifiNetwork>>& networks,
                        const std::exception_ptr& openError);
    /// Checks the project and the settings, then registers and sets the board up.
    void upload();
    /// Opens a master for the project's board, on the thread pool.
    using MasterOpener = std::function<std::unique_ptr<QbnMaster>()>;
    /// Stops the live watch and, once it has let the port go, hands `ready` the opener of a
    /// master for the project's board as this computer reaches it, unless `context` has gone.
    static void openBoardMaster(QvnDocument& document, WatchController& watch, int timeoutMs,
                                QObject* context, std::function<void(MasterOpener)> ready);
    /// Records the board in the project as one undo step "Nahrát na desku"; a document that
    /// is no JSON object is left as it is.
    static void storeBoard(QvnDocument& document, const std::string& session,
                           const std::string& device);

    // ---- What the setup flow reports ----
    void setPhase(Phase phase);
    void setStep(const QString& step);

private:
    TarvikAccount& account() const;
    void render();
    void renderIntro(QBoxLayout& layout);
    void renderPick(QBoxLayout& layout);
    void renderDevices(QBoxLayout& layout);
    void updatePick();
    QPushButton* addButton(QBoxLayout& row, const QString& text, std::function<void()> action,
                           bool isDefault = false);
    void showEvent(QShowEvent* event) override;

    QvnDocument& m_document;
    WatchController& m_watch;
    Seams m_seams;
    Phase m_phase;
    std::vector<WifiNetwork> m_networks;
    std::optional<WifiNetwork> m_chosen;
    QString m_password;
    QString m_session;
    QString m_step;
    std::vector<OrvaneDeviceInfo> m_devices;
    bool m_shownOnce = false;

    QWidget* m_content = nullptr;
    QPointer<QLineEdit> m_passwordField;
    QPointer<QLabel> m_passwordLabel;
    QPointer<QLabel> m_linkCaption;
    QPointer<QPushButton> m_uploadButton;
    QPointer<QListWidget> m_networkList;
};

} // namespace tarvik

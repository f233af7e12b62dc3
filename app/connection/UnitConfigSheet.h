#pragma once

#include "comm/CommProfile.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QToolButton;

namespace tarvik {

namespace ConnectionChoices {
struct Context;
}
class LogoMonitorController;
class QvnDocument;
class SecretStore;
class SettingsStore;

/// What the unit configuration reaches outside the project; unset ones are the process's own.
struct UnitConfigServices {
    SettingsStore* settings = nullptr;
    SecretStore* secrets = nullptr;
    LogoMonitorController* logo = nullptr;
    /// The serial devices in the system's order.
    std::function<std::vector<std::string>()> ports;
    /// Opens a master for the board search (a test aims it at its own boards).
    CommProfile::MasterOpener opener;
    /// The S7 port of the LOGO! test.
    std::uint16_t logoPort = 102;
};

/// The sheet "Nastavení jednotky": how the project's program reaches its hardware. It edits a
/// copy of the project's unit read when shown and writes it back on "OK" as one undo step,
/// together with a PLC profile picked here. Named profiles are stored when saved or deleted.
class UnitConfigSheet : public QDialog {
    Q_OBJECT

public:
    UnitConfigSheet(QvnDocument& document, UnitConfigServices services = {},
                    QWidget* parent = nullptr);

    const CommProfile& unit() const { return m_unit; }
    void setUnit(CommProfile unit);
    const std::optional<std::string>& plcProfile() const { return m_plcProfile; }
    std::string effectiveProfile() const;
    bool isLogoUnit() const;
    bool isUsbBoard() const;

    /// Reads the unit, its device and the named profiles anew.
    void load();
    /// The action of "OK".
    void commit();

    /// The value "Komunikace" shows, and picking one.
    QString choiceTag() const;
    void applyChoice(const QString& tag);
    /// The device presets of "Zařízení".
    void chooseBraxoRs485();
    void chooseUsbBoard(const std::string& profile);
    void chooseLogo();
    void chooseVirtualBoard();

    const std::vector<CommProfile>& profiles() const { return m_profiles; }
    const QString& selectedProfile() const { return m_selectedProfile; }
    /// A chosen profile enters the unit once its password has been read.
    void selectProfile(const QString& name);
    void saveProfile(const QString& name);
    void deleteProfile();
    void restoreDefaults();
    /// Opens the name dialog proposing the name.
    void askName(const QString& proposed);
    QDialog* nameDialog() const { return m_nameDialog; }

    /// The search on a serial line or the check of a UDP board, or the LOGO! test.
    void startSearch();
    void startLogoTest();
    bool searching() const { return m_searching; }
    double searchProgress() const { return m_searchProgress; }
    const std::optional<QString>& searchResult() const { return m_searchResult; }

    /// The message of the credential store, empty while it has none to show.
    QString secretMessage() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build();
    QWidget* buildProfileRow();
    QWidget* buildButtonRow();
    QToolButton* historyMenu();
    /// Shows the unit, the choices and the profile list as they are now.
    void refresh();
    void refreshPorts();
    void edit(const std::function<void(CommProfile&)>& change);
    void choose(const std::function<void(ConnectionChoices::Context&)>& choice);
    void migratePasswords(const std::vector<std::string>& names);
    /// Stores the profile's password; a refusal is shown, false.
    bool storePassword(const std::string& name, std::uint32_t password);
    void finishSearch(const std::vector<int>& found, const CommProfile& searched);
    void finishRun(const QString& result);
    std::vector<std::string> ports() const;

    QvnDocument& m_document;
    UnitConfigServices m_services;
    SettingsStore& m_settings;
    SecretStore& m_secrets;
    LogoMonitorController& m_logo;

    CommProfile m_unit;
    std::vector<CommProfile> m_profiles;
    QString m_selectedProfile;
    bool m_searching = false;
    double m_searchProgress = 0;
    std::optional<QString> m_searchResult;
    std::optional<std::string> m_plcProfile;

    QLabel* m_target = nullptr;
    QLabel* m_secretMessage = nullptr;
    QComboBox* m_profilePicker = nullptr;
    QToolButton* m_deleteButton = nullptr;
    QToolButton* m_copyButton = nullptr;
    QComboBox* m_choice = nullptr;
    QSpinBox* m_plcAddress = nullptr;
    QSpinBox* m_pcAddress = nullptr;
    QGroupBox* m_logoBox = nullptr;
    QLineEdit* m_logoHost = nullptr;
    QGroupBox* m_udpBox = nullptr;
    QLineEdit* m_udpHost = nullptr;
    QLineEdit* m_port = nullptr;
    QLineEdit* m_pcPort = nullptr;
    QLineEdit* m_password = nullptr;
    QSpinBox* m_timeout = nullptr;
    QGroupBox* m_serialBox = nullptr;
    QComboBox* m_serialPort = nullptr;
    QComboBox* m_baudRate = nullptr;
    QCheckBox* m_parity = nullptr;
    QPushButton* m_searchButton = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_result = nullptr;
    QDialog* m_nameDialog = nullptr;
    QLineEdit* m_nameField = nullptr;
};

} // namespace tarvik

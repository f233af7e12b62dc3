#pragma once

#include "service/StoreRecords.h"

#include <QDialog>
#include <QPointer>
#include <QString>

#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QMessageBox;
class QProgressBar;
class QVBoxLayout;

namespace tarvik {

class Extensions;
class StoreCard;

/// The extension store over a project window: the account's listing as cards, installing,
/// updating, uninstalling (after a question), opening an example, and the automatic-update
/// switch. A view over the store model and the account; it keeps nothing but the item whose
/// uninstall waits for confirmation. Window-modal, 520 px wide.
class StoreSheet : public QDialog {
    Q_OBJECT

public:
    using StoreItem = TarvikIDClient::StoreItem;

    /// What the area between the introduction and the footer shows.
    enum class Content { signInPrompt, error, list, empty };

    StoreSheet(Extensions& store, QString profile, QWidget* parent = nullptr);

    /// Opens a sheet over the window, window-modal, deleted when it closes.
    static StoreSheet* present(Extensions& store, const QString& profile, QWidget* window);
    /// The name of a bundled symbol for the manifest's icon: the name itself when it is a
    /// bundled symbol's, else the store's puzzle piece.
    static QString iconName(const std::optional<std::string>& icon);
    /// "Pro: " and the profiles; a mismatch with the project's profile is appended.
    static QString profileText(const std::vector<std::string>& profiles, const QString& profile,
                               bool* matches = nullptr);

    const QString& profile() const { return m_profile; }
    Content content() const { return m_content; }
    /// The card of an extension, nullptr when none is shown.
    StoreCard* card(const std::string& id) const;
    QLabel* errorLabel() const { return m_error; }
    QCheckBox* autoUpdateSwitch() const { return m_autoUpdate; }
    bool spinning() const;

    const std::optional<StoreItem>& confirmUninstall() const { return m_confirmUninstall; }
    /// Opens the question before the item's uninstall.
    void askUninstall(const StoreItem& item);
    /// The open uninstall question, nullptr when none is open.
    QMessageBox* uninstallQuestion() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    QWidget* signInPrompt();

    Extensions& m_store;
    const QString m_profile;
    std::optional<StoreItem> m_confirmUninstall;
    QPointer<QMessageBox> m_question;
    Content m_content = Content::empty;
    QProgressBar* m_spinner;
    QVBoxLayout* m_area;
    QWidget* m_shown = nullptr;
    QLabel* m_error = nullptr;
    QCheckBox* m_autoUpdate;
    std::vector<StoreCard*> m_cards;
};

} // namespace tarvik

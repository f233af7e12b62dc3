#pragma once

#include "cloud/CloudProjectMenu.h"
#include "cloud/CloudShownProjects.h"
#include "cloud/CloudViewState.h"

#include <QMainWindow>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QToolBar;
class QLineEdit;
class QStackedWidget;
class QVBoxLayout;

namespace tarvik {

class AccountTimers;
class CloudFooter;
class CloudHistorySheet;
class CloudLibrary;
class CloudOperations;
class CloudProjectGrid;
class CloudProjectModel;
class CloudProjectTable;
class CloudShareSheet;
class CloudTransferDelay;
class SettingsStore;

/// The cloud library window: places and folders in the sidebar, the projects of the chosen
/// place, the library's notices, the toolbar with the search, and the sheets and alerts the
/// projects' menus ask for. It changes nothing itself; every change is a library operation.
class CloudView : public QMainWindow {
    Q_OBJECT

public:
    /// What the window asks the user outside its own widgets; tests answer at once.
    struct Dialogs {
        /// A one-field alert: the typed text when its action was chosen, none when cancelled.
        std::function<std::optional<QString>(QWidget* parent, const QString& title,
                                             const QString& placeholder, const QString& text,
                                             const QString& action)>
            askText;
        /// The project files to upload; empty when cancelled.
        std::function<std::vector<QString>(QWidget* parent)> chooseFiles;
        CloudSavePanel savePanel;

        /// Alerts as small dialogs and the desktop's file dialogs.
        static Dialogs standard(QWidget* parent);
    };

    CloudView(CloudLibrary& library, CloudOperations& operations, SettingsStore& settings,
              std::shared_ptr<AccountTimers> timers, std::optional<Dialogs> dialogs = {},
              QWidget* parent = nullptr);
    ~CloudView() override;

    const CloudViewState& state() const { return m_state; }
    /// Chooses a place, as a click on its sidebar row does.
    void choose(std::optional<CloudPlace> place);
    void setSearch(const QString& text);
    /// What the table or the grid lists now.
    std::vector<TarvikIDClient::CloudProject> shownProjects() const;
    /// The own projects that dropped texts name, the selection added when one of them is in it.
    std::vector<TarvikIDClient::CloudProject> droppedProjects(const QStringList& texts) const;
    /// The operation of a drop on the place's sidebar row; false when the drop is refused.
    bool drop(const CloudPlace& place, const QStringList& texts);

    CloudProjectTable* table() const { return m_table; }
    CloudProjectGrid* grid() const { return m_grid; }
    CloudHistorySheet* historySheet() const;
    CloudShareSheet* shareSheet() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QToolBar* buildToolbar();
    QWidget* buildSidebar();
    void rebuildSidebar();
    void refresh();
    void refreshNotices();
    /// Opens the dialog whose field the state now holds.
    void applyState();
    /// "Nový projekt": an empty cloud project, created and opened.
    void createEmptyProject();
    /// Restarts the pause before the server search when its key changed (or when forced).
    void restartSearch(bool force);
    void setGrid(bool grid);

    CloudLibrary& m_library;
    CloudOperations& m_operations;
    SettingsStore& m_settings;
    std::shared_ptr<AccountTimers> m_timers;
    Dialogs m_dialogs;
    CloudViewState m_state;
    CloudSearchIndex m_index;
    std::unique_ptr<CloudProjectModel> m_model;
    QString m_searchKey;
    /// The search pause of this generation is the live one; older ones end without sending.
    std::uint64_t m_searchGeneration = 0;
    bool m_applying = false;

    QAction* m_gridAction = nullptr;
    QAction* m_listAction = nullptr;
    QAction* m_refresh = nullptr;
    QLineEdit* m_search = nullptr;
    QVBoxLayout* m_places = nullptr;
    QStringList m_shownFolders;
    QVBoxLayout* m_notices = nullptr;
    QStackedWidget* m_projects = nullptr;
    CloudProjectTable* m_table = nullptr;
    CloudProjectGrid* m_grid = nullptr;
    QWidget* m_empty = nullptr;
    CloudFooter* m_footer = nullptr;
    /// The transfers whose fractions the cards and rows show.
    CloudTransferDelay* m_transfers = nullptr;
    QPointer<CloudHistorySheet> m_history;
    QPointer<CloudShareSheet> m_share;
};

} // namespace tarvik

#pragma once

#include "cloud/CloudViewState.h"
#include "service/CloudRecords.h"

#include <QString>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QMenu;
class QWidget;

namespace tarvik {

class CloudOperations;

/// The save panel of "Uložit kopii jako soubor…": the chosen path, none when cancelled.
using CloudSavePanel = std::function<std::optional<QString>(const QString& proposedName)>;

/// What a context menu of projects acts on and with.
struct CloudMenuContext {
    CloudViewState& state;
    CloudOperations& operations;
    CloudSavePanel savePanel;
    /// Called after an entry set a field of the state (a dialog to open).
    std::function<void()> stateChanged;
};

/// The shown projects whose id is in the set, in display order; ids not shown are ignored.
std::vector<TarvikIDClient::CloudProject>
menuTargets(const std::vector<TarvikIDClient::CloudProject>& shown,
            const std::set<std::string>& ids);

/// The ids a context menu over the clicked project acts on: the whole selection when the
/// project is selected, else the project alone.
std::set<std::string> menuIDs(const std::set<std::string>& selection, const std::string& clicked);

/// "Škola ▸ 3. ročník" for the folder path "Škola/3. ročník".
QString folderEntryTitle(const QString& path);

/// Fills the menu with the entries of the place for the targets; each entry acts on every
/// target, one operation per project where it works project by project.
void fillProjectMenu(QMenu& menu, std::vector<TarvikIDClient::CloudProject> targets,
                     CloudMenuContext context);

/// The context menu over the row of `shown` that was clicked, deleting itself once closed: it
/// acts on the selection when that row is selected, else on the row alone; none outside the rows.
QMenu* projectMenuForRow(QWidget* parent, const std::vector<TarvikIDClient::CloudProject>& shown,
                         int row, CloudMenuContext context);

} // namespace tarvik

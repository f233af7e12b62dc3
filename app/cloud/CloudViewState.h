#pragma once

#include "cloud/CloudPlace.h"
#include "service/CloudRecords.h"

#include <QString>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tarvik {

class SettingsStore;

/// What one cloud window has chosen and which of its dialogs is open; only `grid` outlives
/// the window, in the settings.
struct CloudViewState {
    static constexpr const char* gridKey = "TarvikCloudGrid";

    /// None lists like `all` and marks no sidebar row.
    std::optional<CloudPlace> place = CloudPlace::of(CloudPlace::Kind::all);
    /// The projects waiting for the folder the user names; the "Nová složka" alert is open
    /// while it is set.
    std::optional<std::vector<TarvikIDClient::CloudProject>> newFolderFor;
    QString folderName;
    QString search;
    /// Ids of the projects selected in the table or the grid.
    std::set<std::string> selection;
    /// The project being renamed; the rename alert is open while it is set.
    std::optional<TarvikIDClient::CloudProject> renaming;
    QString newName;
    bool importing = false;
    std::optional<TarvikIDClient::CloudProject> history;
    std::optional<TarvikIDClient::CloudProject> sharing;
    /// Cards with previews, or the table.
    bool grid = true;

    /// A fresh window's state: the `all` place and the stored choice of cards (cards when
    /// nothing is stored).
    static CloudViewState initial(const SettingsStore& settings);
    /// Stores the choice of cards or table for the next windows.
    void setGrid(bool value, SettingsStore& settings);

    bool inTrash() const { return place && place->kind == CloudPlace::Kind::trash; }
    bool inShared() const { return place && place->kind == CloudPlace::Kind::sharedWithMe; }
    void clearSelection() { selection.clear(); }
    /// Opens the upload file chooser.
    void startImport() { importing = true; }
};


} // namespace tarvik

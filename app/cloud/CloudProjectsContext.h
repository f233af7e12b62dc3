#pragma once

#include "cloud/CloudProjectMenu.h"

#include <functional>

namespace tarvik {

/// What the table and the grid of projects act through: the window's state, the library's
/// operations, the save panel, and a call that tells the window its state changed (a dialog
/// to open, a selection to show).
struct CloudProjectsContext {
    CloudViewState& state;
    CloudOperations& operations;
    CloudSavePanel savePanel;
    std::function<void()> stateChanged;

    CloudMenuContext menu() const { return {state, operations, savePanel, stateChanged}; }
    void changed() const {
        if (stateChanged) {
            stateChanged();
        }
    }
};

/// Opens each shown project whose id is in the set, in display order; nothing in the trash.
void openProjects(const CloudProjectsContext& context,
                  const std::vector<TarvikIDClient::CloudProject>& shown,
                  const std::set<std::string>& ids);

} // namespace tarvik

#pragma once

#include <functional>

class QAction;
class QMenu;

namespace tarvik {

class Lifeline;
class UpdateAlerts;
class Updater;

/// The menu command "Zkontrolovat aktualizace…": one update check at once, and its outcome.
class UpdateCommands {
public:
    /// Adds the item (no shortcut) to the menu, working on the program's check and updater.
    static QAction* addTo(QMenu& menu);
    /// Pings; then asks about the available release, or reports the latest version or that
    /// the service could not be reached; `done` runs after that.
    static void checkNow(Lifeline& lifeline, Updater& updater, UpdateAlerts& alerts,
                         std::function<void()> done = {});
};

} // namespace tarvik

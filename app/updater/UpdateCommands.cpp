/*
 * Runs an update check on request and reports how it ended. checkNow() pings through the Lifeline
 * and reads the Updater only in the ping's callback, so a release delivered by that check is
 * already visible there.
 */
#include "updater/UpdateCommands.h"

#include "updater/Lifeline.h"
#include "updater/UpdateAlerts.h"
#include "updater/Updater.h"

#include <QAction>
#include <QMenu>
#include <QPointer>

namespace tarvik {

// The menu is the connection's context, so the action's handler goes with it.
QAction* UpdateCommands::addTo(QMenu& menu) {
    return menu.addAction(QStringLiteral("Zkontrolovat aktualizace…"), &menu, [] {
        checkNow(Lifeline::shared(), Updater::shared(), Updater::shared().alerts());
    });
}

void UpdateCommands::checkNow(Lifeline& lifeline, Updater& updater, UpdateAlerts& alerts,
                              std::function<void()> done) {
    // Lifeline and updater may be gone when the ping ends; then nothing is reported and `done` is
    // not run. `alerts` is held by plain reference and must live until then.
    lifeline.ping([checker = QPointer<Lifeline>(&lifeline), target = QPointer<Updater>(&updater),
                   &alerts, done = std::move(done)] {
        if (!checker || !target) {
            return;
        }
        if (target->available()) {
            target->presentAlert();
        } else if (checker->checkedOnce()) {
            alerts.inform(QStringLiteral("Máš nejnovější verzi"),
                          QStringLiteral("Tarvik ") + Updater::currentVersion() +
                              QStringLiteral(" je aktuální."));
        } else {
            alerts.inform(QStringLiteral("Nepodařilo se spojit se serverem"),
                          QStringLiteral("Zkontroluj připojení k internetu a zkus to znovu."));
        }
        if (done) {
            done();
        }
    });
}

} // namespace tarvik

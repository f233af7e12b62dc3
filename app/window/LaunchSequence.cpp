#include "window/LaunchSequence.h"

#include "account/TarvikAccount.h"
#include "addons/Extensions.h"
#include "ai/AIController.h"
#include "cloud/CloudLibrary.h"
#include "shell/KeychainSecretStore.h"
#include "updater/Lifeline.h"
#include "visualisation/OrvaneScadaRunner.h"

#include <QTimer>

namespace tarvik {

std::vector<LaunchService> applicationServices() {
    return {
        {"legacyKey",
         [] {
             KeychainSecretStore legacy(QString::fromUtf8(AIController::legacyKeyService));
             AIController::deleteLegacyStoredKey(legacy);
         }},
        {"lifeline", [] { Lifeline::shared().start(); }},
        {"account", [] { TarvikAccount::shared().start(); }},
        {"cloud", [] { CloudLibrary::instance().start(); }},
        {"extensions", [] { Extensions::shared().startLoop(); }},
    };
}

std::function<void()> loginProjectStep(std::function<void(const QString& path)> open) {
    return [open = std::move(open)] { OrvaneScadaRunner::openLoginProjectAtLaunch(open); };
}

void runLaunch(const LaunchSteps& steps, bool startsServices, QObject& context) {
    steps.loadExtensions();
    // The login project first: the opening of the files then finds its window and opens no
    // untitled one beside it.
    steps.openLoginProject();
    steps.openFiles();
    if (!startsServices) {
        return;
    }
    // The stored session shows at once; its check and the rest come once the loop runs.
    QTimer::singleShot(0, &context, [services = steps.services] {
        for (const LaunchService& service : services) {
            service.start();
        }
    });
}

} // namespace tarvik

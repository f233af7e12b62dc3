#include "Resources.h"
#include "account/AccountSavedBlockService.h"
#include "account/TarvikAccount.h"
#include "addons/Extensions.h"
#include "ai/AIController.h"
#include "cloud/CloudLibrary.h"
#include "settings/LaunchArguments.h"
#include "settings/SettingsStore.h"
#include "shell/Appearance.h"
#include "shell/Application.h"
#include "shell/KeychainSecretStore.h"
#include "shell/LaunchMode.h"
#include "shell/QtTranslation.h"
#include "shell/SavedBlocks.h"
#include "shell/SingleInstance.h"
#include "updater/Lifeline.h"
#include "updater/ReleaseInstall.h"
#include "updater/Updater.h"
#include "visualisation/OrvaneScheme.h"
#include "window/AppStartup.h"
#include "window/ShellCloudDocuments.h"

#include <QApplication>
#include <QFileInfo>
#include <QTimer>
#include <QStringList>

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char* argv[]) {
    using namespace tarvik;

    // Read before the application object exists, which takes its own arguments out of argv and
    // fixes the window platform.
    const std::vector<std::string> arguments(argv, argv + argc);
    const LaunchMode mode = LaunchMode::parse(arguments);
    if (mode.isHeadless() && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }

    // A release carries its resources beside its bin/ folder.
    const auto program = ReleaseInstall::runningExecutable();
    if (const auto resources = ReleaseInstall::resourceFolder(program)) {
        setResourceDirectory(*resources);
    }

    OrvaneScheme::registerScheme();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarvik"));
    installQtTranslation(&app);

    const LaunchArguments launch = LaunchArguments::parse(arguments);
    SettingsStore& settings = SettingsStore::shared();
    if (mode.isHeadless()) {
        // The modes change settings as they go (the LOGO! address, the breadboard): none of it
        // may reach the user's file.
        settings.keepChangesInMemory();
    }
    settings.setLaunchArguments(launch);
    installCoreHooks();

    if (mode.isHeadless()) {
        Appearance::apply(Appearance::stored(settings));
        return runHeadless(mode, settings, std::cout, std::cerr);
    }

    QStringList files;
    for (const std::string& file : launch.files) {
        files.append(QFileInfo(QString::fromLocal8Bit(file)).absoluteFilePath());
    }
    SingleInstance instance(SingleInstance::defaultServerName());
    if (instance.handOff(files)) {
        return 0;
    }
    instance.listen();

    Appearance::apply(Appearance::stored(settings));
    installWindowFactory();
    AccountSavedBlockService::install(SavedBlocks::shared(), TarvikAccount::shared(),
                                [] { return std::chrono::system_clock::now(); });
    Application shell(settings);
    Updater::shared().setQuit([&shell] { shell.quit(); });
    QObject::connect(&instance, &SingleInstance::filesReceived, &shell, &Application::openFiles);
    ShellCloudDocuments cloudDocuments(shell.documents());
    CloudLibrary::instance().setDocuments(cloudDocuments);
    // Projects that use extension blocks open with them.
    installExtensionStore(shell);
    Extensions::shared().loadInstalled();
    shell.openFiles(files);
    // Once the event loop runs, the application-wide services in their order (the stored
    // session shows at once, its check comes later; the cloud library follows the account). The
    // modes that try the account, the cloud or the breadboard by hand start none of them.
    if (mode.startsServices) {
        QTimer::singleShot(0, &shell, [] {
            KeychainSecretStore legacy(QString::fromUtf8(AIController::legacyKeyService));
            AIController::deleteLegacyStoredKey(legacy);
            Lifeline::shared().start();
            TarvikAccount::shared().start();
            CloudLibrary::instance().start();
            Extensions::shared().startLoop();
        });
    }
    return app.exec();
}

/*
 * Starts the program either headless, where runHeadless does the work and gives the exit code, or
 * with windows and an event loop. Both share the same early setup of platform, resources, settings
 * and core hooks. A windowed start first offers its files to an instance that already runs and
 * ends if they are taken. Otherwise it builds the shell, connects the services to it, runs the
 * launch steps and enters the loop.
 */
#include "Resources.h"
#include "account/AccountSavedBlockService.h"
#include "account/SystemAccountTimers.h"
#include "account/TarvikAccount.h"
#include "addons/Extensions.h"
#include "cloud/CloudLibrary.h"
#include "settings/LaunchArguments.h"
#include "settings/SettingsStore.h"
#include "shell/Appearance.h"
#include "shell/Application.h"
#include "shell/LaunchMode.h"
#include "shell/QtTranslation.h"
#include "shell/QuitOnSignals.h"
#include "shell/SavedBlocks.h"
#include "shell/SingleInstance.h"
#include "updater/ReleaseInstall.h"
#include "updater/Updater.h"
#include "visualisation/OrvaneHistorian.h"
#include "visualisation/OrvaneScheme.h"
#include "window/AppStartup.h"
#include "window/LaunchSequence.h"
#include "window/ShellCloudDocuments.h"

#include <QApplication>
#include <QFileInfo>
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
    // A platform already chosen in the environment is kept; without one, the offscreen plugin lets
    // a headless mode run where there is no display.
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
    SettingsStore::removeLeftoversOfEarlierRuns();
    SettingsStore& settings = SettingsStore::shared();
    if (mode.isHeadless()) {
        // The modes change settings as they go (the LOGO! address, the breadboard): none of it
        // may reach the user's file.
        settings.keepChangesInMemory();
    }
    settings.setLaunchArguments(launch);
    installCoreHooks();

    // Leaves before SingleInstance is created, so a headless run neither hands its files to an
    // open window nor listens for those of others.
    if (mode.isHeadless()) {
        Appearance::apply(Appearance::stored(settings));
        return runHeadless(mode, settings, std::cout, std::cerr);
    }

    QStringList files;
    for (const std::string& file : launch.files) {
        // Made absolute here because a running instance may have another working directory:
        // "plan.xml" given in /work must arrive as /work/plan.xml.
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
                                      std::make_shared<SystemAccountTimers>());
    Application shell(settings);
    Updater::shared().setQuit([&shell] { shell.quit(); });
    QObject::connect(&instance, &SingleInstance::filesReceived, &shell, &Application::openFiles);
    // Built on the shell's documents and declared after `shell`, so it is destroyed before it.
    // Keep that order.
    ShellCloudDocuments cloudDocuments(shell.documents());
    CloudLibrary::instance().setDocuments(cloudDocuments);
    // Projects that use extension blocks open with them.
    installExtensionStore(shell);
    installAddons();
    // The lambdas refer to `shell` and `files` in this frame, which stay alive until `main`
    // returns, past the end of the event loop.
    runLaunch({.loadExtensions = [] { Extensions::shared().loadInstalled(); },
               .openFiles = [&shell, &files] { shell.openFiles(files); },
               .openLoginProject =
                   loginProjectStep([&shell](const QString& path) { shell.openFiles({path}); }),
               .services = applicationServices()},
              mode.startsServices, shell);
    quitOnSignals();
    const int code = app.exec();
    // Comes after the loop has ended but before the locals above are destroyed; the exit code is
    // kept aside so that this step can run in between.
    OrvaneHistorian::writeAllHeld();
    return code;
}

/*
 * Remembers one project to open at login and opens it when a launch qualifies. The choice lives in
 * two places, a path in the settings store and the desktop's login item, and counts as on only
 * while both are present. At launch the path goes into pendingLoginProject before the project is
 * opened, which is how autoStart recognises the document.
 */
#include "visualisation/OrvaneScadaRunner.h"

#include "Error.h"
#include "SystemErrorText.h"
#include "SystemUptime.h"
#include "settings/SettingsStore.h"
#include "shell/LoginItem.h"

#include <QDir>
#include <QFileInfo>

namespace tarvik {

namespace {

constexpr std::string_view loginProjectKey = "OrvaneScadaLoginProject";

} // namespace

QString OrvaneScadaRunner::standardisedPath(const QString& path) {
    // The clean-up works on the text of the path and follows no symbolic links: "/a/b/../c"
    // becomes "/a/c".
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

std::optional<QString> OrvaneScadaRunner::loginProjectURL() {
    const auto path = SettingsStore::shared().stringValue(loginProjectKey);
    if (!path) {
        return std::nullopt;
    }
    return QString::fromStdString(*path);
}

bool OrvaneScadaRunner::isLoginProject(const std::optional<QString>& path) {
    const auto stored = loginProjectURL();
    return path && stored && LoginItem::forApplication().enabled() &&
           standardisedPath(*path) == standardisedPath(*stored);
}

void OrvaneScadaRunner::setLoginProject(bool on, const QString& path) {
    SettingsStore& settings = SettingsStore::shared();
    const LoginItem item = LoginItem::forApplication();
    if (!on) {
        // Off is off even when the desktop's entry cannot be removed: nothing opens without a
        // stored project.
        (void)settings.remove(loginProjectKey);
        (void)item.unregisterItem();
        return;
    }
    // The login item comes before the path, so a failed registration throws with the stored
    // project still as it was.
    if (!item.enabled()) {
        if (const std::error_code error = item.registerItem()) {
            throw Error("Spuštění při přihlášení se nepodařilo zapsat: " + systemErrorText(error));
        }
    }
    if (const std::error_code error =
            settings.set(loginProjectKey, standardisedPath(path).toStdString())) {
        throw Error("Projekt pro spuštění při přihlášení se nepodařilo uložit: " +
                    systemErrorText(error));
    }
}

OrvaneScadaRunner::LaunchFacts OrvaneScadaRunner::LaunchFacts::current() {
    return {.loginItem = SettingsStore::shared().stringValue(LoginItem::launchKey) ==
                         std::string(LoginItem::launchValue),
            .uptime = systemUptime()};
}

void OrvaneScadaRunner::openLoginProjectAtLaunch(
    const std::function<void(const QString& path)>& open, const LaunchFacts& launch) {
    const auto path = loginProjectURL();
    if (!path || !LoginItem::forApplication().enabled() || !QFileInfo(*path).isFile()) {
        return;
    }
    // Without the login flag the uptime decides: 599 seconds opens the project, 600 does not, and
    // neither does an unknown uptime.
    if (!launch.loginItem && !(launch.uptime && *launch.uptime < loginUptime)) {
        return;
    }
    pendingLoginProject() = *path;
    open(*path);
}

} // namespace tarvik

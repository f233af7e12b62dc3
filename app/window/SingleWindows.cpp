/*
 * Keeps one top-level window per identifier in a map of guarded pointers. A request first looks
 * for a live window, builds and registers one if there is none, then brings it to the front. The
 * windows are made without a parent, so this object deletes them itself.
 */
#include "window/SingleWindows.h"

#include "account/AccountView.h"
#include "account/SystemAccountTimers.h"
#include "account/TarvikAccount.h"
#include "cloud/CloudLibrary.h"
#include "cloud/CloudOperations.h"
#include "cloud/CloudView.h"
#include "connection/LogoWindow.h"
#include "settings/SettingsStore.h"
#include "simulation/FakeBraxoView.h"
#include "updater/UpdateBanner.h"
#include "updater/Updater.h"

namespace tarvik {

SingleWindows::SingleWindows(QObject* parent) : QObject(parent) {}

SingleWindows::~SingleWindows() {
    for (const QPointer<QWidget>& window : std::as_const(m_windows)) {
        // A window destroyed elsewhere has left a null pointer here, and deleting null does
        // nothing.
        delete window.data();
    }
}

QWidget* SingleWindows::make(const QString& id) const {
    if (id == QLatin1String(fakeBraxo)) {
        // Sized by its content, which grows while it is open.
        return new FakeBraxoView;
    }
    if (id == QLatin1String(logo8)) {
        auto* window = new LogoWindow;
        window->resize(980, 720);
        return window;
    }
    if (id == QLatin1String(tarvikCloud)) {
        auto* window = new CloudView(CloudLibrary::instance(), CloudLibraryOperations::program(),
                                     SettingsStore::shared(),
                                     std::make_shared<SystemAccountTimers>());
        window->resize(1040, 660);
        return window;
    }
    if (id == QLatin1String(tarvikID)) {
        // Sized by its content.
        auto* window = new AccountView(TarvikAccount::shared());
        window->adjustSize();
        return window;
    }
    return nullptr;
}

QWidget* SingleWindows::show(const QString& id) {
    QWidget* window = existing(id);
    if (window == nullptr) {
        window = make(id);
        if (window == nullptr) {
            // An unknown identifier leaves before the map is touched, so no null entry is stored.
            return nullptr;
        }
        // Every window shows the update on offer along its top.
        UpdateBanner::attach(*window, Updater::shared());
        // Insert replaces an entry whose window has been destroyed, so the next request finds the
        // new one. The banner is attached once per window, since this branch runs only when one is
        // made.
        m_windows.insert(id, window);
    }
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

QWidget* SingleWindows::existing(const QString& id) const {
    // An identifier not in the map gives a default, null pointer, the same result as a destroyed
    // window.
    return m_windows.value(id).data();
}

} // namespace tarvik

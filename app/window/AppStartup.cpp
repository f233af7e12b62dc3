#include "window/AppStartup.h"

#include "account/TarvikAccount.h"
#include "addons/Extensions.h"
#include "canvas/OffscreenRender.h"
#include "catalog/BlockCatalog.h"
#include "extensions/ExtensionLibrary.h"
#include "macros/BuiltinMacros.h"
#include "project/ProjectLoadHooks.h"
#include "settings/SettingsStore.h"
#include "shell/Appearance.h"
#include "shell/Application.h"
#include "shell/DocumentController.h"
#include "shell/ExtensionStore.h"
#include "shell/LaunchMode.h"
#include "shell/WindowFactory.h"
#include "window/ProjectWindow.h"
#include "window/SingleWindows.h"

#include <mutex>
#include <ostream>
#include <utility>

namespace tarvik {

void installCoreHooks() {
    static std::once_flag installed;
    std::call_once(installed, [] {
        BuiltinMacros::installHooks();
        // Extension blocks resolve through the library; their pins follow the installed
        // version before the catalog normalises the blocks it knows.
        ExtensionLibrary& extensions = ExtensionLibrary::shared();
        BlockCatalog::setSharedExtensionSource(&extensions);
        BuiltinMacros::setExtensionTemplates(&extensions);
        ProjectLoadHooks::addPostRead(
            [](QvnProject& project) { ExtensionLibrary::shared().refreshPins(project); });
        BlockCatalog::installLoadHook();
    });
}

void installWindowFactory() {
    WindowFactory factory;
    factory.projectWindow = [](QvnDocument* document, Application& application) {
        return new ProjectWindow(document, application);
    };
    factory.singleWindows = [](Application& application) {
        return new SingleWindows(&application);
    };
    WindowFactory::install(std::move(factory));
}

void installExtensionStore(Application& application) {
    Extensions& store = Extensions::shared();
    DocumentController& documents = application.documents();
    store.setWindowActions(
        {.showDocument = [&documents](QvnDocument* document) {
             return documents.show(document) != nullptr;
         },
         .openFile = [&documents](const QString& path) { return documents.openFile(path); },
         .openAccountWindow =
             [&application] { application.singleWindows().show(SingleWindows::tarvikID); }});
    ExtensionStore::install(&store);
    TarvikAccount::shared().hooks().accountDidChange = [] {
        Extensions::shared().accountDidChange();
    };
}

int runHeadless(const LaunchMode& mode, const SettingsStore& settings, std::ostream& out,
                std::ostream& err) {
    if (mode.kind == LaunchMode::Kind::printAppearance) {
        out << "vzhled: " << Appearance::rawValue(Appearance::stored(settings)).toStdString()
            << ", tmavý: " << (Appearance::effectiveIsDark() ? "true" : "false") << std::endl;
        return 0;
    }
    if (mode.kind == LaunchMode::Kind::renderPage) {
        return OffscreenRender::renderPage(mode.arguments.at(0), mode.arguments.at(1), mode.ticks,
                                           err);
    }
    err << "Tarvik: " << mode.flag << " v tomto sestavení zatím není." << std::endl;
    return mode.kind == LaunchMode::Kind::testLogoDrive ? 1 : 0;
}

} // namespace tarvik

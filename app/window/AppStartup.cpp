#include "window/AppStartup.h"

#include "canvas/OffscreenRender.h"
#include "catalog/BlockCatalog.h"
#include "macros/BuiltinMacros.h"
#include "settings/SettingsStore.h"
#include "shell/Appearance.h"
#include "shell/Application.h"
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

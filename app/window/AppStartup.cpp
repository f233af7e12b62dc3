/*
 * Connects the program's parts at launch and runs the modes that need no windows. The install
 * functions hand callbacks and pointers to shared objects, which use them later, for instance when
 * a project is read or the account changes. runHeadless works straight through instead: it settles
 * two modes early, then builds one harness context, and the mode's kind picks the run that gives
 * the exit status.
 */
#include "window/AppStartup.h"

#include "account/TarvikAccount.h"
#include "addons/Addons.h"
#include "addons/Extensions.h"
#include "catalog/BlockCatalog.h"
#include "extensions/ExtensionLibrary.h"
#include "macros/BuiltinMacros.h"
#include "project/ProjectLoadHooks.h"
#include "selftest/BreadboardScenarios.h"
#include "selftest/LogoSelfChecks.h"
#include "selftest/RenderHarness.h"
#include "settings/SettingsStore.h"
#include "shell/Appearance.h"
#include "shell/Application.h"
#include "shell/DocumentController.h"
#include "shell/EditorState.h"
#include "shell/ExtensionStore.h"
#include "shell/LaunchMode.h"
#include "shell/WindowFactory.h"
#include "window/ProjectWindow.h"
#include "window/SingleWindows.h"
#include "window/WindowControllers.h"

#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <utility>
#include <vector>

namespace tarvik {

void installCoreHooks() {
    static std::once_flag installed;
    // A second thread calling at the same time waits until the hooks are in place; if a step
    // throws, the next call runs them all again.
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
        // The window takes the document over; no parent is passed, so this call ties its lifetime
        // to no other widget.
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
    // The callbacks keep references to the application and its document controller, so both must
    // outlive every call the shared store makes through them.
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

void installAddons() {
    TarvikAccount::shared().hooks().updateAddons = [](const TarvikAccount::Snapshot& snapshot) {
        // The add-on manager is looked up when the account reports, not at installation.
        Addons::shared().update(snapshot);
    };
}

int runHeadless(const LaunchMode& mode, SettingsStore& settings, std::ostream& out,
                std::ostream& err) {
    using Kind = LaunchMode::Kind;
    if (mode.kind == Kind::printAppearance) {
        out << "vzhled: " << Appearance::rawValue(Appearance::stored(settings)).toStdString()
            << ", tmavý: " << (Appearance::effectiveIsDark() ? "true" : "false") << std::endl;
        return 0;
    }
    if (mode.kind == Kind::missingOperands) {
        err << LaunchMode::usage(mode.flag) << std::endl;
        return 2;
    }
    // Each call of this maker gives a new EditorState with its window controllers attached, owned
    // by the caller.
    const HarnessContext context{out, err, settings, [] {
                                     auto state = std::make_unique<EditorState>();
                                     WindowControllers::attach(*state);
                                     return state;
                                 }};
    // The at() calls below throw std::out_of_range when an operand is absent, so a mode must
    // arrive with as many operands as its kind reads.
    const std::vector<std::string>& operands = mode.arguments;
    switch (mode.kind) {
    // A normal launch has no work here and counts as success; printAppearance has already returned
    // above.
    case Kind::normal:
    case Kind::printAppearance:
        return 0;
    case Kind::missingOperands:
        return 2;
    case Kind::renderPage:
        return RenderHarness(context).renderPage(operands.at(0), operands.at(1), mode.ticks);
    case Kind::testLogoDrive:
        // The drive check gives a bool, so true becomes status 0; the monitor check's result is
        // passed on unchanged.
        return LogoSelfChecks(context).runDriveCheck() ? 0 : 1;
    case Kind::renderLogo:
        return LogoSelfChecks(context).runMonitorCheck(QString::fromLocal8Bit(operands.at(0)));
    case Kind::renderBoard:
        return RenderHarness(context).renderBoard(operands.at(0), operands.at(1));
    case Kind::renderBreadboard: {
        std::optional<std::string> resistor;
        // A variable set to nothing still passes an empty string; only an unset one passes no
        // resistor.
        if (qEnvironmentVariableIsSet("TARVIK_RC_RESISTOR")) {
            resistor = qgetenv("TARVIK_RC_RESISTOR").toStdString();
        }
        return BreadboardScenarios(context).runRCResistorTest(operands.at(0), operands.at(1),
                                                              resistor);
    }
    case Kind::testBreadboardDevices:
        return BreadboardScenarios(context).testBreadboardDevices(operands.at(0), operands.at(1));
    case Kind::renderBreadboardPlus:
        return BreadboardScenarios(context).renderBreadboardPlus(operands.at(0), operands.at(1));
    case Kind::renderAIPanel:
        // The second operand is optional: with one operand the harness gets nullopt in its place.
        return RenderHarness(context).renderAIPanel(
            operands.at(0),
            operands.size() > 1 ? std::optional<std::string>(operands[1]) : std::nullopt);
    case Kind::renderScope:
        return RenderHarness(context).renderScope(operands.at(0), operands.at(1));
    }
    // Reached only when the kind matches no case, which counts as failure.
    return 1;
}

} // namespace tarvik

/*
 * Checks the order in which a launch does its work and what it holds back until the event loop
 * runs. The first tests replace each step with one that notes its name, so the order can be read
 * from a list; the last runs the opening steps on a real Application and compares the windows.
 * Extensions, login project and files are handled inside runLaunch(), while the services wait for
 * the loop and depend on the context object staying alive.
 */
#include "window/LaunchSequence.h"

#include "app/ShellTestSupport.h"

#include "settings/SettingsStore.h"
#include "shell/Application.h"
#include "shell/DocumentController.h"
#include "shell/DocumentWindow.h"
#include "shell/QvnDocument.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QObject>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tarvik {
namespace {

using Names = std::vector<std::string>;

/// The launch's steps, each noting its name instead of doing its work; the services keep the
/// names of the real ones.
LaunchSteps notingSteps(Names& done) {
    // Each step owns its copy of the name but refers to the caller's list, so the list has to
    // outlive every step that may still run.
    const auto note = [&done](std::string name) {
        return [&done, name = std::move(name)] { done.push_back(name); };
    };
    LaunchSteps steps{.loadExtensions = note("extensions loaded"),
                      .openFiles = note("files opened"),
                      .openLoginProject = note("login project opened"),
                      .services = {}};
    // Names and order come from the real service list and only the actions are replaced, so the
    // order the test spells out is checked against the real one.
    for (const LaunchService& service : applicationServices()) {
        steps.services.push_back({service.name, note(service.name)});
    }
    return steps;
}

TEST(LaunchSequenceTest, TheServicesStartInTheirOrderOnceTheLoopRunsAndOnlyWhenTheModeWantsThem) {
    const Names services{"legacyKey", "lifeline", "account", "cloud", "extensions"};
    for (const bool startsServices : {true, false}) {
        Names done;
        // Declared after the list and so destroyed before it; a start still pending goes with the
        // context and can't write to a list that is gone.
        QObject context;
        runLaunch(notingSteps(done), startsServices, context);
        EXPECT_EQ(done, (Names{"extensions loaded", "login project opened", "files opened"}))
            << "the files open with the extension blocks, and the login project before the "
               "account starts; nothing else before the loop runs";
        Names expected = done;
        if (startsServices) {
            expected.insert(expected.end(), services.begin(), services.end());
            // Three steps are noted already, and five services bring the expected size to eight.
            ASSERT_TRUE(QTest::qWaitFor([&] { return done.size() == expected.size(); }, 60'000));
        }
        // One more pass gives a service that shouldn't start, or starts twice, the chance to show
        // up.
        QCoreApplication::processEvents();
        EXPECT_EQ(done, expected) << startsServices;
    }
}

TEST(LaunchSequenceTest, ServicesOfAProgramThatEndsBeforeTheLoopRunsNeverStart) {
    Names done;
    auto context = std::make_unique<QObject>();
    runLaunch(notingSteps(done), true, *context);
    // Destroying the context before any event is processed stands for a program that ends early;
    // the pending starts have to go with it.
    context.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(done, (Names{"extensions loaded", "login project opened", "files opened"}));
}

TEST(LaunchSequenceTest, ALaunchThatOpensAProjectOpensNoUntitledOneBesideIt) {
    const QString login = QFileInfo(test::dataFile("shell/markup.qvn")).absoluteFilePath();
    const QString file = QFileInfo(test::dataFile("canvas/render-page.qvn")).absoluteFilePath();
    struct Case {
        const char* what;
        QStringList files;
        bool atLogin;
        QStringList shown;
    };
    const Case cases[] = {
        {"at login", {}, true, {login}},
        {"at login with a file", {file}, true, {login, file}},
        {"with a file", {file}, false, {file}},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        SettingsStore settings(dir.filePath("settings.json").toStdString());
        Application shell(settings);
        QObject context;
        runLaunch({.loadExtensions = [] {},
                   .openFiles = [&] { shell.openFiles(c.files); },
                   .openLoginProject =
                       [&] {
                           if (c.atLogin) {
                               shell.openFiles({login});
                           }
                       },
                   .services = {}},
                  false, context);
        QStringList shown;
        for (DocumentWindow* window : shell.documents().windows()) {
            // A window without a file is listed as "Bez názvu", so an extra untitled project makes
            // the lists differ.
            shown.append(window->document().filePath().value_or(QStringLiteral("Bez názvu")));
        }
        // Both lists are sorted because only the set of open projects matters here, not the order
        // of the windows.
        shown.sort();
        QStringList expected = c.shown;
        expected.sort();
        EXPECT_EQ(shown, expected) << c.what;
    }
}

} // namespace
} // namespace tarvik

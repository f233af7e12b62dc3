#include "window/LaunchSequence.h"

#include <QCoreApplication>
#include <QObject>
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
    const auto note = [&done](std::string name) {
        return [&done, name = std::move(name)] { done.push_back(name); };
    };
    LaunchSteps steps{.loadExtensions = note("extensions loaded"),
                      .openFiles = note("files opened"),
                      .openLoginProject = note("login project opened"),
                      .services = {}};
    for (const LaunchService& service : applicationServices()) {
        steps.services.push_back({service.name, note(service.name)});
    }
    return steps;
}

TEST(LaunchSequenceTest, TheServicesStartInTheirOrderOnceTheLoopRunsAndOnlyWhenTheModeWantsThem) {
    const Names services{"legacyKey", "lifeline", "account", "cloud", "extensions"};
    for (const bool startsServices : {true, false}) {
        Names done;
        QObject context;
        runLaunch(notingSteps(done), startsServices, context);
        EXPECT_EQ(done, (Names{"extensions loaded", "files opened", "login project opened"}))
            << "the files open with the extension blocks, and the login project before the "
               "account starts; nothing else before the loop runs";
        Names expected = done;
        if (startsServices) {
            expected.insert(expected.end(), services.begin(), services.end());
            ASSERT_TRUE(QTest::qWaitFor([&] { return done.size() == expected.size(); }, 60'000));
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(done, expected) << startsServices;
    }
}

TEST(LaunchSequenceTest, ServicesOfAProgramThatEndsBeforeTheLoopRunsNeverStart) {
    Names done;
    auto context = std::make_unique<QObject>();
    runLaunch(notingSteps(done), true, *context);
    context.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(done, (Names{"extensions loaded", "files opened", "login project opened"}));
}

} // namespace
} // namespace tarvik

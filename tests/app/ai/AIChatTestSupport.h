#pragma once

#include "ai/AIController.h"
#include "ai/TarvikAI.h"
#include "app/account/AccountFakes.h"
#include "project/QvnProject.h"
#include "settings/SettingsStore.h"
#include "support/AIProxyStandIn.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <string>

namespace tarvik::test {

/// A signed-in account on the test service, the AI proxy stand-in named in a settings store of
/// the test's own, a project of the school board and a chat controller over them.
struct AIChatFixture : ::testing::Test, AccountFixture {
    AIProxyStandIn proxy;
    QTemporaryDir folder;
    SettingsStore settings{(folder.path() + QStringLiteral("/settings.json")).toStdString()};
    QvnProject project{QvnProject::newProjectRoot(std::nullopt)};
    std::unique_ptr<AIController> controller;

    AIChatFixture() {
        settings.set(TarvikAI::baseURLSetting, proxy.baseURL());
        project.root()->setAttribute(std::string("Braxo-P"), "PROFILE");
        EXPECT_FALSE(signIn(*account, QStringLiteral("zak@skola.cz"), QStringLiteral("heslo")));
        controller = remade();
    }

    /// A new controller over the same settings and account: what a new window sees.
    std::unique_ptr<AIController> remade() {
        return std::make_unique<AIController>(settings,
                                              [this]() -> TarvikAccount& { return *account; });
    }
    /// Waits until the request that runs has been answered.
    bool waitIdle() const {
        return QTest::qWaitFor([&] { return !controller->busy(); }, 60'000);
    }
};

} // namespace tarvik::test

/*
 * Checks how a project is chosen to open at login, how that choice is stored, and when a launch
 * acts on it. The choice lives in two places, a stored setting and an entry in the autostart
 * folder, and it counts only while both are present. A launch then decides from its facts, the
 * login flag and the system's uptime, and leaves the opened path as the pending login project. All
 * of this outlives a single test, so the fixture clears it on both sides.
 */
#include "visualisation/OrvaneScadaRunner.h"

#include "AppData.h"
#include "Error.h"
#include "settings/SettingsStore.h"
#include "shell/LoginItem.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>

namespace tarvik {
namespace {

using namespace std::chrono_literals;
using Facts = OrvaneScadaRunner::LaunchFacts;

/// Two saved projects, and the program's login entry and stored login project (in this run's
/// own configuration folder) cleared before and after.
class OrvaneScadaLoginTest : public ::testing::Test {
protected:
    OrvaneScadaLoginTest() { clear(); }
    ~OrvaneScadaLoginTest() override { clear(); }

    static void clear() {
        (void)SettingsStore::shared().remove("OrvaneScadaLoginProject");
        // Also removes a plain file of that name, which the test of a refused registration puts
        // there, and does nothing if the path does not exist.
        std::filesystem::remove_all(configHome() / "autostart");
        OrvaneScadaRunner::pendingLoginProject().reset();
    }
    QString project(const char* name) {
        const QString path = folder.filePath(QString::fromLatin1(name));
        // The file has to exist on disk, because a launch does not open a project whose file is
        // gone. The temporary stream closes at the end of the statement, so the content is written
        // before the path is returned.
        std::ofstream(path.toStdString()) << "{}";
        return path;
    }

    QTemporaryDir folder;
    // Refers to the same entry the runner registers, which lets the tests inspect, damage and
    // restore it directly.
    const LoginItem item = LoginItem::forApplication();
};

TEST_F(OrvaneScadaLoginTest, TheLastProjectTurnedOnIsTheOnlyOneAndTurningItOffRemovesAll) {
    const QString a = project("a.jzt");
    const QString b = project("b.jzt");
    EXPECT_FALSE(OrvaneScadaRunner::isLoginProject(a));

    OrvaneScadaRunner::setLoginProject(true, a);
    EXPECT_TRUE(item.enabled());
    EXPECT_TRUE(OrvaneScadaRunner::isLoginProject(a));
    // The folder x is never created, so the path must be simplified as text: "/./x/../a.jzt"
    // becomes "/a.jzt".
    EXPECT_TRUE(OrvaneScadaRunner::isLoginProject(folder.path() + QStringLiteral("/./x/../a.jzt")))
        << "compared after standardisation";
    // Only one project is stored, so turning on b replaces a without a being turned off first.
    OrvaneScadaRunner::setLoginProject(true, b);
    EXPECT_FALSE(OrvaneScadaRunner::isLoginProject(a));
    EXPECT_TRUE(OrvaneScadaRunner::isLoginProject(b));
    EXPECT_EQ(OrvaneScadaRunner::loginProjectURL(), b);
    EXPECT_FALSE(OrvaneScadaRunner::isLoginProject(std::nullopt));

    // The entry removed behind the program's back turns every switch off.
    std::filesystem::remove(item.file());
    EXPECT_FALSE(OrvaneScadaRunner::isLoginProject(b));
    // The setting still names b here; turning it on again writes the missing entry anew.
    OrvaneScadaRunner::setLoginProject(true, b);
    EXPECT_TRUE(OrvaneScadaRunner::isLoginProject(b));

    OrvaneScadaRunner::setLoginProject(false, b);
    EXPECT_EQ(OrvaneScadaRunner::loginProjectURL(), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(item.file()));
    EXPECT_FALSE(OrvaneScadaRunner::isLoginProject(b));
}

TEST_F(OrvaneScadaLoginTest, ARefusedRegistrationIsReportedAndKeepsTheStoredProject) {
    const QString a = project("a.jzt");
    OrvaneScadaRunner::setLoginProject(true, a);
    // A plain file in place of the folder makes every write below it fail, whatever rights the
    // user running the test has.
    std::filesystem::remove_all(configHome() / "autostart");
    std::ofstream(configHome() / "autostart") << "not a folder";
    try {
        OrvaneScadaRunner::setLoginProject(true, project("b.jzt"));
        ADD_FAILURE() << "a registration that cannot be written throws";
    } catch (const Error& error) {
        EXPECT_TRUE(
            std::string(error.what()).starts_with("Spuštění při přihlášení se nepodařilo zapsat: "))
            << error.what();
    }
    // The failed change to b must leave a stored, so a refused registration does not lose the
    // earlier choice.
    EXPECT_EQ(OrvaneScadaRunner::loginProjectURL(), a);
    std::filesystem::remove(configHome() / "autostart");
}

TEST_F(OrvaneScadaLoginTest, ALaunchOpensTheLoginProjectOnlyAtLoginOrSoonAfterTheSystemStart) {
    const QString a = project("a.jzt");
    OrvaneScadaRunner::setLoginProject(true, a);
    struct Case {
        const char* what;
        Facts launch;
        bool opens;
    };
    // The limit is 600 seconds and is itself excluded: 599 opens, 600 does not. A login launch
    // ignores the uptime, here ten hours, and an unknown uptime counts as too late.
    const Case cases[] = {
        {"by the user ten minutes after the start", {false, 600s}, false},
        {"by the user just before the limit", {false, 599s}, true},
        {"as the login item, at any uptime", {true, 36'000s}, true},
        {"by the user, uptime unknown", {false, std::nullopt}, false},
    };
    for (const Case& c : cases) {
        std::optional<QString> opened;
        // Without the reset, a path left by the previous case would make the comparison below fail
        // for a case that opens nothing.
        OrvaneScadaRunner::pendingLoginProject().reset();
        OrvaneScadaRunner::openLoginProjectAtLaunch([&](const QString& path) { opened = path; },
                                                    c.launch);
        EXPECT_EQ(opened.has_value(), c.opens) << c.what;
        // Both are optionals, so this covers the two outcomes: the same path when the project
        // opened, and nothing in either when it did not.
        EXPECT_EQ(OrvaneScadaRunner::pendingLoginProject(), opened) << c.what;
    }

    // The launch facts meet both conditions, the login flag and one second of uptime, so a false
    // result can only come from the entry or the project file.
    const auto opensAtLogin = [] {
        bool opened = false;
        OrvaneScadaRunner::openLoginProjectAtLaunch([&](const QString&) { opened = true; },
                                                    {true, 1s});
        return opened;
    };
    // The login item hidden by the user, or the project's file gone: nothing opens.
    std::ofstream(item.file(), std::ios::app) << "Hidden=true\n";
    EXPECT_FALSE(opensAtLogin());
    // Registering writes the entry afresh, without the Hidden line. The check that the project
    // opens again isolates the next step, where only the missing file can be the reason.
    ASSERT_FALSE(item.registerItem());
    ASSERT_TRUE(opensAtLogin());
    QFile::remove(a);
    EXPECT_FALSE(opensAtLogin());
}

TEST_F(OrvaneScadaLoginTest, TheLaunchFlagOfTheLoginItemMarksALoginLaunch) {
    SettingsStore& settings = SettingsStore::shared();
    // The flag counts only with the exact value "YES"; "yes" is treated as an ordinary launch. The
    // first pair spells out its type so that the compiler can deduce that of the whole list.
    for (const auto& [arguments, login] :
         {std::pair<std::vector<std::string>, bool>{{"tarvik"}, false},
          {{"tarvik", "-TarvikLoginLaunch", "YES"}, true},
          {{"tarvik", "-TarvikLoginLaunch", "yes"}, false}}) {
        settings.setLaunchArguments(LaunchArguments::parse(arguments));
        EXPECT_EQ(Facts::current().loginItem, login) << arguments.size();
    }
    // The settings store is shared by the whole process, so the arguments are emptied again to
    // keep later tests from looking like login launches.
    settings.setLaunchArguments({});
    EXPECT_TRUE(Facts::current().uptime.has_value()) << "the system tells its uptime";
}

} // namespace
} // namespace tarvik

/*
 * Checks the autostart entry that makes the program start at login. The first test writes an entry
 * for a path full of special characters, has a validator check it, and launches it to see which
 * arguments arrive. The second goes through entry texts to see which count as enabled and which
 * may be removed. Calls that change something return a value that is true on failure, so a false
 * result is the good case. The first test needs desktop-file-validate and gio on the machine.
 */
#include "shell/LoginItem.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>

namespace tarvik {
namespace {

// The stream is a temporary and closes at the end of the statement, so the file is complete before
// anything reads or runs it. Existing content is replaced; a missing folder is not created.
void writeText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A file that cannot be opened gives an empty string, which lets a caller poll for a file that
// does not exist yet. The extra parentheses keep the line from being parsed as a function
// declaration.
std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(LoginItemTest, TheWrittenEntryIsValidAndStartsTheProgramAtItsAwkwardPathWithTheLoginFlag) {
    QTemporaryDir root;
    // Blanks, quotes, a dollar and a backslash: each needs its own escape in an Exec line.
    const QString folder = root.filePath(QStringLiteral("a dir \"q\" $x\\z"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString program = QDir(folder).filePath(QStringLiteral("tarvik"));
    const QString output = root.filePath(QStringLiteral("arguments"));
    writeText(program.toStdString(),
              "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > '" + output.toStdString() + "'\n");
    // A newly written file is not executable, and the launcher could not start it.
    QFile(program).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // Neither folder exists yet, so registerItem has to create both.
    const std::filesystem::path autostart =
        root.filePath(QStringLiteral("config/autostart")).toStdString();
    const LoginItem item(autostart, program.toStdString());
    EXPECT_FALSE(item.enabled());
    ASSERT_FALSE(item.registerItem());
    EXPECT_EQ(item.file(), autostart / "tarvik-scada.desktop");
    EXPECT_TRUE(item.enabled());

    const QString entry = QString::fromStdString(item.file().string());
    const QString validator =
        QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    ASSERT_FALSE(validator.isEmpty()) << "desktop-file-utils is a test dependency";
    QProcess validate;
    validate.start(validator, {entry});
    ASSERT_TRUE(validate.waitForFinished(60'000));
    EXPECT_EQ(validate.exitCode(), 0) << validate.readAllStandardOutput().toStdString();

    // A desktop's own launcher reads the line back into the very same arguments.
    const QString launcher = QStandardPaths::findExecutable(QStringLiteral("gio"));
    ASSERT_FALSE(launcher.isEmpty()) << "libglib2.0-bin is a test dependency";
    EXPECT_EQ(QProcess::execute(launcher, {QStringLiteral("launch"), entry}), 0);
    // The launcher may return before the script has written anything, so the test waits for the
    // last line and not just for the file to appear.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return readText(output.toStdString()).ends_with("YES\n"); }, 60'000));
    // The first line is the path as the script saw it, so it matches only if each escape was
    // undone exactly once.
    EXPECT_EQ(readText(output.toStdString()),
              program.toStdString() + "\n-TarvikLoginLaunch\nYES\n");

    // A percent sign would otherwise read as a field code.
    EXPECT_NE(LoginItem::entryText("/opt/100%/tarvik")
                  .find("\nExec=/opt/100%%/tarvik -TarvikLoginLaunch YES\n"),
              std::string::npos);
}

TEST(LoginItemTest, OnlyOurOwnVisibleEntryCountsAndUnregisteringRemovesOnlyOurs) {
    QTemporaryDir root;
    const std::filesystem::path autostart = root.path().toStdString();
    const LoginItem item(autostart, "/usr/bin/tarvik");
    const std::string ours = LoginItem::entryText("/usr/bin/tarvik");
    const std::string foreign =
        "[Desktop Entry]\nType=Application\nName=Jiný\nExec=/usr/bin/jiny %U\n";
    // The two flags are separate: an entry of ours that the user has hidden is not enabled, yet
    // unregistering still removes it.
    struct Case {
        const char* what;
        std::string text;
        bool enabled;
        bool keptByUnregister;
    };
    // Text added after ours still belongs to its main group, so a Hidden line there takes effect.
    // Blanks around the equals sign are allowed. In the fourth case our command stands only under
    // an action, which makes the entry someone else's.
    const Case cases[] = {
        {"ours", ours, true, false},
        {"ours, hidden by the user", ours + "Hidden=true\n", false, false},
        {"ours, hidden key set false", ours + "Hidden = false\n", true, false},
        {"a flag outside the main group",
         "[Desktop Entry]\nExec=/usr/bin/jiny\n[Desktop Action x]\n"
         "Exec=/usr/bin/tarvik -TarvikLoginLaunch YES\n",
         false, true},
        {"someone else's entry under our name", foreign, false, true},
    };
    for (const Case& c : cases) {
        writeText(item.file(), c.text);
        EXPECT_EQ(item.enabled(), c.enabled) << c.what;
        // Leaving a foreign entry alone is no failure either, so the result is false in each case.
        EXPECT_FALSE(item.unregisterItem()) << c.what;
        EXPECT_EQ(std::filesystem::exists(item.file()), c.keptByUnregister) << c.what;
        if (c.keptByUnregister) {
            EXPECT_EQ(readText(item.file()), c.text) << c.what;
        }
    }
    // The last case leaves the foreign file in place; it is removed by hand to get to the state
    // without a file.
    std::filesystem::remove(item.file());
    EXPECT_FALSE(item.enabled());
    EXPECT_FALSE(item.unregisterItem()) << "nothing to remove is no failure";

    // A folder that cannot be made is reported and leaves nothing behind.
    writeText(autostart / "plain", "not a folder");
    const LoginItem blocked(autostart / "plain" / "autostart", "/usr/bin/tarvik");
    EXPECT_TRUE(blocked.registerItem());
    EXPECT_FALSE(blocked.enabled());
}

} // namespace
} // namespace tarvik

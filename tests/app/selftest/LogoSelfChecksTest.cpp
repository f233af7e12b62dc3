/*
 * Runs the LOGO! monitor check against the shared controller after giving it a host, port and
 * watch list of its own, then checks the pictures and that all three values are back. The
 * controller and its settings are shared by the whole process, so changes are kept in memory
 * first.
 */
#include "selftest/LogoSelfChecks.h"

#include "connection/LogoMonitorController.h"
#include "settings/SettingsStore.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImageReader>
#include <QTemporaryDir>

#include <sstream>

namespace tarvik {
namespace {

TEST(LogoSelfChecksTest, TheMonitorCheckPutsTheWindowsAddressAndWatchListBack) {
    // The shared controller stores into the shared settings; none of it may reach a file.
    SettingsStore& settings = SettingsStore::shared();
    settings.keepChangesInMemory();
    LogoMonitorController& controller = LogoMonitorController::shared();
    // The leading space shows that the host comes back exactly as typed, not trimmed.
    controller.setHost(QStringLiteral(" 10.0.0.7"));
    controller.setPort(1102);
    const std::vector<LogoWatchItem> watch{
        LogoWatchItem::make("Moje", 100, 3, LogoWatchItem::Format::Bit)};
    controller.setWatch(watch);

    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath("logo.png");
    std::ostringstream out;
    std::ostringstream err;
    LogoSelfChecks checks(HarnessContext{out, err, settings, {}});
    EXPECT_EQ(checks.runMonitorCheck(path), 0) << err.str();
    EXPECT_EQ(out.str(), "");

    EXPECT_EQ(QImageReader(path).size(), QSize(980, 900));
    EXPECT_TRUE(QImageReader(path + ".canvas.png").canRead());
    EXPECT_EQ(QImageReader(path + ".board.png").size(), QSize(4400, 840));
    EXPECT_FALSE(controller.running());
    EXPECT_EQ(controller.host(), QStringLiteral(" 10.0.0.7"));
    EXPECT_EQ(controller.port(), 1102);
    EXPECT_EQ(controller.watch(), watch);
    // The stored copies are checked apart from the controller's live values, because restoring one
    // does not prove the other.
    EXPECT_EQ(LogoMonitorController::storedHost(settings), " 10.0.0.7");
    EXPECT_EQ(controller.loadWatch(), watch);
}

} // namespace
} // namespace tarvik

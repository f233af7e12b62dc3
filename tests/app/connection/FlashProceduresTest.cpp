#include "connection/FirmwareSheet.h"

#include "ConnectionTestSupport.h"

#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>

namespace tarvik {
namespace {

namespace fs = std::filesystem;
using connection_test::eventually;
using Board = FirmwareSheet::Board;

/// No test touches a device of this computer: the ports are paths that do not exist.
/// A temporary home with stub tools that record their arguments, print scripted output and
/// exit as told, stub firmware images, and port lists the test sets.
class FlashProceduresTest : public ::testing::Test {
protected:
    fs::path root() const { return folder.path().toStdString(); }
    fs::path home() const { return root() / "home"; }

    /// Exits with the first status of `statuses` still unused, one a run.
    fs::path tool(const fs::path& path, const QByteArray& output, std::vector<int> statuses) {
        fs::create_directories(path.parent_path());
        QByteArray script = "#!/bin/sh\nn=$(cat '" + QByteArray::fromStdString(runsFile()) +
                            "' 2>/dev/null | wc -l)\necho run >> '" +
                            QByteArray::fromStdString(runsFile()) +
                            "'\nfor a in \"$@\"; do echo \"$a\" >> '" +
                            QByteArray::fromStdString((root() / "argv").string()) +
                            "'; done\nprintf '" + output + "'\n";
        for (std::size_t i = 0; i < statuses.size(); ++i) {
            script += "[ \"$n\" -eq " + QByteArray::number(static_cast<int>(i)) + " ] && exit " +
                      QByteArray::number(statuses[i]) + "\n";
        }
        script += "exit 0\n";
        QFile file(QString::fromStdString(path.string()));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(script);
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    std::string runsFile() const { return (root() / "runs").string(); }
    QStringList argv() {
        QFile file(QString::fromStdString((root() / "argv").string()));
        if (!file.open(QIODevice::ReadOnly)) {
            return {};
        }
        QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
        lines.removeLast();
        return lines;
    }

    FlashProcedures::Environment environment() {
        FlashProcedures::Environment made;
        made.home = home();
        made.systemFolders = {root() / "bin"};
        made.ports = [this] { return ports; };
        made.image = [this](const std::string& file) -> std::optional<fs::path> {
            if (missingImages) {
                return std::nullopt;
            }
            return root() / "images" / file;
        };
        made.esptoolMajor = [this](const fs::path&) { return systemEsptool; };
        made.lookMs = 5;
        made.touchWaitMs = 5;
        return made;
    }
    std::unique_ptr<FirmwareSheet> sheet(Board board) {
        auto made = std::make_unique<FirmwareSheet>(
            [this](std::function<void()> released) {
                ++releases;
                released();
            },
            environment(), [] { return std::vector<QString>{}; });
        made->setBoard(board);
        return made;
    }
    bool ends(FirmwareSheet& firmware) {
        return eventually([&firmware] { return !firmware.runner().running(); },
                          std::chrono::seconds(10));
    }

    QTemporaryDir folder;
    std::vector<std::string> ports{"/nonexistent/rfcomm0", "/nonexistent/ttyUSB0"};
    std::optional<int> systemEsptool = 5;
    bool missingImages = false;
    int releases = 0;
};

TEST_F(FlashProceduresTest, Esp32PassesItsImagesInTheFormOfItsEsptool) {
    const struct {
        const char* where;
        std::optional<int> systemVersion;
        bool underscore;
    } cases[] = {
        {".arduino15/packages/esp32/tools/esptool_py/4.5.1/esptool", std::nullopt, true},
        {".arduino15/packages/esp32/tools/esptool_py/5.0.0/esptool", std::nullopt, false},
        {"../bin/esptool", 5, false},
        {"../bin/esptool", 4, true},
    };
    for (const auto& c : cases) {
        fs::remove_all(home());
        fs::remove_all(root() / "bin");
        fs::remove(root() / "argv");
        systemEsptool = c.systemVersion;
        tool(home() / c.where, "Writing at 0x00010000... (45 %%)\\n", {0});
        const auto firmware = sheet(Board::esp32);
        EXPECT_EQ(firmware->port(), QStringLiteral("/nonexistent/ttyUSB0")) << "the USB one";
        firmware->flash();
        ASSERT_TRUE(ends(*firmware)) << c.where;
        const QStringList arguments = argv();
        ASSERT_EQ(arguments.size(), 26) << c.where;
        EXPECT_EQ(arguments[3], QStringLiteral("/nonexistent/ttyUSB0"));
        EXPECT_EQ(arguments[10], c.underscore ? "write_flash" : "write-flash") << c.where;
        EXPECT_EQ(arguments[12], c.underscore ? "--flash_mode" : "--flash-mode") << c.where;
        EXPECT_EQ(arguments[24], QStringLiteral("0x10000"));
        EXPECT_TRUE(arguments[25].endsWith(QStringLiteral("images/TarvikPLC.bin")));
        EXPECT_EQ(firmware->runner().finished(), true);
        EXPECT_TRUE(firmware->runner().log().front().endsWith(QStringLiteral("/esptool …")));
        EXPECT_EQ(releases, 1) << "the port is released before the tool";
        releases = 0;
    }
}

TEST_F(FlashProceduresTest, Esp8266HasNoCompressionFlagAndEndsWithItsImage) {
    tool(root() / "bin/esptool", "", {0});
    const auto firmware = sheet(Board::esp8266);
    firmware->flash();
    ASSERT_TRUE(ends(*firmware));
    const QStringList arguments = argv();
    ASSERT_EQ(arguments.size(), 19);
    EXPECT_FALSE(arguments.contains(QStringLiteral("-z")));
    EXPECT_EQ(arguments[17], QStringLiteral("0x0"));
}

TEST_F(FlashProceduresTest, UnoRetriesOnceAtTheOlderBootloadersSpeed) {
    const fs::path avrdudes = home() / ".arduino15/packages/arduino/tools/avrdude/6.3.0";
    tool(avrdudes / "bin/avrdude", "avrdude: stk500_recv(): programmer is not responding\\n",
         {1, 1});
    const auto firmware = sheet(Board::uno);
    firmware->flash();
    ASSERT_TRUE(ends(*firmware));
    const QStringList arguments = argv();
    ASSERT_EQ(arguments.size(), 2 * 13);
    EXPECT_EQ(arguments.mid(0, 2),
              (QStringList{QStringLiteral("-C"),
                           QString::fromStdString((avrdudes / "etc/avrdude.conf").string())}));
    EXPECT_EQ(arguments[9], QStringLiteral("115200"));
    EXPECT_EQ(arguments[13 + 9], QStringLiteral("57600"));
    const QStringList log = firmware->runner().log();
    EXPECT_EQ(log.count(QStringLiteral("Zkouším starší bootloader (57600 Bd)…")), 1);
    EXPECT_EQ(log.indexOf(QStringLiteral("Zkouším starší bootloader (57600 Bd)…")), 2)
        << "under the first attempt's output";
    EXPECT_EQ(firmware->runner().finished(), false);
}

TEST_F(FlashProceduresTest, MissingToolOrImageReplacesTheLog) {
    const auto firmware = sheet(Board::uno);
    firmware->flash();
    EXPECT_EQ(firmware->runner().log(),
              (QStringList{QStringLiteral("Nenašel jsem avrdude."),
                           QStringLiteral("Nainstaluj Arduino IDE s podporou desek Arduino AVR "
                                          "(Boards Manager ▸ Arduino AVR Boards).")}));
    EXPECT_EQ(firmware->runner().finished(), false);
    tool(root() / "bin/avrdude", "", {0});
    missingImages = true;
    const auto again = sheet(Board::uno);
    again->flash();
    EXPECT_EQ(again->runner().log(),
              QStringList{QStringLiteral("V aplikaci chybí TarvikPLC_Uno.hex")});
    EXPECT_EQ(releases, 0);

    const auto esp = sheet(Board::esp32);
    esp->flash();
    EXPECT_EQ(esp->runner().log().front(), QStringLiteral("Nenašel jsem esptool."));
    EXPECT_TRUE(esp->runner().log().back().endsWith(QStringLiteral("sudo apt install esptool.")));
}

TEST_F(FlashProceduresTest, ZariZezFlashesThroughTheNewPortOrItsOldOne) {
    const struct {
        std::vector<std::string> after;
        const char* expected;
    } cases[] = {
        {{"/nonexistent/ttyUSB0", "/nonexistent/ttyACM7", "/nonexistent/cu.usbmodem9"},
         "/nonexistent/cu.usbmodem9"},
        {{"/nonexistent/ttyUSB0"}, "/nonexistent/ttyUSB0"},
        {{}, nullptr},
    };
    tool(root() / "bin/avrdude", "", {0, 0, 0});
    for (const auto& c : cases) {
        fs::remove(root() / "argv");
        ports = {"/nonexistent/ttyUSB0"};
        const auto firmware = sheet(Board::zariZez);
        firmware->flash();
        EXPECT_TRUE(firmware->runner().running());
        ports = c.after;
        ASSERT_TRUE(ends(*firmware));
        if (c.expected) {
            EXPECT_EQ(argv().at(5), QString::fromUtf8(c.expected));
            EXPECT_EQ(firmware->runner().finished(), true);
        } else {
            EXPECT_TRUE(firmware->runner().log().back().startsWith(
                QStringLiteral("Deska se do bootloaderu nepřepnula.")));
            EXPECT_EQ(firmware->runner().finished(), false);
        }
    }
}

TEST_F(FlashProceduresTest, MicrobitCopyWritesTheDiskOrReportsWhyNot) {
    fs::create_directories(root() / "images");
    QFile hex(QString::fromStdString((root() / "images/TarvikPLC_Microbit.hex").string()));
    ASSERT_TRUE(hex.open(QIODevice::WriteOnly));
    hex.write(":00000001FF\n");
    hex.close();
    fs::create_directories(root() / "MICROBIT");
    const auto firmware = sheet(Board::microbit);
    firmware->setMicrobitVolume(QString::fromStdString((root() / "MICROBIT").string()));
    ASSERT_TRUE(firmware->microbitVolumeMounted());
    firmware->flash();
    ASSERT_TRUE(ends(*firmware));
    EXPECT_EQ(firmware->runner().finished(), true);
    EXPECT_TRUE(fs::exists(root() / "MICROBIT/TarvikPLC.hex"));
    EXPECT_EQ(releases, 0);

    firmware->setMicrobitVolume(QString::fromStdString((root() / "gone").string()));
    EXPECT_FALSE(firmware->findChildren<QPushButton*>().back()->isEnabled());
    firmware->flash();
    ASSERT_TRUE(ends(*firmware));
    EXPECT_TRUE(firmware->runner().log().back().startsWith(QStringLiteral("Chyba při zápisu: ")));
    EXPECT_DOUBLE_EQ(firmware->runner().progress(), 0.2);
    EXPECT_EQ(firmware->runner().finished(), false);
}

TEST_F(FlashProceduresTest, SheetPicksBoardsByExactNameAndClearsTheRunOnAChange) {
    EXPECT_EQ(FirmwareSheet::board(QStringLiteral("UNO R3")), Board::uno);
    EXPECT_FALSE(FirmwareSheet::board(QStringLiteral("uno r3")));
    ports = {"/nonexistent/rfcomm0"};
    const auto firmware = sheet(Board::uno);
    EXPECT_EQ(firmware->port(), QStringLiteral("/nonexistent/rfcomm0"));
    ports = {"/nonexistent/ttyUSB4", "/nonexistent/rfcomm0"};
    firmware->refresh();
    EXPECT_EQ(firmware->port(), QStringLiteral("/nonexistent/rfcomm0")) << "a chosen port stays";
    firmware->flash(); // no avrdude: a red result
    ASSERT_EQ(firmware->runner().finished(), false);
    firmware->setBoard(Board::esp32);
    EXPECT_FALSE(firmware->runner().finished());
    EXPECT_TRUE(firmware->runner().log().isEmpty());
}

} // namespace
} // namespace tarvik

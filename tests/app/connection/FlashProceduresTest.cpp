/*
 * Runs the flashing procedures behind the firmware sheet from the click to the result without a
 * real board. The sheet picks a port and starts a procedure in its runner; stub tools write down
 * their arguments and exit with scripted statuses, and the tests then compare these arguments, the
 * log, the result and the number of port releases. Ports, images, folders and waits come in
 * through an Environment that reads the fixture's members when asked, so a test can change them
 * during a run. Once a procedure is running, ends() has to drive the event loop before its outcome
 * is read.
 */
#include "connection/FirmwareSheet.h"

#include "ConnectionTestSupport.h"
#include "connection/FlashTools.h"

#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

namespace tarvik {
namespace {

namespace fs = std::filesystem;
using connection_test::eventually;
using Board = FirmwareSheet::Board;

/// A serial line of the test's own whose far end answers every byte with 0x15, the "not in sync"
/// of an AVR boot loader, so that a real avrdude gives up after its attempts without waiting
/// for answers that never come.
class UnsyncedLine {
public:
    // Opens a pseudo-terminal pair: the tool under test opens the near end by its path, and a
    // thread answers on the far end.
    UnsyncedLine() {
        char name[256];
        if (openpty(&m_far, &m_near, name, nullptr, nullptr) != 0) {
            // GoogleTest's ASSERT macros cannot be used in a constructor. The failure is recorded
            // instead, and no thread is started.
            ADD_FAILURE() << "no pseudo-terminal pair";
            return;
        }
        m_path = name;
        m_thread = std::thread([this] {
            while (!m_stop) {
                // The poll gives up after 20 ms so that the loop looks at m_stop again. A plain
                // read would block on a silent line and the destructor's join would hang.
                pollfd waiting{m_far, POLLIN, 0};
                std::uint8_t chunk[256];
                const ssize_t got =
                    ::poll(&waiting, 1, 20) > 0 ? ::read(m_far, chunk, sizeof chunk) : 0;
                // One refusal for each byte received: a request of two bytes gets two. A failed
                // read returns -1, which must not become a vector size, so it counts as nothing
                // received.
                const std::vector<std::uint8_t> refusal(got > 0 ? got : 0, 0x15);
                if (!refusal.empty() && ::write(m_far, refusal.data(), refusal.size()) < 0) {
                    return;
                }
            }
        });
    }
    // The thread has to end before the descriptors are closed, or it could read from a number that
    // the system has already given to another file. It is not joinable if the pair could not be
    // opened.
    ~UnsyncedLine() {
        m_stop = true;
        if (m_thread.joinable()) {
            m_thread.join();
        }
        if (m_far >= 0) {
            ::close(m_far);
            ::close(m_near);
        }
    }
    // A copy would close the same two descriptors a second time.
    UnsyncedLine(const UnsyncedLine&) = delete;
    UnsyncedLine& operator=(const UnsyncedLine&) = delete;

    const std::string& path() const { return m_path; }

private:
    int m_far = -1;
    // Kept open though nothing here reads it: on Linux the far end reports an error once the last
    // near end is closed, as happens when a tool exits between two attempts.
    int m_near = -1;
    std::string m_path;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

/// No test touches a device of this computer: the ports are paths that do not exist or
/// pseudo-terminals of the test's own. A temporary home with stub tools that record their
/// arguments, print scripted output and exit as told, stub firmware images, and port lists the
/// test sets.
class FlashProceduresTest : public ::testing::Test {
protected:
    fs::path root() const { return folder.path().toStdString(); }
    // Stands for the user's home, where Arduino packages are looked for; the system folder is bin
    // beside it.
    fs::path home() const { return root() / "home"; }

    /// Exits with the first status of `statuses` still unused, one a run.
    fs::path tool(const fs::path& path, const QByteArray& output, std::vector<int> statuses) {
        fs::create_directories(path.parent_path());
        // The script counts the earlier runs before it adds its own line, so n is 0 in the first
        // run and picks the first status. The count is shared by all stubs of a test. The output
        // passes through printf, so a percent sign has to be given as %% and a single quote would
        // end the text.
        QByteArray script = "#!/bin/sh\nn=$(cat '" + QByteArray::fromStdString(runsFile()) +
                            "' 2>/dev/null | wc -l)\necho run >> '" +
                            QByteArray::fromStdString(runsFile()) +
                            "'\nfor a in \"$@\"; do echo \"$a\" >> '" +
                            QByteArray::fromStdString((root() / "argv").string()) +
                            "'; done\nprintf '" + output + "'\n";
        // With {1, 1} the first two runs exit with 1; a third finds no status and exits with 0.
        for (std::size_t i = 0; i < statuses.size(); ++i) {
            script += "[ \"$n\" -eq " + QByteArray::number(static_cast<int>(i)) + " ] && exit " +
                      QByteArray::number(statuses[i]) + "\n";
        }
        script += "exit 0\n";
        QFile file(QString::fromStdString(path.string()));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(script);
        // Closed before it is used, because that flushes the text and Linux refuses to execute a
        // file that is open for writing.
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    std::string runsFile() const { return (root() / "runs").string(); }
    // Returns one entry for each argument, with those of successive runs one after another until a
    // test removes the file. An empty list means that no stub ran with arguments.
    QStringList argv() {
        QFile file(QString::fromStdString((root() / "argv").string()));
        if (!file.open(QIODevice::ReadOnly)) {
            return {};
        }
        QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
        // The text ends with a line break, so the split leaves an empty last entry.
        lines.removeLast();
        return lines;
    }

    // The functions capture the fixture and read its members at the time of the call, so the
    // result must not outlive the test.
    FlashProcedures::Environment environment() {
        FlashProcedures::Environment made;
        made.home = home();
        made.systemFolders = {root() / "bin"};
        made.ports = [this] { return ports; };
        made.image = [this](const std::string& file) -> std::optional<fs::path> {
            if (missingImages) {
                return std::nullopt;
            }
            // The path is returned whether or not the file exists. Stub tools do not open it; the
            // micro:bit test creates its own file because that procedure really copies it.
            return root() / "images" / file;
        };
        made.esptoolMajor = [this](const fs::path&) { return systemEsptool; };
        made.lookMs = 5;
        made.touchWaitMs = 5;
        return made;
    }
    std::unique_ptr<FirmwareSheet> sheet(Board board) {
        // Counts the request for the port and reports it free at once, so the procedure goes on
        // without a real connection to close.
        auto made = std::make_unique<FirmwareSheet>(
            [this](std::function<void()> released) {
                ++releases;
                released();
            },
            environment(), [] { return std::vector<QString>{}; });
        made->setBoard(board);
        return made;
    }
    // Tells only that the run is over. How it ended is in finished(): true, false, or empty when
    // there is no result.
    bool ends(FirmwareSheet& firmware, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        return eventually([&firmware] { return !firmware.runner().running(); }, limit);
    }

    QTemporaryDir folder;
    // The Bluetooth port comes first, so a sheet that took the first port would be noticed.
    std::vector<std::string> ports{"/nonexistent/rfcomm0", "/nonexistent/ttyUSB0"};
    std::optional<int> systemEsptool = 5;
    bool missingImages = false;
    int releases = 0;
};

// Esptool 4 spells its commands with underscores, esptool 5 with hyphens. In an Arduino package
// the version comes from the folder name, with nothing supplied by esptoolMajor; for the system
// tool the same path gives either form, depending on the version that esptoolMajor reports.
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
        // Removes the previous case's tools and arguments. A leftover tool could be found in place
        // of this one, and two runs would leave 52 arguments where 26 are expected.
        fs::remove_all(home());
        fs::remove_all(root() / "bin");
        fs::remove(root() / "argv");
        systemEsptool = c.systemVersion;
        // The path "../bin" leads out of the home into the system folder that the environment
        // names.
        tool(home() / c.where, "Writing at 0x00010000... (45 %%)\\n", {0});
        const auto firmware = sheet(Board::esp32);
        EXPECT_EQ(firmware->port(), QStringLiteral("/nonexistent/ttyUSB0")) << "the USB one";
        firmware->flash();
        ASSERT_TRUE(ends(*firmware)) << c.where;
        const QStringList arguments = argv();
        // The exact count keeps the positions below meaningful: 24 and 25 are the last pair, the
        // offset and the application image.
        ASSERT_EQ(arguments.size(), 26) << c.where;
        EXPECT_EQ(arguments[3], QStringLiteral("/nonexistent/ttyUSB0"));
        EXPECT_EQ(arguments[10], c.underscore ? "write_flash" : "write-flash") << c.where;
        EXPECT_EQ(arguments[12], c.underscore ? "--flash_mode" : "--flash-mode") << c.where;
        EXPECT_EQ(arguments[24], QStringLiteral("0x10000"));
        EXPECT_TRUE(arguments[25].endsWith(QStringLiteral("images/TarvikPLC.bin")));
        EXPECT_EQ(firmware->runner().finished(), true);
        EXPECT_TRUE(firmware->runner().log().front().endsWith(QStringLiteral("/esptool …")));
        EXPECT_EQ(releases, 1) << "the port is released before the tool";
        // The counter belongs to the fixture and not to the sheet, so it would go on counting into
        // the next case.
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
    // Of 19 arguments this is the last but one, so the image follows it and is written from offset
    // zero.
    EXPECT_EQ(arguments[17], QStringLiteral("0x0"));
}

TEST_F(FlashProceduresTest, UnoRetriesOnceAtTheOlderBootloadersSpeed) {
    const fs::path avrdudes = home() / ".arduino15/packages/arduino/tools/avrdude/6.3.0";
    // Both attempts fail, so the second speed is tried too and the run as a whole still ends red.
    tool(avrdudes / "bin/avrdude", "avrdude: stk500_recv(): programmer is not responding\\n",
         {1, 1});
    const auto firmware = sheet(Board::uno);
    firmware->flash();
    ASSERT_TRUE(ends(*firmware));
    const QStringList arguments = argv();
    ASSERT_EQ(arguments.size(), 2 * 13);
    // An avrdude from the Arduino package is given the configuration file from its own version
    // folder, etc beside bin.
    EXPECT_EQ(arguments.mid(0, 2),
              (QStringList{QStringLiteral("-C"),
                           QString::fromStdString((avrdudes / "etc/avrdude.conf").string())}));
    EXPECT_EQ(arguments[9], QStringLiteral("115200"));
    // Each run has 13 arguments with the speed at index 9, so the second run's speed is at 13 + 9
    // = 22.
    EXPECT_EQ(arguments[13 + 9], QStringLiteral("57600"));
    const QStringList log = firmware->runner().log();
    EXPECT_EQ(log.count(QStringLiteral("Zkouším starší bootloader (57600 Bd)…")), 1);
    // Index 0 is the command and 1 the stub's single line of output, which puts the retry message
    // at 2.
    EXPECT_EQ(log.indexOf(QStringLiteral("Zkouším starší bootloader (57600 Bd)…")), 2)
        << "under the first attempt's output";
    EXPECT_EQ(firmware->runner().finished(), false);
}

TEST_F(FlashProceduresTest, FailedEspRunResetsTheBoardWhenItsPortOpens) {
    const QString reset = QStringLiteral("Deska byla restartována zpět do svého programu.");
    const UnsyncedLine line;
    tool(root() / "bin/esptool", "A fatal error occurred\\n", {2});
    // The Uno case needs both of its attempts to fail, hence two statuses; esptool is run once in
    // a case and has one.
    tool(root() / "bin/avrdude", "", {1, 1});
    const struct {
        Board board;
        std::string port;
        bool resets;
    } cases[] = {
        {Board::esp32, line.path(), true},
        {Board::esp8266, "/nonexistent/ttyUSB0", false},
        {Board::uno, line.path(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.port);
        // Starts the count of runs at zero again. Without this the second case's esptool would be
        // run number 1, find no status and succeed.
        fs::remove(runsFile());
        ports = {c.port};
        const auto firmware = sheet(c.board);
        firmware->flash();
        ASSERT_TRUE(ends(*firmware));
        const QStringList log = firmware->runner().log();
        EXPECT_EQ(firmware->runner().finished(), false);
        EXPECT_EQ(log.contains(reset), c.resets) << log.join('\n').toStdString();
        if (c.resets) {
            EXPECT_EQ(log.back(), reset) << "after the tool's own messages";
        }
    }
}

TEST_F(FlashProceduresTest, InstalledToolsEndRedOnALineWithoutABoard) {
    // This test runs the real programs, so it is skipped on a machine that lacks one of them.
    for (const char* installed : {"/usr/bin/avrdude", "/usr/bin/bossac", "/usr/bin/dfu-util"}) {
        if (!fs::exists(installed)) {
            GTEST_SKIP() << installed << " is not installed";
        }
    }
    const auto found = FlashTools::findAvrdude(home(), {"/usr/bin"});
    ASSERT_TRUE(found);
    EXPECT_EQ(found->first, fs::path("/usr/bin/avrdude"));
    EXPECT_TRUE(found->second.empty()) << "a system avrdude knows its own configuration";
    fs::create_directories(root() / "bin");
    // The environment looks for system tools in the test's own bin folder, so the installed
    // avrdude is linked into it.
    fs::create_symlink("/usr/bin/avrdude", root() / "bin/avrdude");
    const fs::path arduinoTools = home() / ".arduino15/packages/arduino/tools";
    // These two are looked for in the Arduino packages, under a folder for the tool and one for
    // its version, so the links copy that layout.
    for (const char* name : {"bossac", "dfu-util"}) {
        fs::create_directories(arduinoTools / name / "1.0.0");
        fs::create_symlink(fs::path("/usr/bin") / name, arduinoTools / name / "1.0.0" / name);
    }
    const UnsyncedLine line;
    for (const Board board : {Board::uno, Board::r4wifi, Board::r4minima}) {
        SCOPED_TRACE(FirmwareSheet::name(board).toStdString());
        ports = {line.path()};
        const auto firmware = sheet(board);
        firmware->flash();
        // avrdude makes ten attempts at each of its two speeds.
        ASSERT_TRUE(ends(*firmware, std::chrono::seconds(60)));
        const QStringList log = firmware->runner().log();
        EXPECT_EQ(firmware->runner().finished(), false) << log.join('\n').toStdString();
        // The command is one line, so a second one proves that something the tool printed has
        // reached the log.
        EXPECT_GE(log.size(), 2) << "the tool's own messages are logged";
        if (board == Board::r4minima) {
            // Its arguments are those of the Arduino package's dfu-util, the only one the
            // procedure looks for; Debian's build refuses their "-Q" with its usage text.
            continue;
        }
        // A usage text would mean that the tool refused its arguments and failed without trying
        // the line, which would be a red result for the wrong reason.
        EXPECT_FALSE(log.join('\n').contains(QStringLiteral("Usage"), Qt::CaseInsensitive))
            << log.join('\n').toStdString();
        if (board == Board::uno) {
            EXPECT_EQ(log.count(QStringLiteral("Zkouším starší bootloader (57600 Bd)…")), 1);
        }
    }
}

TEST_F(FlashProceduresTest, MissingToolOrImageReplacesTheLog) {
    const auto firmware = sheet(Board::uno);
    // A missing tool is reported within flash() itself, so the result can be read without waiting
    // for the event loop.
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
    // Neither failure asks for the port, so an open connection is not given up for a run that
    // cannot start.
    EXPECT_EQ(releases, 0);

    // The images are still missing here, yet the log names esptool: the tool is looked for before
    // its images.
    const auto esp = sheet(Board::esp32);
    esp->flash();
    EXPECT_EQ(esp->runner().log().front(), QStringLiteral("Nenašel jsem esptool."));
    EXPECT_TRUE(esp->runner().log().back().endsWith(QStringLiteral("sudo apt install esptool.")));
}

// The board shows up under a new port once it has switched to its boot loader. Of two new ports
// the usbmodem one is taken over ttyACM7; with no new port the old one is used if it is still
// listed; with no port left the run fails before avrdude.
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
        // The procedure is still waiting for the port when flash() returns. The list changed next
        // is therefore what it sees as the state after the switch, since no events run in between.
        EXPECT_TRUE(firmware->runner().running());
        ports = c.after;
        ASSERT_TRUE(ends(*firmware));
        if (c.expected) {
            // The arguments were removed at the start of this case, so index 5 holds the port of
            // this run and not of the previous one.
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
    // An ordinary folder serves as the board's disk; the procedure needs no more than an existing
    // path to write to.
    firmware->setMicrobitVolume(QString::fromStdString((root() / "MICROBIT").string()));
    ASSERT_TRUE(firmware->microbitVolumeMounted());
    firmware->flash();
    ASSERT_TRUE(ends(*firmware));
    EXPECT_EQ(firmware->runner().finished(), true);
    EXPECT_TRUE(fs::exists(root() / "MICROBIT/TarvikPLC.hex"));
    // The image is copied to a disk and not sent over a serial line, so no port has to be
    // released.
    EXPECT_EQ(releases, 0);

    firmware->setMicrobitVolume(QString::fromStdString((root() / "gone").string()));
    // Relies on the flash button being the last push button in the sheet. It is disabled without a
    // disk, so the next line calls flash() directly to reach the write error.
    EXPECT_FALSE(firmware->findChildren<QPushButton*>().back()->isEnabled());
    firmware->flash();
    ASSERT_TRUE(ends(*firmware));
    EXPECT_TRUE(firmware->runner().log().back().startsWith(QStringLiteral("Chyba při zápisu: ")));
    // A failed write leaves the progress where it stood before the copy and does not let it jump
    // to the end.
    EXPECT_DOUBLE_EQ(firmware->runner().progress(), 0.2);
    EXPECT_EQ(firmware->runner().finished(), false);
}

TEST_F(FlashProceduresTest, SheetPicksBoardsByExactNameAndClearsTheRunOnAChange) {
    EXPECT_EQ(FirmwareSheet::board(QStringLiteral("UNO R3")), Board::uno);
    EXPECT_FALSE(FirmwareSheet::board(QStringLiteral("uno r3")));
    ports = {"/nonexistent/rfcomm0"};
    const auto firmware = sheet(Board::uno);
    // With no USB port in the list the sheet falls back to the Bluetooth one.
    EXPECT_EQ(firmware->port(), QStringLiteral("/nonexistent/rfcomm0"));
    ports = {"/nonexistent/ttyUSB4", "/nonexistent/rfcomm0"};
    // A USB port is now listed first, but the earlier choice is still present and must not be
    // replaced.
    firmware->refresh();
    EXPECT_EQ(firmware->port(), QStringLiteral("/nonexistent/rfcomm0")) << "a chosen port stays";
    firmware->flash(); // no avrdude: a red result
    ASSERT_EQ(firmware->runner().finished(), false);
    firmware->setBoard(Board::esp32);
    // This tests that the optional is empty, not that it holds false: a red result left over from
    // the Uno would fail here.
    EXPECT_FALSE(firmware->runner().finished());
    EXPECT_TRUE(firmware->runner().log().isEmpty());
}

} // namespace
} // namespace tarvik

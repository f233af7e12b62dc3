/*
 * Turns a board choice into a tool run or a file copy. Each flash method first looks up its tool
 * and image, and the lookup helpers themselves report a failure, so their callers just return.
 * Then it writes the first log lines and gives the runner a command line. Boards that need a 1200
 * Bd touch do it once the port is free and continue from timers. Log, running flag and result all
 * live in the runner, which outlasts the single steps.
 */
#include "connection/FlashProcedures.h"

#include "Resources.h"
#include "comm/QbnSerialMaster.h"
#include "comm/SerialPort.h"
#include "connection/ConnectionWorkers.h"
#include "connection/FlashToolRunner.h"
#include "connection/FlashTools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <array>

namespace tarvik {

namespace {

namespace fs = std::filesystem;

QString qs(const fs::path& path) {
    return QString::fromStdString(path.string());
}

QString toolLine(const fs::path& tool) {
    return qs(tool) + QStringLiteral(" …");
}

// The completion callback for runs with nothing to follow: false says that no further run was
// started, whatever the outcome. Compare flashUno, which returns true after starting its second
// attempt.
bool declines(bool) {
    return false;
}

// Starts the tool and blocks the calling thread for up to five seconds. The channels are merged so
// that the version is found on either one. A tool that does not start, hangs or prints no version
// gives no value.
std::optional<int> askEsptoolVersion(const fs::path& tool) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(qs(tool), {QStringLiteral("version")});
    if (!process.waitForFinished(5000)) {
        process.kill();
        // The process object must not be destroyed while its process still runs, so the kill is
        // given a second to take effect.
        process.waitForFinished(1000);
        return std::nullopt;
    }
    // Takes the number before the first dot between digits: "esptool.py v4.7.0" gives 4.
    static const QRegularExpression version(QStringLiteral("v?(\\d+)\\.\\d+"));
    const QRegularExpressionMatch match = version.match(QString::fromUtf8(process.readAll()));
    return match.hasMatch() ? std::optional(match.captured(1).toInt()) : std::nullopt;
}

} // namespace

// Ports, images and the esptool version are functions rather than values, so each use asks the
// system again, as the search for a new port requires.
FlashProcedures::Environment FlashProcedures::systemEnvironment() {
    Environment environment;
    environment.home = QDir::homePath().toStdString();
    environment.systemFolders = FlashTools::systemFolders(environment.home);
    environment.ports = &QbnSerialMaster::availablePorts;
    environment.image = [](const std::string& file) -> std::optional<fs::path> {
        const fs::path path = resourcePath("firmware/" + file);
        std::error_code error;
        // The overload with an error code does not throw; a path that cannot be examined counts as
        // a missing image.
        return fs::is_regular_file(path, error) ? std::optional(path) : std::nullopt;
    };
    environment.esptoolMajor = &askEsptoolVersion;
    return environment;
}

// Tells whether esptool wants its options with underscores, as in write_flash, or with hyphens. A
// tool in an esptool_py folder carries its version in the path, so esptool_py/4.5.1 answers true
// and esptool_py/5.0.0 false without starting the tool.
bool FlashProcedures::underscoreForm(
    const fs::path& tool, const std::function<std::optional<int>(const fs::path&)>& esptoolMajor) {
    const std::string path = tool.string();
    if (path.find("esptool_py/4.") != std::string::npos ||
        path.find("esptool_py/3.") != std::string::npos) {
        return true;
    }
    if (path.find("esptool_py/") != std::string::npos) {
        return false;
    }
    // A system esptool: version 4 refuses the hyphens that version 5 asks for.
    const std::optional<int> major = esptoolMajor ? esptoolMajor(tool) : std::nullopt;
    // Version 4 gives true and 5 gives false; an unknown version also gives false and thus the
    // hyphens.
    return major && *major < 5;
}

// The positions in this list are part of the contract: esp8266Arguments replaces the chip at index
// 1 and removes "-z" at index 11. An option inserted or moved before those places must be matched
// there.
QStringList FlashProcedures::esp32Arguments(const QString& port, bool underscore,
                                            const std::vector<fs::path>& images) {
    const auto form = [underscore](const char* under, const char* hyphen) {
        return QString::fromUtf8(underscore ? under : hyphen);
    };
    QStringList arguments{QStringLiteral("--chip"),
                          QStringLiteral("esp32"),
                          QStringLiteral("--port"),
                          port,
                          QStringLiteral("--baud"),
                          QStringLiteral("460800"),
                          QStringLiteral("--before"),
                          form("default_reset", "default-reset"),
                          QStringLiteral("--after"),
                          form("hard_reset", "hard-reset"),
                          form("write_flash", "write-flash"),
                          QStringLiteral("-z"),
                          form("--flash_mode", "--flash-mode"),
                          QStringLiteral("keep"),
                          form("--flash_freq", "--flash-freq"),
                          QStringLiteral("keep"),
                          form("--flash_size", "--flash-size"),
                          QStringLiteral("keep")};
    // Paired with the images by index, so the caller's order decides which file lands where: the
    // second image goes to 0x8000. The loop ends with the shorter of the two lists, and an empty
    // one gives the options alone.
    static constexpr std::array addresses{"0x1000", "0x8000", "0xe000", "0x10000"};
    for (std::size_t i = 0; i < images.size() && i < addresses.size(); ++i) {
        arguments << QString::fromUtf8(addresses[i]) << qs(images[i]);
    }
    return arguments;
}

QStringList FlashProcedures::esp8266Arguments(const QString& port, bool underscore,
                                              const fs::path& image) {
    // Called without images to get the common options; the single ESP8266 image is then appended
    // at 0x0.
    QStringList arguments = esp32Arguments(port, underscore, {});
    arguments[1] = QStringLiteral("esp8266");
    arguments.removeAt(11); // no "-z"
    return arguments << QStringLiteral("0x0") << qs(image);
}

// An empty config leaves "-C" out and avrdude looks for its own configuration. "-D" turns off the
// chip erase before writing, and the ending ":i" declares the image to be Intel HEX.
QStringList FlashProcedures::avrdudeArguments(const fs::path& config, const char* part,
                                              const char* programmer, const QString& port, int baud,
                                              const fs::path& image) {
    QStringList arguments;
    if (!config.empty()) {
        arguments << QStringLiteral("-C") << qs(config);
    }
    return arguments << QStringLiteral("-p") << QString::fromUtf8(part) << QStringLiteral("-c")
                     << QString::fromUtf8(programmer) << QStringLiteral("-P") << port
                     << QStringLiteral("-b") << QString::number(baud) << QStringLiteral("-D")
                     << QStringLiteral("-U")
                     << QStringLiteral("flash:w:") + qs(image) + QStringLiteral(":i");
}

// The runner is kept by reference and must outlive this object.
FlashProcedures::FlashProcedures(FlashToolRunner& runner, Environment environment)
    : m_runner(runner), m_environment(std::move(environment)) {}

// Ends an attempt before any tool has started: the lines replace the log and the result becomes
// false. The running flag keeps its value.
void FlashProcedures::fail(QStringList lines) {
    m_runner.replaceLog(std::move(lines));
    m_runner.setState(m_runner.running(), false);
}

// An empty result has already been reported through fail, so the caller has nothing to add.
std::optional<fs::path> FlashProcedures::esptool() {
    std::optional<fs::path> tool =
        FlashTools::findEsptool(m_environment.home, m_environment.systemFolders);
    if (!tool) {
        fail({QStringLiteral("Nenašel jsem esptool."),
              QStringLiteral("Nainstaluj v Arduino IDE podporu desek ESP32 (Boards Manager ▸ "
                             "esp32), nebo v Terminálu: sudo apt install esptool.")});
    }
    return tool;
}

// The pair is the program first and its configuration file second, the latter passed on to
// avrdudeArguments.
std::optional<std::pair<fs::path, fs::path>> FlashProcedures::avrdude() {
    auto tool = FlashTools::findAvrdude(m_environment.home, m_environment.systemFolders);
    if (!tool) {
        fail({QStringLiteral("Nenašel jsem avrdude."),
              QStringLiteral("Nainstaluj Arduino IDE s podporou desek Arduino AVR (Boards "
                             "Manager ▸ Arduino AVR Boards).")});
    }
    return tool;
}

// An environment without an image function counts as having no image. The text for the log comes
// from the caller, who knows which file it wants.
std::optional<fs::path> FlashProcedures::image(const std::string& file, const QString& missing) {
    std::optional<fs::path> found = m_environment.image ? m_environment.image(file) : std::nullopt;
    if (!found) {
        fail({missing});
    }
    return found;
}

void FlashProcedures::flashESP32(const QString& port) {
    const std::optional<fs::path> tool = esptool();
    if (!tool) {
        return;
    }
    // All four images are found before the tool starts, so a missing one stops the upload before
    // the board is touched. Their order must follow the addresses in esp32Arguments: bootloader,
    // partitions, boot_app0, application.
    std::vector<fs::path> images;
    for (const char* name :
         {"TarvikPLC.bootloader", "TarvikPLC.partitions", "TarvikPLC.boot_app0", "TarvikPLC"}) {
        const std::string file = std::string(name) + ".bin";
        const std::optional<fs::path> found =
            image(file, QStringLiteral("V aplikaci chybí soubor ") + QString::fromUtf8(file));
        if (!found) {
            return;
        }
        images.push_back(*found);
    }
    // Written before the run so that the tool's name stands above its output.
    m_runner.replaceLog({toolLine(*tool)});
    m_runner.runTool(
        qs(*tool), esp32Arguments(port, underscoreForm(*tool, m_environment.esptoolMajor), images),
        declines);
}

void FlashProcedures::flashESP8266(const QString& port) {
    const std::optional<fs::path> tool = esptool();
    if (!tool) {
        return;
    }
    const std::optional<fs::path> hex =
        image("TarvikPLC_ESP8266.bin", QStringLiteral("V aplikaci chybí TarvikPLC_ESP8266.bin"));
    if (!hex) {
        return;
    }
    m_runner.replaceLog({toolLine(*tool)});
    m_runner.runTool(
        qs(*tool), esp8266Arguments(port, underscoreForm(*tool, m_environment.esptoolMajor), *hex),
        declines);
}

// Makes up to two attempts, calling itself again with the lower speed from the completion
// callback.
void FlashProcedures::flashUno(const QString& port, int baud) {
    const auto tool = avrdude();
    if (!tool) {
        return;
    }
    const std::optional<fs::path> hex =
        image("TarvikPLC_Uno.hex", QStringLiteral("V aplikaci chybí TarvikPLC_Uno.hex"));
    if (!hex) {
        return;
    }
    // The first attempt starts a new log; the second appends to it, so the output of the failed
    // attempt stays readable.
    if (baud == 115200) {
        m_runner.replaceLog({toolLine(tool->first)});
    } else {
        m_runner.appendLog(QStringLiteral("Zkouším starší bootloader (57600 Bd)…"));
    }
    m_runner.runTool(qs(tool->first),
                     avrdudeArguments(tool->second, "atmega328p", "arduino", port, baud, *hex),
                     [this, port, baud](bool succeeded) {
                         // A failure at 115200 starts the attempt at 57600 and returns true,
                         // because a new run has taken over. In that run baud is 57600, so the
                         // callback returns false and the retries end there.
                         if (succeeded || baud != 115200) {
                             return false;
                         }
                         flashUno(port, 57600);
                         return true;
                     });
}

// The Leonardo enters its bootloader when its port is opened at 1200 Bd and then reappears as
// another USB device, often under another name. The method therefore remembers the ports, touches
// the board and lets waitForBootloader find the one to write to.
void FlashProcedures::flashZariZez(const QString& port) {
    const auto tool = avrdude();
    if (!tool) {
        return;
    }
    const std::optional<fs::path> hex =
        image("TarvikPLC_ZariZez.hex", QStringLiteral("V aplikaci chybí TarvikPLC_ZariZez.hex"));
    if (!hex) {
        return;
    }
    // Must be taken before the touch, since afterwards the bootloader's port could already be
    // listed and would not count as new.
    std::vector<std::string> before = m_environment.ports();
    m_runner.replaceLog({QStringLiteral("Přepínám desku do bootloaderu (1200 Bd)…")});
    // No tool runs yet, but the sheet must already refuse a second start during the touch and the
    // wait.
    m_runner.setState(true, std::nullopt);
    // The touch, like the tool, waits until the watch has closed the port.
    m_runner.whenPortFree([this, alive = QPointer(&m_runner), before = std::move(before), port,
                           tool = *tool, hex = *hex] {
        // Tested before anything is reached through this, which may have gone together with the
        // runner.
        if (!alive) {
            return; // the sheet closed while the port was being freed
        }
        SerialPort::touch1200(port.toStdString());
        waitForBootloader(before, port, tool, hex, 1);
    });
}

// Looks for the bootloader's port once per call and schedules the next look from the timer, so the
// interface stays responsive. Looks 1 to 40 come after lookMs each; when the 40th finds nothing,
// look 41 is the last and waits 500 ms. The arguments are values because they must survive until
// the timer fires.
void FlashProcedures::waitForBootloader(std::vector<std::string> before, QString port,
                                        std::pair<fs::path, fs::path> tool, fs::path hex,
                                        int look) {
    const bool last = look > 40;
    // The runner is the timer's context object, so the timer does not fire once the runner is
    // destroyed.
    QTimer::singleShot(last ? 500 : m_environment.lookMs, &m_runner,
                       [this, before = std::move(before), port, tool, hex, look, last] {
                           const std::vector<std::string> now = m_environment.ports();
                           std::optional<std::string> found;
                           if (last) {
                               // A board that came back under its old name is in the earlier list
                               // and never looks new. The last look therefore accepts the original
                               // port if it is present.
                               if (std::ranges::find(now, port.toStdString()) != now.end()) {
                                   found = port.toStdString();
                               }
                           } else {
                               for (const std::string& path : now) {
                                   if (std::ranges::find(before, path) != before.end()) {
                                       continue;
                                   }
                                   // The first new port is taken, but a later one with usbmodem in
                                   // its name replaces it.
                                   if (!found || path.find("usbmodem") != std::string::npos) {
                                       found = path;
                                   }
                               }
                           }
                           if (!found && !last) {
                               waitForBootloader(before, port, tool, hex, look + 1);
                               return;
                           }
                           if (!found) {
                               m_runner.appendLog(QStringLiteral(
                                   "Deska se do bootloaderu nepřepnula. Zmáčkni na ní "
                                   "dvakrát rychle RESET a hned zkus Nahrát znovu."));
                               // No tool has been started whose end would clear the running flag,
                               // so it is cleared here, together with a failed result.
                               m_runner.setState(false, false);
                               return;
                           }
                           const QString device = QString::fromStdString(*found);
                           m_runner.appendLog(qs(tool.first) + QStringLiteral(" (") +
                                              QFileInfo(device).fileName() + QStringLiteral(") …"));
                           // Writes to the port that was found, which may differ from the one the
                           // user selected.
                           m_runner.runTool(qs(tool.first),
                                            avrdudeArguments(tool.second, "atmega32u4", "avr109",
                                                             device, 57600, hex),
                                            declines);
                       });
}

// Touches the board like flashZariZez, but then waits a fixed time and uses the selected port
// again instead of looking for a new one.
void FlashProcedures::flashR4WiFi(const QString& port) {
    const std::optional<fs::path> tool =
        FlashTools::findArduinoTool(m_environment.home, "bossac", "bossac");
    if (!tool) {
        fail({QStringLiteral("Nenašel jsem bossac."),
              QStringLiteral("Nainstaluj v Arduino IDE podporu desek UNO R4 (Boards Manager ▸ "
                             "Arduino UNO R4 Boards).")});
        return;
    }
    const std::optional<fs::path> bin =
        image("TarvikPLC_R4WiFi.bin", QStringLiteral("V aplikaci chybí TarvikPLC_R4WiFi.bin"));
    if (!bin) {
        return;
    }
    m_runner.replaceLog({QStringLiteral("Přepínám desku do bootloaderu (1200 Bd)…")});
    // Running from the touch on, so that a second press cannot start a second tool on the port.
    m_runner.setState(true, std::nullopt, 0.0);
    m_runner.whenPortFree([this, alive = QPointer(&m_runner), tool, bin, port] {
        // The wait for the port may outlast the sheet; nothing behind this may be used then.
        if (!alive) {
            return;
        }
        SerialPort::touch1200(port.toStdString());
        // Gives the board time to restart into its bootloader before bossac opens the port. With
        // the runner as context, the step is dropped if the runner is destroyed meanwhile.
        QTimer::singleShot(m_environment.touchWaitMs, &m_runner, [this, tool, bin, port] {
            m_runner.appendLog(toolLine(*tool));
            // The port is passed as a bare name, so /dev/ttyACM0 becomes "--port=ttyACM0". The
            // options erase the flash, write the image and finally reset the board.
            m_runner.runTool(qs(*tool),
                             {QStringLiteral("-d"),
                              QStringLiteral("--port=") + QFileInfo(port).fileName(),
                              QStringLiteral("-U"), QStringLiteral("-e"), QStringLiteral("-w"),
                              qs(*bin), QStringLiteral("-R")},
                             declines);
        });
    });
}

// Works over USB without a serial port, so there is neither a touch nor a wait for the port to be
// freed.
void FlashProcedures::flashR4Minima() {
    const std::optional<fs::path> tool =
        FlashTools::findArduinoTool(m_environment.home, "dfu-util", "dfu-util");
    if (!tool) {
        fail({QStringLiteral("Nenašel jsem dfu-util."),
              QStringLiteral("Nainstaluj v Arduino IDE podporu desek UNO R4 (Boards Manager ▸ "
                             "Arduino UNO R4 Boards).")});
        return;
    }
    const std::optional<fs::path> bin =
        image("TarvikPLC_R4Minima.bin", QStringLiteral("V aplikaci chybí TarvikPLC_R4Minima.bin"));
    if (!bin) {
        return;
    }
    m_runner.replaceLog({toolLine(*tool)});
    // In the device filter the pair before the comma matches the board in normal operation and the
    // one after it the board in DFU mode.
    m_runner.runTool(qs(*tool),
                     {QStringLiteral("--device"), QStringLiteral("0x2341:0x0069,:0x0369"),
                      QStringLiteral("-D"), qs(*bin), QStringLiteral("-a0"), QStringLiteral("-Q")},
                     declines);
}

// Needs no tool: the board appears as a disk and programs itself from the HEX file copied there.
// The copy runs on a worker, and its outcome returns to the main thread.
void FlashProcedures::copyMicrobitHex(const QString& volume) {
    const std::optional<fs::path> hex =
        image("TarvikPLC_Microbit.hex", QStringLiteral("V aplikaci chybí TarvikPLC_Microbit.hex"));
    if (!hex) {
        return;
    }
    const QString destination = QDir(volume).filePath(QStringLiteral("TarvikPLC.hex"));
    // A plain copy reports no progress, so the bar stands at 0.2 until success sets it to 1.0.
    m_runner.setState(true, std::nullopt, 0.2);
    m_runner.replaceLog(
        {QStringLiteral("Kopíruji TarvikPLC_Microbit.hex → ") + destination + QStringLiteral("…"),
         QStringLiteral("Oranžová LED na zadní straně micro:bitu bude chvíli blikat.")});
    // Writing to the board's disk can be slow and would freeze the window. The worker gets copies
    // of both paths and merely carries the guarded runner pointer along, since the runner belongs
    // to the main thread.
    runOnConnectionWorker([runner = QPointer(&m_runner), source = qs(*hex), destination] {
        QString failure;
        QFile in(source);
        QByteArray bytes;
        if (!in.open(QIODevice::ReadOnly)) {
            failure = in.errorString();
        } else {
            bytes = in.readAll();
        }
        // Written straight onto the disk: the board flashes whatever lands there.
        QFile out(destination);
        // A failed read skips this condition before the destination is opened, so an existing file
        // there is not truncated. A short write counts as a failure, and the flush brings out
        // errors of buffered data before success is reported.
        if (failure.isEmpty() && (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
                                  out.write(bytes) != bytes.size() || !out.flush())) {
            failure = out.errorString();
        }
        postToMainThread([runner, failure] {
            // Checked on the main thread, where the runner lives, so it cannot disappear between
            // the test and its use.
            if (!runner) {
                return;
            }
            if (failure.isEmpty()) {
                runner->appendLog(QStringLiteral(
                    "Soubor HEX byl zkopírován. Počkej, až oranžová LED přestane blikat. Potom v "
                    "Nastavení jednotky vyber USB – BBC micro:bit V2."));
                runner->setState(false, true, 1.0);
            } else {
                runner->appendLog(QStringLiteral("Chyba při zápisu: ") + failure);
                runner->setState(false, false);
            }
        });
    });
}

} // namespace tarvik

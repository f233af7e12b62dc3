#pragma once

#include <QString>
#include <QStringList>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tarvik {

class FlashToolRunner;

/// The flashing procedure of each board: find the tool and the image, prepare the board,
/// build the tool's arguments and hand the tool to the runner. Main thread only.
class FlashProcedures {
public:
    /// What the procedures read around them; tests point home and folders at stubs.
    struct Environment {
        std::filesystem::path home;
        std::vector<std::filesystem::path> systemFolders;
        std::function<std::vector<std::string>()> ports;
        /// The image of that file name, none when the application lacks it.
        std::function<std::optional<std::filesystem::path>(const std::string& file)> image;
        /// The major version a system esptool reports, none when it tells none.
        std::function<std::optional<int>(const std::filesystem::path& tool)> esptoolMajor;
        /// The pause of the ZariZez bootloader search between looks, in ms.
        int lookMs = 200;
        /// The wait of the UNO R4 WiFi after its touch, in ms.
        int touchWaitMs = 1500;
    };

    /// The process's own environment: the user's home, the system folders and the resources.
    static Environment systemEnvironment();
    /// The options of esptool in its underscore form (version 3 and 4) or its hyphen form.
    static bool underscoreForm(
        const std::filesystem::path& tool,
        const std::function<std::optional<int>(const std::filesystem::path&)>& esptoolMajor);
    static QStringList esp32Arguments(const QString& port, bool underscore,
                                      const std::vector<std::filesystem::path>& images);
    static QStringList esp8266Arguments(const QString& port, bool underscore,
                                        const std::filesystem::path& image);
    static QStringList avrdudeArguments(const std::filesystem::path& config, const char* part,
                                        const char* programmer, const QString& port, int baud,
                                        const std::filesystem::path& image);

    FlashProcedures(FlashToolRunner& runner, Environment environment);

    void flashESP32(const QString& port);
    void flashESP8266(const QString& port);
    void flashUno(const QString& port, int baud);
    void flashZariZez(const QString& port);
    void flashR4WiFi(const QString& port);
    void flashR4Minima();
    void copyMicrobitHex(const QString& volume);

private:
    std::optional<std::filesystem::path> esptool();
    std::optional<std::pair<std::filesystem::path, std::filesystem::path>> avrdude();
    std::optional<std::filesystem::path> image(const std::string& file, const QString& missing);
    void fail(QStringList lines);
    void waitForBootloader(std::vector<std::string> before, QString port,
                           std::pair<std::filesystem::path, std::filesystem::path> tool,
                           std::filesystem::path hex, int look);

    FlashToolRunner& m_runner;
    Environment m_environment;
};

} // namespace tarvik

/*
 * Checks how flashing tools are located on disk, using a made-up home folder and system folder
 * inside a temporary directory. Each test creates empty scripts step by step and repeats the
 * search, so the results show which place wins over which. Nothing outside the temporary directory
 * is passed to the searches.
 */
#include "connection/FlashTools.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace tarvik {
namespace {

namespace fs = std::filesystem;

void executable(const fs::path& path) {
    fs::create_directories(path.parent_path());
    // The stream is a temporary and closes at the end of this statement, so the file exists before
    // its permissions are changed.
    std::ofstream(path) << "#!/bin/sh\n";
    fs::permissions(path, fs::perms::owner_all);
}

class FlashToolsTest : public ::testing::Test {
protected:
    fs::path home() const { return fs::path(folder.path().toStdString()) / "home"; }
    fs::path bin() const { return fs::path(folder.path().toStdString()) / "bin"; }
    QTemporaryDir folder;
};

TEST_F(FlashToolsTest, VersionsSortNewestFirstByNumber) {
    const fs::path versions = home() / "v";
    // Compared as text, "4.9.1" would come before "4.10.0" in descending order; compared by
    // number, 10 beats 9.
    for (const char* version : {"3.0.0", "4.9.1", "4.10.0", "4.5.1"}) {
        fs::create_directories(versions / version);
    }
    EXPECT_EQ(FlashTools::versionsNewestFirst(versions),
              (std::vector<std::string>{"4.10.0", "4.9.1", "4.5.1", "3.0.0"}));
    EXPECT_TRUE(FlashTools::versionsNewestFirst(home() / "missing").empty());
}

TEST_F(FlashToolsTest, ArduinoInstallationBeforeSystemFolders) {
    const fs::path esptools = home() / ".arduino15/packages/esp32/tools/esptool_py";
    EXPECT_FALSE(FlashTools::findEsptool(home(), {bin()}));
    executable(bin() / "esptool.py");
    EXPECT_EQ(FlashTools::findEsptool(home(), {bin()}), bin() / "esptool.py");
    executable(esptools / "4.5.1/esptool");
    executable(esptools / "4.10.0/esptool");
    // By number this folder would come first, but it holds no esptool, so the search must move on
    // to 4.10.0.
    fs::create_directories(esptools / "9.9.9"); // a version without its tool
    EXPECT_EQ(FlashTools::findEsptool(home(), {bin()}), esptools / "4.10.0/esptool");

    executable(bin() / "avrdude");
    // The result pairs the program with its configuration file. For a copy from a system folder
    // the second part is empty; for the Arduino copy it is a path inside the same version folder.
    const auto system = FlashTools::findAvrdude(home(), {bin()});
    ASSERT_TRUE(system);
    EXPECT_TRUE(system->second.empty());
    const fs::path avrdudes = home() / ".arduino15/packages/arduino/tools/avrdude";
    executable(avrdudes / "6.3.0-arduino17/bin/avrdude");
    const auto arduino = FlashTools::findAvrdude(home(), {bin()});
    ASSERT_TRUE(arduino);
    EXPECT_EQ(arduino->second, avrdudes / "6.3.0-arduino17/etc/avrdude.conf")
        << "named even though the file is missing";

    // This search takes no list of system folders, so a bossac in bin must not be found until one
    // appears under the Arduino packages.
    executable(bin() / "bossac");
    EXPECT_FALSE(FlashTools::findArduinoTool(home(), "bossac", "bossac")) << "no system folders";
    executable(home() / ".arduino15/packages/arduino/tools/bossac/1.9.1-arduino5/bossac");
    EXPECT_TRUE(FlashTools::findArduinoTool(home(), "bossac", "bossac"));
}

} // namespace
} // namespace tarvik

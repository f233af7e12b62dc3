/*
 * Exercises the breadboard demo runs: parsing of the resistor variable, the text of one RC
 * progress line, and a complete RC run. The parsing and formatting tests call static functions and
 * need no set-up. The run test hands the scenarios string streams and a settings store in a
 * temporary folder, then reads the outcome from the streams, the picture and the shared
 * Breadboard, which outlives the run.
 */
#include "selftest/BreadboardScenarios.h"

#include "breadboard/Breadboard.h"
#include "settings/SettingsStore.h"
#include "shell/EditorState.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include <sstream>

namespace tarvik {
namespace {

TEST(BreadboardScenariosTest, TheResistorVariableNeedsAWholeFiniteNumber) {
    const struct {
        const char* text;
        std::optional<int> index;
    } cases[] = {
        {"2", 2},         {"2.9", 2},      {"-0.5", 0},       {"+7", 7},   {"12", 12},
        {"1e1", 10},      {" 2", {}},      {"2 ", {}},        {"", {}},    {"zwei", {}},
        {"inf", {}},      {"nan", {}},     {"1e300", {}},     {"-3e9", {}}, {"2,5", {}},
    };
    // Fractions are cut towards zero, so 2.9 gives 2 and -0.5 gives 0. Spaces, a decimal comma and
    // numbers that do not fit an int, such as -3e9, give no index.
    for (const auto& c : cases) {
        EXPECT_EQ(BreadboardScenarios::resistorIndex(c.text), c.index) << c.text;
    }
}

TEST(BreadboardScenariosTest, TheRcLineKeepsItsFormatInAnyLocale) {
    VirtualBoard::Snapshot snapshot;
    snapshot.ai[0] = 2345;
    snapshot.dout[4] = true;
    snapshot.dout[6] = std::nullopt;
    snapshot.dout[7] = false;
    // The time is padded to five characters with one decimal, so 0.01 becomes two spaces and 0.0,
    // and the voltage is rounded to three decimals.
    EXPECT_EQ(BreadboardScenarios::rcLine(0.01, 1.23456, snapshot),
              "t=  0.0 s  V=1.235  AI0=2345  DO4=Optional(true)  DO6=nil  DO7=Optional(false)\n");
    // An analog input without a reading prints as -1, while a digital output without one prints as
    // nil.
    snapshot.ai[0] = std::nullopt;
    EXPECT_EQ(BreadboardScenarios::rcLine(40, 0, snapshot),
              "t= 40.0 s  V=0.000  AI0=-1  DO4=Optional(true)  DO6=nil  DO7=Optional(false)\n");
}

TEST(BreadboardScenariosTest, TheRcRunPrintsEachSecondAndTouchesNoSettings) {
    QTemporaryDir folder;
    SettingsStore settings(QDir(folder.path()).filePath("settings.json").toStdString());
    std::ostringstream out;
    std::ostringstream err;
    BreadboardScenarios scenarios(HarnessContext{out, err, settings, {}});
    const std::string output = QDir(folder.path()).filePath("rc.png").toStdString();
    const std::string project =
        QDir(QStringLiteral(TARVIK_TEST_DATA_DIR)).filePath("simulation/board.qvn").toStdString();

    ASSERT_EQ(scenarios.runRCResistorTest(project, output, "2"), 0) << err.str();
    std::istringstream lines(out.str());
    std::vector<std::string> printed;
    for (std::string line; std::getline(lines, line);) {
        printed.push_back(line);
    }
    // One line for each second from 0 to 40, both ends included, makes 41.
    ASSERT_EQ(printed.size(), 41u);
    EXPECT_TRUE(printed.front().starts_with("t=  0.0 s  V=")) << printed.front();
    EXPECT_TRUE(printed.back().starts_with("t= 40.0 s  V=")) << printed.back();
    ASSERT_EQ(Breadboard::shared()->circuits().size(), 1u);
    EXPECT_EQ(Breadboard::shared()->circuits()[0].resistor, 2);
    EXPECT_FALSE(Breadboard::shared()->persists());
    EXPECT_FALSE(Breadboard::shared()->target()) << "detached from the finished simulator";
    EXPECT_EQ(QImageReader(QString::fromStdString(output)).size(), QSize(4800, 520));
    EXPECT_FALSE(QFile::exists(QDir(folder.path()).filePath("settings.json")));

    // A project that cannot be read runs nothing and says so.
    std::ostringstream none;
    // Fresh streams are needed because out already holds the 41 lines of the first run.
    std::ostringstream noneErr;
    BreadboardScenarios missing(HarnessContext{none, noneErr, settings, {}});
    EXPECT_EQ(missing.testBreadboardDevices(project + ".missing", output + ".2"), 1);
    EXPECT_EQ(none.str(), "");
    EXPECT_EQ(noneErr.str(), "cannot load " + project + ".missing\n");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(output + ".2")));
}

} // namespace
} // namespace tarvik

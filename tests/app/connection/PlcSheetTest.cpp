// The compiler's headers name a member `emit`: they come before any Qt header.
#include "core/compiler/RecordFixture.h"

#include "connection/PlcSheet.h"

#include "ConnectionTestSupport.h"
#include "comm/CommProfile.h"
#include "connection/UnitProfiles.h"
#include "core/comm/PseudoTerminalBoard.h"
#include "shell/QvnDocument.h"
#include "simulator/FakePlc.h"

#include <QFile>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

namespace tarvik {
namespace {

using connection_test::eventually;
using testing::moduleXml;
using testing::pinGroup;

// Runs the sheet that compiles, uploads and verifies a project, against a simulated board. A test
// first changes unit and settings as it needs, then calls openProject and then sheet. The order
// matters: openProject writes the unit into the file, so changing the unit later does not reach
// the document.
class PlcSheetTest : public ::testing::Test {
protected:
    /// A saved project holding one IntVar, or a block the compiler does not know; its unit is
    /// the board on loopback UDP.
    void openProject(const char* type = "IntVar", const char* profile = "Braxo-P") {
        QvnProject project =
            testing::fixtureProject(testing::projectXml(moduleXml(1, type, pinGroup("OUT", {""}))));
        // The value comes first and the name of the attribute second.
        project.root()->setAttribute(profile, "PROFILE");
        unit.write(project);
        QFile file(folder.filePath(QStringLiteral("x.qvn")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(project.data(QvnProject::FileFormat::qvn)));
        // Closed before it is opened as a document, so that the whole text has been written out of
        // the buffer.
        file.close();
        document.reset(QvnDocument::open(file.fileName()));
    }

    // Returns a sheet that has already been started, so its first log lines can be read at once.
    // The list of ports is empty, which keeps the real serial devices of the computer out of the
    // tests, and the two callbacks only count their calls.
    std::unique_ptr<PlcSheet> sheet(PlcSheet::Action action) {
        PlcSheet::Services services;
        services.onWatch = [this] { ++watches; };
        services.onDrive = [this] { ++drives; };
        services.settings = &settings.store;
        services.ports = [] { return std::vector<std::string>{}; };
        auto made = std::make_unique<PlcSheet>(*document, action, services);
        made->start();
        return made;
    }

    // Finds a button by the text it shows at the moment, leaving out those the sheet has hidden.
    // The sheet is not shown, hence isHidden and not isVisible. Returns null when there is no such
    // button, which some tests check for.
    QPushButton* button(PlcSheet& plc, const QString& text) {
        for (QPushButton* candidate : plc.findChildren<QPushButton*>()) {
            if (candidate->text() == text && !candidate->isHidden()) {
                return candidate;
            }
        }
        return nullptr;
    }

    // Waits for the end of the run, whether it went well or not; the log and finished() tell
    // which.
    bool ends(PlcSheet& plc) {
        return eventually([&plc] { return !plc.running(); });
    }

    // The export is expected beside the project file and under the same base name, x.
    QString csv() const { return folder.filePath(QStringLiteral("x.csv")); }

    connection_test::TemporarySettings settings;
    QTemporaryDir folder;
    FakePlc board{0, defaultBoardPassword, 1, "Braxo-P"};
    // Needs the port of the board and must therefore be declared after it.
    CommProfile unit = CommProfile::virtualBoard(board.port(), defaultBoardPassword);
    std::unique_ptr<QvnDocument> document;
    int watches = 0;
    int drives = 0;
};

TEST_F(PlcSheetTest, UploadExportsTheVariablesAndVerifyFindsTheSameProgram) {
    openProject();
    // Starts with compiling only. The button clicked below then turns the same sheet into an
    // upload, which mode() shows.
    const auto plc = sheet(PlcSheet::Action::compile);
    EXPECT_EQ(plc->log().back(), QStringLiteral("Kompilace proběhla bez chyb."));
    EXPECT_TRUE(plc->log().front().startsWith(QStringLiteral("Profil: Braxo-P")));
    button(*plc, QStringLiteral("Zavřít a nahrát"))->click();
    EXPECT_EQ(plc->mode(), PlcSheet::Action::upload);
    ASSERT_TRUE(ends(*plc));
    const QStringList log = plc->log();
    EXPECT_TRUE(log.contains(QStringLiteral("— Nahrávání do 127.0.0.1 (adresa 1)")))
        << log.join('\n').toStdString();
    EXPECT_EQ(log.back(), QStringLiteral("Proměnné exportovány: x.csv"))
        << log.join('\n').toStdString();
    EXPECT_TRUE(QFile::exists(csv()));
    // removeDuplicates returns how many entries it took out of the temporary copy, so 0 means that
    // no text stands in the log twice.
    EXPECT_EQ(QStringList(log).removeDuplicates(), 0) << "a repeated text only moves the bar";
    EXPECT_EQ(button(*plc, QStringLiteral("Zavřít"))->isEnabled(), true);

    // Verifies against the same board, which still holds the program just uploaded.
    button(*plc, QStringLiteral("Ověřit"))->click();
    ASSERT_TRUE(ends(*plc));
    EXPECT_EQ(plc->log().back(), QStringLiteral("✔︎ Shoduje se."))
        << plc->log().join('\n').toStdString();
    EXPECT_EQ(watches, 0);
}

TEST_F(PlcSheetTest, SerialBoardIsNamedByItsLineAndVerifyShowsTheFirstDifferingByte) {
    // The first number of each pair is the one memory().write takes first; the byte changed below
    // lies in 525.
    testing_support::PseudoTerminalBoard serial({{500, 2048},
                                                 {501, 2048},
                                                 {502, 2048},
                                                 {510, 2048},
                                                 {511, 2048},
                                                 {512, 2048},
                                                 {525, 2048}});
    unit = CommProfile("Projekt");
    // The pseudo-terminal board answers at address 5, so the unit has to name it.
    unit.plcAddress = 5;
    // The path of the device comes from the settings and not from the project, and the log line
    // below names it.
    settings.store.set(UnitProfiles::serialPortKey, serial.path());
    openProject();
    const auto plc = sheet(PlcSheet::Action::upload);
    ASSERT_TRUE(ends(*plc));
    const QString firstLine =
        QStringLiteral("— Nahrávání do ") + QString::fromStdString(serial.path()) + " (adresa 5)";
    EXPECT_TRUE(plc->log().contains(firstLine)) << plc->log().join('\n').toStdString();
    EXPECT_EQ(plc->log().back(), QStringLiteral("Proměnné exportovány: x.csv"))
        << plc->log().join('\n').toStdString();

    const std::vector<std::uint8_t>& image = plc->program()->image;
    ASSERT_GT(image.size(), 0x10u);
    // Flipping one bit gives a byte that surely differs, whatever the compiler put there.
    const auto changed = static_cast<std::uint8_t>(image[0x10] ^ 0x01);
    // The position is given in words: byte 0x10 lies in word 8, hence the division by two. The log
    // then reports the byte address 0x0010, with the value of the board before that of the
    // project.
    ASSERT_TRUE(serial.memory().write(525, 0x10 / 2, 0, std::vector<std::uint8_t>{changed}));
    button(*plc, QStringLiteral("Ověřit"))->click();
    ASSERT_TRUE(ends(*plc));
    EXPECT_EQ(
        plc->log().back(),
        QString::asprintf("✖︎ Program se liší na adrese 0x0010 (PLC %02X, projekt %02X)",
                          changed, image[0x10]))
        << plc->log().join('\n').toStdString();
    // A difference is a result and not a failure of the run, so the sheet still counts as
    // finished.
    EXPECT_TRUE(plc->finished());
}

TEST_F(PlcSheetTest, ExportOffWritesNoFile) {
    // Set before the sheet is made, so the upload already runs with the export switched off.
    settings.store.set(PlcSheet::exportKey, false);
    openProject();
    const auto plc = sheet(PlcSheet::Action::upload);
    ASSERT_TRUE(ends(*plc));
    EXPECT_TRUE(plc->finished());
    EXPECT_FALSE(QFile::exists(csv()));
    EXPECT_FALSE(plc->log().back().startsWith(QStringLiteral("Proměnné")));
}

TEST_F(PlcSheetTest, ProgramWithErrorsIsNotUploaded) {
    openProject("Servo"); // a block of the own firmware on a Braxo-P
    const auto plc = sheet(PlcSheet::Action::upload);
    // No wait is needed: compiling is done when sheet() returns, and the errors stop the upload
    // before it begins.
    ASSERT_FALSE(plc->program()->errors.empty());
    EXPECT_EQ(plc->log().back(),
              QStringLiteral("✖︎ Program obsahuje chyby, nahrání zrušeno."));
    EXPECT_TRUE(plc->log()[2].startsWith(QStringLiteral("✖︎ ")));
    EXPECT_FALSE(plc->running());
    // Here the run was broken off, unlike a verification that finds a difference, so the sheet is
    // not finished and its button still offers to cancel.
    EXPECT_FALSE(plc->finished());
    ASSERT_NE(button(*plc, QStringLiteral("Zrušit")), nullptr);
    EXPECT_FALSE(button(*plc, QStringLiteral("Ověřit"))->isEnabled());
    EXPECT_TRUE(button(*plc, QStringLiteral("Nahrát znovu"))->isEnabled());
}

TEST_F(PlcSheetTest, FailedUploadAndWatchStartsNoWatch) {
    unit.port = 9; // nobody answers there
    // Keeps the wait for the missing answer short.
    unit.timeoutMs = 200;
    openProject();
    const auto plc = sheet(PlcSheet::Action::compile);
    // This one button asks for both an upload and a watch. The watch may start only after a
    // successful upload, so the failure must leave the counter at 0.
    button(*plc, QStringLiteral("Zavřít, nahrát a sledovat"))->click();
    ASSERT_TRUE(ends(*plc));
    EXPECT_TRUE(plc->log().back().startsWith(QStringLiteral("✖︎ ")));
    EXPECT_EQ(watches, 0);
    EXPECT_NE(button(*plc, QStringLiteral("Zavřít")), nullptr) << "finished, the sheet stays";
    EXPECT_FALSE(QFile::exists(csv()));
}

TEST_F(PlcSheetTest, SerialUnitWithoutPortNamesNoneAndOpensNothing) {
    // The profile is a serial one and neither it nor the settings name a device.
    unit = CommProfile("Projekt");
    openProject();
    const auto plc = sheet(PlcSheet::Action::verify);
    const QStringList log = plc->log();
    ASSERT_GE(log.size(), 2);
    // The name of the device is empty, which leaves two blanks in a row in the text.
    EXPECT_EQ(log[log.size() - 2], QStringLiteral("— Ověření v  (adresa 1)"));
    EXPECT_TRUE(log.back().startsWith(QStringLiteral("✖︎ Nelze otevřít připojení: ")));
    // Opening the connection has failed by the time sheet() returns, so nothing is left running.
    EXPECT_FALSE(plc->running());
}

TEST_F(PlcSheetTest, LogoIsExplainedAndOffersWatchAndDrive) {
    unit = CommProfile::logo8("127.0.0.1");
    openProject("IntVar", "Siemens LOGO! 8");
    const auto plc = sheet(PlcSheet::Action::verify);
    const QStringList log = plc->log();
    ASSERT_GE(log.size(), 5);
    // Counted from the end, because the explanation fills the last five lines and the number of
    // lines before it is left open.
    EXPECT_EQ(log[log.size() - 5],
              QStringLiteral("— Tento projekt do LOGO! nahrát nejde: program LOGO! je šifrovaný"));
    EXPECT_TRUE(log[log.size() - 4].startsWith(QStringLiteral("  (Siemens")));
    // There is nothing to verify here, yet the sheet counts as finished and offers no second try.
    EXPECT_TRUE(plc->finished());
    EXPECT_EQ(button(*plc, QStringLiteral("Ověřit znovu")), nullptr);
    button(*plc, QStringLiteral("Řídit LOGO!"))->click();
    EXPECT_EQ(drives, 1);
    // The button calls onDrive and also closes the sheet as accepted.
    EXPECT_EQ(plc->result(), QDialog::Accepted);
}

} // namespace
} // namespace tarvik

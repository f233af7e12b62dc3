/*
 * Tests the sheet that scans a board's I²C bus and either lists the devices or explains why there
 * is no list. A scan runs in the background, so the fixture starts it, waits until it stops and
 * then hands the sheet over for its result, error and label texts to be read. Boards come in three
 * forms: a pseudo-terminal that goes through the real serial connection, a simulated PLC, and a
 * scripted master that answers request by request. The project document supplies the unit and its
 * profile, the settings supply the serial port.
 */
#include "connection/I2CScanSheet.h"

#include "ConnectionTestSupport.h"
#include "comm/CommError.h"
#include "comm/QbnMaster.h"
#include "comm/QbnRequests.h"
#include "connection/UnitProfiles.h"
#include "core/comm/PseudoTerminalBoard.h"
#include "shell/QvnDocument.h"
#include "simulator/FakePlc.h"

#include <QApplication>
#include <QLabel>

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using connection_test::eventually;

/// A board whose answers the test scripts: its state (per request) and its bus scan.
struct Script {
    // One entry is used up by each state request, in order. Requests past the end of the list get
    // no answer.
    std::vector<bool> statusAnswers;
    // Unset means the scan request gets no answer, while an empty list means the board answers
    // that it found nothing.
    std::optional<std::vector<int>> devices;
};

// Stands in for the connection itself, so no port or timing is involved. Short frames count as
// state requests and are answered from the script; a long frame is answered only if it starts with
// the scan mark and the script has a device list.
class ScriptedBoard : public QbnMaster {
public:
    explicit ScriptedBoard(Script script) : m_script(std::move(script)) {}
    std::uint8_t plcAddress() const override { return 1; }
    std::uint8_t ownAddress() const override { return 31; }
    std::optional<QbNet::Frame> exchange(const QbNet::Frame& request, int) override {
        if (request.kind == QbNet::Frame::Kind::Short) {
            // The bounds check comes first, so a script with no answers left means silence rather
            // than a read past the vector.
            const bool answers =
                m_statuses < m_script.statusAnswers.size() && m_script.statusAnswers[m_statuses];
            ++m_statuses;
            return answers ? std::optional(QbNet::Frame::shortFrame(31, 1, 0x01)) : std::nullopt;
        }
        if (!m_script.devices || request.data.empty() || request.data[0] != QbnRequests::i2cMark) {
            return std::nullopt;
        }
        // One reply mark and 16 bytes of bitmap, which gives one bit for each of the 128 seven-bit
        // addresses.
        std::vector<std::uint8_t> data(17, 0);
        data[0] = QbnRequests::i2cReply;
        for (const int address : *m_script.devices) {
            // Address 0x27 is 39: 39 / 8 = 4 puts it in data[5], and 39 % 8 = 7 sets bit 0x80.
            // Address 127 falls in the last bit of data[16], so scripted addresses must stay
            // within 0 to 127.
            data[1 + address / 8] |= static_cast<std::uint8_t>(1 << (address % 8));
        }
        return QbNet::Frame::longFrame(31, 1, 0x00, data);
    }

private:
    Script m_script;
    std::size_t m_statuses = 0;
};

class I2CScanSheetTest : public ::testing::Test {
protected:
    /// A sheet after its scan; `open` unset opens the unit's own connection.
    std::unique_ptr<I2CScanSheet>
    scanned(std::function<std::unique_ptr<QbnMaster>(const CommProfile&)> open,
            const char* profile = "Braxo-P") {
        document.project().root()->setAttribute(profile, "PROFILE");
        I2CScanSheet::Services services;
        services.settings = &settings.store;
        // No ports are offered, so the result does not depend on what is plugged into the computer
        // running the test.
        services.ports = [] { return std::vector<std::string>{}; };
        services.open = std::move(open);
        auto sheet = std::make_unique<I2CScanSheet>(document, services);
        sheet->scan();
        // The sheet must be idle before it is returned, because callers read its result at once.
        // The limit is generous since a silent board is only noticed after its time-outs.
        EXPECT_TRUE(eventually([&sheet] { return !sheet->running(); }, std::chrono::seconds(60)));
        return sheet;
    }
    std::unique_ptr<I2CScanSheet> scanned(const Script& script, const char* profile = "Braxo-P") {
        // The script is captured by value and each opening builds a new board from it, so the
        // count of state requests starts again at zero.
        return scanned(
            [script](const CommProfile&) -> std::unique_ptr<QbnMaster> {
                return std::make_unique<ScriptedBoard>(script);
            },
            profile);
    }
    /// The unit's own connection with a short answer time-out, for boards that keep silent.
    static std::unique_ptr<QbnMaster> impatient(const CommProfile& unit) {
        return unit.makeMaster(std::nullopt, 150);
    }
    /// The project's unit is the serial board at `address` on the computer's chosen port.
    void serialUnit(const std::string& port, int address) {
        // The address is kept in the project but the port in the computer's settings, so both have
        // to be written for the sheet to reach the board.
        CommProfile unit("Projekt");
        unit.plcAddress = address;
        unit.write(document.project());
        settings.store.set(UnitProfiles::serialPortKey, port);
    }
    QStringList texts(QWidget& sheet) {
        QStringList all;
        for (QLabel* label : sheet.findChildren<QLabel*>()) {
            all << label->text();
        }
        return all;
    }

    connection_test::TemporarySettings settings;
    QvnDocument document;
};

TEST_F(I2CScanSheetTest, FoundDevicesOfASerialBoardAreListedWithTheirUsualNames) {
    // The addresses are given out of order to show that the result is sorted. 0x11 has no usual
    // name and must appear as an unknown device.
    const testing_support::PseudoTerminalBoard board({}, std::vector<int>{0x3C, 0x11, 0x27});
    serialUnit(board.path(), 5);
    const auto sheet = scanned(nullptr);
    EXPECT_EQ(sheet->found(), (std::vector<int>{0x11, 0x27, 0x3C}));
    const QStringList shown = texts(*sheet);
    EXPECT_TRUE(shown.contains(QStringLiteral("0x27 (39)")));
    EXPECT_TRUE(shown.contains(QStringLiteral("LCD s převodníkem PCF8574")));
    EXPECT_TRUE(shown.contains(QStringLiteral("0x3C (60)")));
    EXPECT_TRUE(shown.contains(QStringLiteral("OLED displej SSD1306 / SH1106")));
    EXPECT_TRUE(shown.contains(QStringLiteral("neznámé zařízení")));
    EXPECT_TRUE(shown.contains(QString::fromStdString(board.path()))) << "the unit's port";

    // A board that answers with an empty bitmap gives an empty list, not an unset one, and the
    // sheet suggests checking the wiring instead of reporting an error.
    const testing_support::PseudoTerminalBoard quiet({}, std::vector<int>{});
    serialUnit(quiet.path(), 5);
    const auto empty = scanned(nullptr);
    EXPECT_EQ(empty->found(), std::vector<int>{});
    EXPECT_TRUE(texts(*empty).contains(QStringLiteral(
        "Zařízení I2C nenalezeno. Zkontroluj zapojení SDA, SCL, napájení a zem modulu.")));
}

TEST_F(I2CScanSheetTest, RealBoardsWithoutAScanAnswer) {
    // The virtual board answers its state but drops the scan request: it has no bus, and no
    // firmware to put into it.
    FakePlc school{0, defaultBoardPassword, 1, "Braxo-P"};
    CommProfile::virtualBoard(school.port(), defaultBoardPassword).write(document.project());
    EXPECT_EQ(scanned(impatient)->error(),
              QStringLiteral("Virtuální Braxo hledání neumí – nemá sběrnici I²C. Zařízení I²C "
                             "najdeš jen na skutečné desce s firmwarem TarvikPLC."));

    // A serial board at another address than the unit's keeps silent.
    const testing_support::PseudoTerminalBoard elsewhere({}, std::vector<int>{0x27});
    // The board gets address 5 in the test above; with 7 the requests go out on a working port but
    // nobody replies, which must read as a board that does not answer.
    serialUnit(elsewhere.path(), 7);
    const auto silent = scanned(impatient);
    EXPECT_FALSE(silent->found());
    EXPECT_EQ(
        silent->error(),
        QStringLiteral("Deska neodpovídá. Zkontroluj port v Komunikace ▸ Nastavení jednotky."));
}

TEST_F(I2CScanSheetTest, NoListIsExplainedByWhetherTheBoardAnswersAtAll) {
    // Both boards answer a state request at some point, so neither text may claim that the board
    // is silent. The first never answers the scan, and its profile selects the explanation about
    // that model. The second misses its first state request and answers the next; although its
    // script holds a device list, the result must stay unset and the text speaks of an unknown
    // command.
    const struct {
        Script script;
        const char* profile;
        const char* error;
    } cases[] = {
        {{{true, true}, std::nullopt},
         "Tarvik ZariZez",
         "ZariZez hledání neumí – do jeho paměti se nevejde. Jeho vestavěná zařízení mají pevné "
         "adresy (LCD 0x20)."},
        {{{false, true}, std::vector<int>{1}},
         "Braxo-P",
         "Deska příkaz nezná – nahraj do ní firmware TarvikPLC z Tarviku 1.2 (Braxo-P hledání "
         "neumí)."},
    };
    for (const auto& c : cases) {
        const auto sheet = scanned(c.script, c.profile);
        EXPECT_FALSE(sheet->found());
        EXPECT_EQ(sheet->error(), QString::fromUtf8(c.error));
    }
}

TEST_F(I2CScanSheetTest, SerialUnitWithoutPortCannotOpen) {
    CommProfile("Projekt").write(document.project());
    I2CScanSheet::Services services;
    services.settings = &settings.store;
    services.ports = [] { return std::vector<std::string>{}; };
    I2CScanSheet sheet(document, services);
    sheet.scan();
    // There is no waiting here: without a port the scan fails before scan() returns, and the error
    // is already set.
    EXPECT_FALSE(sheet.running());
    ASSERT_TRUE(sheet.error());
    EXPECT_TRUE(sheet.error()->startsWith(QStringLiteral("Nelze otevřít připojení: ")));
}

TEST_F(I2CScanSheetTest, ALongWarningWrapsWholeAndTheSheetGrowsForIt) {
    // The path has no spaces, which makes it hard to wrap. Throwing while opening puts it into the
    // warning text.
    const auto unopened = [](const CommProfile&) -> std::unique_ptr<QbnMaster> {
        throw CommError::portOpen("/dev/serial/by-id/usb-Silicon_Labs_CP2102N_USB_to_UART_Bridge_"
                                  "Controller_6e0a7e1f3c86ec11a8d2b8e0c4a5f0a1-if00-port0");
    };
    // The sheets are pushed one at a time because unique_ptr cannot be copied out of an
    // initializer list.
    const std::vector<std::unique_ptr<I2CScanSheet>> sheets = [&] {
        std::vector<std::unique_ptr<I2CScanSheet>> all;
        all.push_back(scanned(unopened));
        all.push_back(scanned(Script{{true, true, true, true}, std::nullopt}));
        return all;
    }();
    for (const auto& sheet : sheets) {
        // Showing scans again.
        sheet->show();
        ASSERT_TRUE(eventually([&sheet] { return !sheet->running(); }));
        // Lets pending layout and resize events run, as the sizes measured below would otherwise
        // be out of date.
        QApplication::processEvents();
        QLabel* warning = nullptr;
        for (QLabel* label : sheet->findChildren<QLabel*>()) {
            if (label->text().startsWith(QStringLiteral("⚠ "))) {
                warning = label;
            }
        }
        ASSERT_NE(warning, nullptr);
        SCOPED_TRACE(warning->text().toStdString());
        // A label lower than the height its text needs at the current width would cut off lines.
        EXPECT_GE(warning->height(), warning->heightForWidth(warning->width()));
        // The label's position is relative to its own parent, so it is mapped to the sheet before
        // checking that the sheet encloses it.
        const QRect inSheet(warning->mapTo(sheet.get(), QPoint(0, 0)), warning->size());
        EXPECT_TRUE(sheet->rect().contains(inSheet));
    }
}

} // namespace
} // namespace tarvik

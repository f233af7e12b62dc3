#include "connection/I2CScanSheet.h"

#include "ConnectionTestSupport.h"
#include "comm/CommError.h"
#include "comm/QbnMaster.h"
#include "comm/QbnRequests.h"
#include "shell/QvnDocument.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using connection_test::eventually;

/// A board whose answers the test scripts: its state (per request) and its bus scan.
struct Script {
    std::vector<bool> statusAnswers;
    std::optional<std::vector<int>> devices;
};

class ScriptedBoard : public QbnMaster {
public:
    explicit ScriptedBoard(Script script) : m_script(std::move(script)) {}
    std::uint8_t plcAddress() const override { return 1; }
    std::uint8_t ownAddress() const override { return 31; }
    std::optional<QbNet::Frame> exchange(const QbNet::Frame& request, int) override {
        if (request.kind == QbNet::Frame::Kind::Short) {
            const bool answers =
                m_statuses < m_script.statusAnswers.size() && m_script.statusAnswers[m_statuses];
            ++m_statuses;
            return answers ? std::optional(QbNet::Frame::shortFrame(31, 1, 0x01)) : std::nullopt;
        }
        if (!m_script.devices || request.data.empty() || request.data[0] != QbnRequests::i2cMark) {
            return std::nullopt;
        }
        std::vector<std::uint8_t> data(17, 0);
        data[0] = QbnRequests::i2cReply;
        for (const int address : *m_script.devices) {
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
    std::unique_ptr<I2CScanSheet> scanned(const Script& script, const char* profile = "Braxo-P") {
        document.project().root()->setAttribute(profile, "PROFILE");
        I2CScanSheet::Services services;
        services.settings = &settings.store;
        services.ports = [] { return std::vector<std::string>{}; };
        services.open = [script](const CommProfile&) -> std::unique_ptr<QbnMaster> {
            return std::make_unique<ScriptedBoard>(script);
        };
        auto sheet = std::make_unique<I2CScanSheet>(document, services);
        sheet->scan();
        EXPECT_TRUE(eventually([&sheet] { return !sheet->running(); }));
        return sheet;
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

TEST_F(I2CScanSheetTest, FoundDevicesAreListedWithTheirUsualNames) {
    const auto sheet = scanned({{true}, std::vector<int>{0x27, 0x3C, 0x11}});
    EXPECT_EQ(sheet->found(), (std::vector<int>{0x11, 0x27, 0x3C}));
    const QStringList shown = texts(*sheet);
    EXPECT_TRUE(shown.contains(QStringLiteral("0x27 (39)")));
    EXPECT_TRUE(shown.contains(QStringLiteral("LCD s převodníkem PCF8574")));
    EXPECT_TRUE(shown.contains(QStringLiteral("OLED displej SSD1306 / SH1106")));
    EXPECT_TRUE(shown.contains(QStringLiteral("neznámé zařízení")));

    const auto empty = scanned({{true}, std::vector<int>{}});
    EXPECT_TRUE(texts(*empty).contains(QStringLiteral(
        "Zařízení I2C nenalezeno. Zkontroluj zapojení SDA, SCL, napájení a zem modulu.")));
}

TEST_F(I2CScanSheetTest, NoListIsExplainedByWhetherTheBoardAnswersAtAll) {
    const struct {
        Script script;
        const char* profile;
        const char* error;
    } cases[] = {
        {{{false, false}, std::vector<int>{1}},
         "Braxo-P",
         "Deska neodpovídá. Zkontroluj port v Komunikace ▸ Nastavení jednotky."},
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
    EXPECT_FALSE(sheet.running());
    ASSERT_TRUE(sheet.error());
    EXPECT_TRUE(sheet.error()->startsWith(QStringLiteral("Nelze otevřít připojení: ")));
}

} // namespace
} // namespace tarvik

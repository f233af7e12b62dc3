/*
 * Checks how digital and analog channels are offered for each board and how the picked ones are
 * stored in the module's attributes. Some tests call the sections' static functions with a pinout
 * directly. Others open a ModuleConfigSheet on a module, change the picks through its widgets or
 * its state, save, and read the attributes back. Choices equal to the default are stored by
 * leaving the attribute out, so several checks expect no attribute at all.
 */
#include "sheets/BoardPinSections.h"

#include "SheetTestSupport.h"

#include "ai/PlanBuilder.h"
#include "catalog/BoardPinout.h"
#include "sheets/ModuleConfigSheet.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

namespace tarvik {
namespace {

/// Replaced section content goes by deleteLater: let it go.
void settle() {
    // Deferred deletions wait for an event loop, which a test body does not run, so they are
    // delivered by hand. The null receiver means those of all objects.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Adds to the sheet document a way to switch the project's board and to read the labels in a
// section.
struct BoardPinFixture : test::SheetDocument {
    void useBoard(const char* profile) {
        // setAttribute takes the value first and the attribute name second.
        project().root()->setAttribute(std::string(profile), "PROFILE");
    }
    /// The visible labels of a section, after the deferred deletion of replaced content.
    static QStringList texts(QWidget& section, const char* name = nullptr) {
        // Without this, labels of replaced content would still be found as children and counted.
        settle();
        QStringList found;
        for (QLabel* label : section.findChildren<QLabel*>()) {
            if (name == nullptr || label->objectName() == name) {
                found.append(label->text());
            }
        }
        return found;
    }
};

TEST_F(BoardPinFixture, EachBoardOffersItsChannels) {
    const struct {
        const char* profile;
        const BoardPinout& board;
        std::size_t inputs;
        std::size_t outputs;
    } cases[] = {
        {"Braxo-P", BoardPinout::braxoP(), 16, 20},
        {"Tarvik ZariZez", BoardPinout::zariZez(), 7, 7},
        {"Tarvik micro:bit", BoardPinout::microbit(), 8, 8},
        {"ESP32-DevKit", BoardPinout::esp32(), 8, 8},
        {"Tarvik ESP8266", BoardPinout::esp8266(), 4, 5},
        {"Tarvik Uno", BoardPinout::unoR3(), 6, 6},
    };
    for (const auto& c : cases) {
        // Addresses are compared, so forProfile has to return the very same pinout object and not
        // an equal copy.
        EXPECT_EQ(&BoardPinout::forProfile(c.profile), &c.board) << c.profile;
        EXPECT_EQ(DigitalPinSection::offeredChannels("8xDI", c.board).size(), c.inputs)
            << c.profile;
        EXPECT_EQ(DigitalPinSection::offeredChannels("8xDO", c.board).size(), c.outputs)
            << c.profile;
    }
    EXPECT_EQ(DigitalPinSection::channelHelp("8xDI", 6, BoardPinout::braxoP()),
              "DIO6 – TL1 / LED1 (zelená)");
    EXPECT_EQ(DigitalPinSection::channelHelp("8xDO", 15, BoardPinout::braxoP()), "DIO15");
    // Input channel 0 is wired to GPIO13 on this board, so its help must mention that number.
    EXPECT_TRUE(DigitalPinSection::channelHelp("8xDI", 0, BoardPinout::esp32()).contains("13"));
}

TEST_F(BoardPinFixture, TheLastTickedChannelStays) {
    std::set<int> pins{3, 5};
    // The section works on the caller's set, so each click can be checked in pins directly.
    DigitalPinSection section(pins, "8xDI", BoardPinout::braxoP());
    section.findChild<QCheckBox*>("DI3")->click();
    EXPECT_EQ(pins, std::set<int>{5});
    // A click replaces the section's content, so the old boxes are deleted first and the next box
    // is looked up anew.
    settle();
    QCheckBox* last = section.findChild<QCheckBox*>("DI5");
    last->click();
    // Channel 5 is the last one left, so the click is refused: the set keeps it, and the box found
    // afterwards is ticked again.
    EXPECT_EQ(pins, std::set<int>{5});
    settle();
    EXPECT_TRUE(section.findChild<QCheckBox*>("DI5")->isChecked());
}

TEST_F(BoardPinFixture, QuickChoicesOnTheSchoolBoardAreStoredAsMasks) {
    const QvnModule inputs = add("8xDI");
    const QvnModule outputs = add("8xDO", {200, 40});
    // Bits 4, 5 and 6 give $0070. The segment display reaches up to channel 13, so its count is
    // 14. The rows with no stored value follow on the same module, so they also prove that the
    // earlier attribute is removed.
    const struct {
        const QvnModule& module;
        const char* choice;
        const char* attribute;
        std::optional<std::string> stored;
    } cases[] = {
        {inputs, "Tlačítka shieldu (4, 5, 6)", "PIN_MASK", "$0070"},
        {inputs, "DI0–7", "PIN_MASK", std::nullopt},
        {outputs, "Segmentovka (2, 3, 7–13)", "PIN_COUNT", "14"},
        {outputs, "DO0–7", "PIN_COUNT", std::nullopt},
    };
    for (const auto& c : cases) {
        ModuleConfigSheet sheet(document, c.module.id());
        test::button(sheet, QString::fromUtf8(c.choice))->click();
        sheet.save();
        EXPECT_EQ(c.module.node->attribute(c.attribute), c.stored) << c.choice;
    }
    ModuleConfigSheet sheet(document, outputs.id());
    // Of the default eight channels, 1 and 3 to 7 are hidden: 2 + 8 + 16 + 32 + 64 + 128 = 250,
    // which is $00FA. PIN_COUNT stays out because no channel goes beyond 7.
    sheet.state().digitalPins = {0, 2};
    sheet.save();
    EXPECT_FALSE(outputs.node->attribute("PIN_COUNT"));
    EXPECT_EQ(outputs.node->attribute("HIDDEN_PIN_MASK"), "$00FA");
}

TEST_F(BoardPinFixture, OlderChannelsAreNamedUntilAllAvailablePinsArePicked) {
    useBoard("Tarvik Uno");
    const QvnModule outputs = add("8xDO");
    ModuleConfigSheet sheet(document, outputs.id());
    auto* section = sheet.findChild<DigitalPinSection*>();
    ASSERT_NE(section, nullptr);
    // The block starts with channels 0 to 7, but the Uno offers just 0 to 5, so the leftover ones
    // are named in a single label.
    EXPECT_EQ(texts(*section, "olderChannels").size(), 1);
    test::button(*section, "Všechny dostupné piny")->click();
    EXPECT_EQ(sheet.state().digitalPins, (std::set<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_TRUE(texts(*section, "olderChannels").isEmpty());
    sheet.save();
    EXPECT_EQ(PlanBuilder::activePins(outputs, BlockCatalog::shared()),
              (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

TEST_F(BoardPinFixture, AnalogWarningsNameDoubledOccupiedAndAdc2Pins) {
    const std::map<int, QString> usage{{13, "Tlacitka (8xDI)"}, {14, " (8xDI)"}};
    // An unconnected channel is an empty optional and never counts as a doubled pin. The ADC2 note
    // lists a pin once per channel, so GPIO25 appears twice. A module without a name leaves the
    // space before its type, hence the two spaces in the GPIO14 warning.
    const struct {
        std::vector<std::optional<int>> pins;
        QStringList warnings;
        QString adc2;
    } cases[] = {
        {{25, 25, std::nullopt},
         {"Stejný pin u dvou kanálů: GPIO25."},
         "Piny ADC2 (GPIO25, GPIO25) ESP32"},
        {{13, 36}, {"GPIO13 už používá Tlacitka (8xDI)."}, "Piny ADC2 (GPIO13) ESP32"},
        {{14, 36}, {"GPIO14 už používá  (8xDI)."}, "Piny ADC2 (GPIO14) ESP32"},
        {{36, 39}, {}, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AnalogPinSection::warnings(c.pins, usage), c.warnings);
        const QString note = AnalogPinSection::adc2Note(c.pins, BoardPinout::esp32());
        // An empty expectation means no note at all; otherwise only the beginning of the note is
        // compared.
        EXPECT_TRUE(c.adc2.isEmpty() ? note.isEmpty() : note.startsWith(c.adc2))
            << note.toStdString();
    }
}

TEST_F(BoardPinFixture, AnalogPinsOnTheEsp32AreStoredAsTyped) {
    useBoard("ESP32-DevKit");
    const QvnModule digital = add("8xDI");
    digital.node->setAttribute(std::string("Tlacitka"), "NAME");
    // The module has no pins of its own set, so its use of GPIO13 comes from the board's default
    // wiring.
    EXPECT_EQ(AnalogPinSection::pinUsage(project(), BoardPinout::esp32()).at(13),
              "Tlacitka (8xDI)");
    const QvnModule analog = add("8xAI", {200, 40});
    ModuleConfigSheet sheet(document, analog.id());
    auto* section = sheet.findChild<AnalogPinSection*>();
    ASSERT_NE(section, nullptr);
    auto* first = section->findChild<QComboBox*>("channel0");
    EXPECT_EQ(first->itemText(0), "nezapojeno");
    EXPECT_EQ(first->findText("GPIO25 (ADC2)"), 7);
    // Qt emits activated for a user's choice and not for an index set in code, so the test sends
    // it. Entry 0 is the unconnected one.
    emit first->activated(0);
    sheet.save();
    // Channel 0 is now -1, meaning unconnected. The other seven were not touched and are written
    // out with the board's defaults, the last two of which are unconnected as well.
    EXPECT_EQ(analog.node->attribute("AI_PINS"), "-1,39,34,35,32,33,-1,-1");

    ModuleConfigSheet again(document, analog.id());
    auto* defaults = again.findChild<AnalogPinSection*>();
    test::button(*defaults, "Výchozí piny desky")->click();
    again.save();
    // Going back to the defaults removes the list, so the module follows the board again.
    EXPECT_FALSE(analog.node->attribute("AI_PINS"));

    useBoard("Braxo-P");
    ModuleConfigSheet school(document, analog.id());
    // The analog section depends on the board: on this one the same module gets none.
    EXPECT_EQ(school.findChild<AnalogPinSection*>(), nullptr);
}

} // namespace
} // namespace tarvik

/*
 * Checks which sections a module's configuration sheet shows and how their fields read and write
 * attributes. Each test adds a module, opens a ModuleConfigSheet on its ID, works the widgets by
 * object name and calls save, since edits stay in the sheet's state until then. A new sheet is
 * opened whenever the attributes have changed, because the sections are built for the module as it
 * was. Values that are untouched or equal to the default must not appear as new attributes.
 */
#include "sheets/ConfigSections.h"

#include "SheetTestSupport.h"

#include "macros/CustomBlock.h"
#include "sheets/MacroPinsEditor.h"
#include "sheets/MicrobitPatternEditor.h"
#include "sheets/ModuleConfigSheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSpinBox>
#include <QTest>

namespace tarvik {
namespace {

// Titles come in the order of the widget tree, so comparing the lists checks the order of the
// sections as well as their presence.
QStringList headers(ModuleConfigSheet& sheet) {
    QStringList titles;
    for (QGroupBox* box : sheet.findChildren<QGroupBox*>()) {
        titles.append(box->title());
    }
    return titles;
}

// Finds the label that a form layout pairs with the field. It gives an empty string if the field's
// parent has no form layout or the row has no label.
QString formLabel(QWidget* field) {
    auto* form = qobject_cast<QFormLayout*>(field->parentWidget()->layout());
    QWidget* label = form != nullptr ? form->labelForField(field) : nullptr;
    return label != nullptr ? qobject_cast<QLabel*>(label)->text() : QString();
}

struct ConfigSectionsFixture : test::SheetDocument {};

TEST_F(ConfigSectionsFixture, EachTypeShowsItsSections) {
    // The first title is the module's type and the rest are its own sections. A Macro that names
    // no macro page gets no section beyond the first.
    const struct {
        const char* type;
        QStringList headers;
    } cases[] = {
        {"IntVar", {"IntVar", "Simulace"}},
        {"Value", {"Value", "Zobrazení", "Akce"}},
        {"Timer", {"Timer", "Časovač"}},
        {"OledPrint", {"OledPrint", "Text na displeji"}},
        {"MicrobitMatrix", {"MicrobitMatrix", "Matice 5×5 LED"}},
        {"MicrobitDisplay", {"MicrobitDisplay", "Displej micro:bitu (5×5)"}},
        {"Q7NWLongMtx", {"Q7NWLongMtx", "Matice"}},
        {"CalibTransf", {"CalibTransf", "Transformace"}},
        {"RS", {"RS", "Klopný obvod"}},
        {"Div", {"Div", "Volitelné piny"}},
        {"And", {"And", "Vstupy"}},
        {"Macro", {"Macro"}},
    };
    for (const auto& c : cases) {
        ModuleConfigSheet sheet(document, add(c.type).id());
        EXPECT_EQ(headers(sheet), c.headers) << c.type;
    }
    const QvnModule io = add("Macro IO");
    const struct {
        const char* kind;
        QString header;
    } kinds[] = {{"0", "Vstupy makra"}, {"1", "Výstupy makra"}, {"2", "Parametry makra"}};
    for (const auto& k : kinds) {
        // The same module is used for all kinds, so only KIND can account for the different
        // section.
        io.node->setAttribute(std::string(k.kind), "KIND");
        ModuleConfigSheet sheet(document, io.id());
        EXPECT_EQ(headers(sheet), QStringList({"Macro IO", k.header}));
    }
    // A kind outside 0 to 2 must leave the section out and not fall back to one of the three.
    io.node->setAttribute(std::string("7"), "KIND");
    ModuleConfigSheet unknown(document, io.id());
    EXPECT_EQ(headers(unknown), QStringList({"Macro IO"}));
}

TEST_F(ConfigSectionsFixture, PickersShowDefaultsAndWriteOnlyWhatIsPicked) {
    const QvnModule value = add("Value");
    // With STYLE absent the picker has to show its default, and with MODE at 9 it has no matching
    // entry to show.
    value.node->removeAttribute("STYLE");
    value.node->setAttribute(std::string("9"), "MODE");
    {
        ModuleConfigSheet sheet(document, value.id());
        auto* style = sheet.findChild<QComboBox*>("STYLE");
        EXPECT_EQ(style->currentText(), "Hodnota");
        EXPECT_EQ(formLabel(style), "Styl");
        EXPECT_EQ(sheet.findChild<QComboBox*>("MODE")->currentIndex(), -1) << "9 matches none";
        sheet.save();
        // Saving an untouched sheet neither writes the displayed default nor replaces the unknown
        // value.
        EXPECT_FALSE(value.node->attribute("STYLE"));
        EXPECT_EQ(value.node->attribute("MODE"), "9");
    }
    const QvnModule flipFlop = add("RS");
    // The order matters: the first row stores 1, and the second picks the default entry, which
    // must remove that attribute again.
    const struct {
        int choice;
        std::optional<std::string> stored;
    } priorities[] = {{1, "1"}, {0, std::nullopt}};
    for (const auto& p : priorities) {
        ModuleConfigSheet sheet(document, flipFlop.id());
        auto* priority = sheet.findChild<QComboBox*>("PRIORITY_R");
        priority->setCurrentIndex(p.choice);
        // Setting the index in code does not emit activated, the signal Qt sends for a user's
        // choice, so it is emitted by hand.
        emit priority->activated(p.choice);
        sheet.save();
        EXPECT_EQ(flipFlop.node->attribute("PRIORITY_R"), p.stored);
    }
}

TEST_F(ConfigSectionsFixture, NoValueToggleReadsAnyCaseAndWritesTrueOrRemoves) {
    const QvnModule print = add("LcdPrint");
    print.node->setAttribute(std::string("TRUE"), "NO_VALUE");
    {
        ModuleConfigSheet sheet(document, print.id());
        auto* box = sheet.findChild<QCheckBox*>("NO_VALUE");
        EXPECT_TRUE(box->isChecked());
        box->click();
        sheet.save();
        // Unticking removes the attribute; no False is written.
        EXPECT_FALSE(print.node->attribute("NO_VALUE"));
    }
    ModuleConfigSheet sheet(document, print.id());
    sheet.findChild<QCheckBox*>("NO_VALUE")->click();
    sheet.save();
    // The value is always written as True, whatever case was read earlier.
    EXPECT_EQ(print.node->attribute("NO_VALUE"), "True");
}

TEST_F(ConfigSectionsFixture, SteppersStopAtTheirLimits) {
    const struct {
        const char* type;
        const char* stepper;
        int min;
        int max;
        const char* prefix;
    } cases[] = {
        {"And", "inputs", 1, 16, "Počet vstupů: "},
        {"CalibTransf", "points", 2, 17, "Počet bodů: "},
        {"Q7NWIntMtx", "rows", 0, 64, "Řádků: "},
        {"Q7NWFloatMtx", "cols", 0, 64, "Sloupců: "},
    };
    for (const auto& c : cases) {
        ModuleConfigSheet sheet(document, add(c.type).id());
        auto* box = sheet.findChild<QSpinBox*>(c.stepper);
        ASSERT_NE(box, nullptr) << c.stepper;
        EXPECT_EQ(box->minimum(), c.min);
        EXPECT_EQ(box->maximum(), c.max);
        EXPECT_EQ(box->prefix(), QString::fromUtf8(c.prefix));
        // QSpinBox clamps values set in code. For the And block 1000 becomes 16 and then -5
        // becomes 1, so the lower limit is what remains.
        box->setValue(1000);
        box->setValue(-5);
        EXPECT_EQ(box->value(), c.min);
    }
}

TEST_F(ConfigSectionsFixture, ThreadsWithoutAKnownIntervalShowAQuestionMark) {
    // An interval that cannot be found puts a question mark where the milliseconds would be.
    EXPECT_EQ(ConfigSections::threadLabel("Rychlé", 99, ""), "Rychlé (? ms)");
}

TEST_F(ConfigSectionsFixture, MacroSectionTellsCustomBlocksAndMissingPages) {
    const CustomBlock::Spec spec{
        .inputs = {{"x", "I"}}, .params = {}, .outputs = {{"y", "I"}}, .code = "y = x + 1;"};
    // The custom block has to exist in the project before addMacroBlock can place it by name.
    ASSERT_TRUE(CustomBlock::apply("Plus", spec, project(), BlockCatalog::shared()).errors.empty());
    const QvnModule plus =
        *project().addMacroBlock("Plus", page, {40, 200}, BlockCatalog::shared());
    {
        ModuleConfigSheet sheet(document, plus.id());
        EXPECT_EQ(headers(sheet), QStringList({"Macro", "Makro"}));
        ASSERT_NE(sheet.findChild<QLabel*>("source"), nullptr);
        EXPECT_EQ(sheet.findChild<QLabel*>("source")->text(), "y = x + 1;");
        EXPECT_EQ(sheet.findChild<QLabel*>("missingMacro"), nullptr);
        // The remark for custom blocks is searched by its text among all labels of the sheet.
        bool custom = false;
        for (QLabel* label : sheet.findChildren<QLabel*>()) {
            custom = custom || label->text() == "Vlastní blok";
        }
        EXPECT_TRUE(custom);
    }
    // Only the reference in the module changes. No page has this name, so the sheet must show the
    // missing page, with a star before its name, in place of the source.
    plus.node->setAttribute(std::string("Smazane"), "MACRO_NAME");
    ModuleConfigSheet sheet(document, plus.id());
    ASSERT_NE(sheet.findChild<QLabel*>("missingMacro"), nullptr);
    EXPECT_EQ(sheet.findChild<QLabel*>("missingMacro")->text(), "List *Smazane v projektu chybí.");
    EXPECT_EQ(sheet.findChild<QLabel*>("source"), nullptr);
}

TEST_F(ConfigSectionsFixture, HostedEditorsWriteThroughTheSheet) {
    const QvnModule matrix = add("MicrobitMatrix");
    matrix.node->removeAttribute("PATTERN");
    {
        ModuleConfigSheet sheet(document, matrix.id());
        auto* editor = sheet.findChild<MicrobitPatternEditor*>();
        ASSERT_NE(editor, nullptr);
        // The click near the top left corner lights the first LED, which is the first character of
        // the pattern. Rows run from top to bottom with slashes between them, and the other 24
        // cells come from the pattern the editor shows when the attribute is absent.
        QTest::mouseClick(editor->canvas(), Qt::LeftButton, {}, QPoint(19, 19));
        EXPECT_FALSE(matrix.node->attribute("PATTERN")) << "only OK writes";
        sheet.save();
        EXPECT_EQ(matrix.node->attribute("PATTERN"), "11010/11111/11111/01110/00100");
    }
    const QvnModule io = add("Macro IO");
    // Kind 2 stands for macro parameters, which is why the new pin's name is expected to begin
    // with Par.
    io.node->setAttribute(std::string("2"), "KIND");
    io.node->setAttribute(std::string("*M"), "PAGE");
    ModuleConfigSheet sheet(document, io.id());
    sheet.show();
    auto* pins = sheet.findChild<MacroPinsEditor*>();
    ASSERT_NE(pins, nullptr);
    // The growth is compared and not a fixed count, so the pins the sheet starts with do not
    // matter.
    const std::size_t before = sheet.state().macroPins.size();
    test::button(*pins, "Nový pin")->click();
    // This must stop the test on failure, because back() may not be called on an empty list.
    ASSERT_EQ(sheet.state().macroPins.size(), before + 1);
    EXPECT_TRUE(sheet.state().macroPins.back().name.starts_with("Par"));
}

} // namespace
} // namespace tarvik

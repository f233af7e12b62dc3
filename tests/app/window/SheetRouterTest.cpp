/*
 * Checks how fields of the editor state turn into sheets over a window. A test sets a field, asks
 * the router for the sheet under that field's name and closes it, after which the field must be
 * empty again, so state and sheet stay in step both ways. The router gets a set of board services
 * that here append their names to a list, which lets the last test check the order of calls. The
 * tests need no event loop between setting a field and finding its sheet, because the sheet is
 * expected at once.
 */
#include "window/SheetRouter.h"

#include "connection/FirmwareSheet.h"
#include "connection/PlcSheet.h"
#include "connection/UnitConfigSheet.h"

#include "app/ShellTestSupport.h"
#include "app/account/AccountFakes.h"
#include "app/connection/ConnectionTestSupport.h"

#include "canvas/GraphicConfigSheet.h"
#include "canvas/OutPinPropertiesSheet.h"
#include "canvas/WirePropertiesSheet.h"
#include "connection/UnitConfigSheet.h"
#include "sheets/ConstantsSheet.h"
#include "sheets/CustomBlockSheet.h"
#include "sheets/HistorySheet.h"
#include "sheets/ImportPageSheet.h"
#include "sheets/ModuleConfigSheet.h"
#include "sheets/ModuleListSheet.h"
#include "sheets/ProjectPropertiesSheet.h"
#include "sheets/SelectMacroSheet.h"
#include "sheets/VariableListSheet.h"
#include "shell/BlockHelpSheet.h"
#include "shell/EditorState.h"
#include "shell/PinValueSheet.h"
#include "shell/QvnDocument.h"
#include "visualisation/OrvaneBoardSheet.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace tarvik {
namespace {

/// A window with its sheet routing over the semafor project.
class SheetRouterTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<QWidget>();
        // The document, the state and the router are made with the window as their parent, so the
        // plain pointers are not deleted by hand and become invalid once TearDown resets the
        // window.
        document = QvnDocument::open(test::dataFile("shell/semafor.qvn"), window.get());
        state = new EditorState(window.get());
        SheetRouter::BoardServices board{
            .stopSimulation = [this] { services.append("stopSimulation"); },
            .startWatch = [this] { services.append("startWatch"); },
            .stopWatch = [this] { services.append("stopWatch"); },
            .startLogoDrive = [this] { services.append("startLogoDrive"); },
            .releasePort =
                [this](std::function<void()> done) {
                    // Calls done straight away, as if the port were free at once, so a caller's
                    // follow-up step has run by the time releasePort returns.
                    services.append("releasePort");
                    done();
                },
            .watch = &watch,
            .account = accounts.account.get(),
            .settings = &settings.store,
        };
        router = new SheetRouter(*document, *state, window.get(), board);
        window->show();
    }

    void TearDown() override {
        // The window goes first because the router holds pointers to the watch, the account and
        // the settings, which are members of the fixture and live on until after TearDown.
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QDialog* shown(const char* field) {
        QDialog* sheet = router->sheet(QString::fromUtf8(field));
        // A sheet that exists but is hidden counts as none, so callers need not care whether a
        // closed sheet has been deleted yet.
        return sheet != nullptr && sheet->isVisible() ? sheet : nullptr;
    }

    std::unique_ptr<QWidget> window;
    QvnDocument* document = nullptr;
    EditorState* state = nullptr;
    SheetRouter* router = nullptr;
    QStringList services;
    connection_test::TemporarySettings settings;
    // Built from the settings' store, so it must stay declared after them.
    WatchController watch{settings.store};
    test::AccountFixture accounts;
};

TEST_F(SheetRouterTest, EveryFieldPresentsItsSheetAndClosingItClearsTheField) {
    struct Case {
        // The name the router files the sheet under; ask sets the matching state field and asking
        // reads it back.
        const char* field;
        std::function<void(EditorState&)> ask;
        std::function<bool(const EditorState&)> asking;
        const char* title;
    };
    using S = const EditorState&;
    const Case cases[] = {
        {"showBoardSheet", [](EditorState& s) { s.setShowBoardSheet(true); },
         [](S s) { return s.showBoardSheet(); }, "Vizualizace z desky"},
    };
    for (const Case& c : cases) {
        // Checked before asking too, so a sheet left open by something else cannot pass for the
        // new one.
        EXPECT_EQ(shown(c.field), nullptr) << c.field;
        c.ask(*state);
        QDialog* sheet = shown(c.field);
        ASSERT_NE(sheet, nullptr) << c.field;
        EXPECT_EQ(sheet->windowTitle(), QString::fromUtf8(c.title)) << c.field;
        EXPECT_NE(qobject_cast<OrvaneBoardSheet*>(sheet), nullptr) << c.field;
        EXPECT_EQ(sheet->parentWidget(), window.get()) << c.field;

        sheet->reject();
        // Closing the sheet has to reach back to the state. A field left set would claim a sheet
        // that is no longer on screen.
        EXPECT_FALSE(c.asking(*state)) << c.field << ": closing clears the field";
        EXPECT_EQ(shown(c.field), nullptr) << c.field;
    }
}

TEST_F(SheetRouterTest, BoardSheetsAreTheRealOnes) {
    state->setPlcAction(PlcActionTarget{.action = PlcAction::compile});
    auto* plc = qobject_cast<PlcSheet*>(shown("plcAction"));
    ASSERT_NE(plc, nullptr);
    EXPECT_EQ(plc->windowTitle(), QStringLiteral("Výsledky kompilace"));
    // The result is there without pressing anything or waiting: compiling happens while the sheet
    // opens.
    EXPECT_TRUE(plc->program().has_value()) << "compiled on opening";
    plc->reject();
    EXPECT_FALSE(state->plcAction().has_value());

    state->setShowFirmware(true);
    auto* firmware = qobject_cast<FirmwareSheet*>(shown("showFirmware"));
    ASSERT_NE(firmware, nullptr);
    firmware->reject();
    EXPECT_FALSE(state->showFirmware());

    state->setShowUnitConfig(true);
    auto* sheet = qobject_cast<UnitConfigSheet*>(shown("showUnitConfig"));
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->windowTitle(), QStringLiteral("Nastavení jednotky"));
    EXPECT_EQ(sheet->parentWidget(), window.get());
    sheet->reject();
    EXPECT_FALSE(state->showUnitConfig());
}

TEST_F(SheetRouterTest, ANewTargetReplacesTheSheetAndClearingTheFieldClosesIt) {
    state->setPlcAction(PlcActionTarget{.action = PlcAction::compile});
    // Guarded, because replacing the sheet may delete it; the pointer then reads as null instead
    // of dangling, and the check below accepts either a deleted or a hidden sheet.
    QPointer<QDialog> first = shown("plcAction");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->windowTitle(), QString::fromUtf8("Výsledky kompilace"));

    // The same action again is a request of its own: a new sheet, and the field stays set.
    state->setPlcAction(PlcActionTarget{.action = PlcAction::compile});
    QDialog* second = shown("plcAction");
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first.data());
    EXPECT_TRUE(first == nullptr || !first->isVisible());
    // Closing a sheet normally clears its field. Here the old sheet closes because of a new
    // request, and clearing then would wipe that request.
    EXPECT_TRUE(state->plcAction().has_value()) << "the replaced sheet must not clear the field";

    // Nothing new for a target of the same identity.
    state->setExplainBlock(ConfigTarget{.id = 8});
    QDialog* explain = shown("explainBlock");
    // A block target is told apart by its ID, so asking for 8 twice keeps the open sheet, whereas
    // a repeated PLC action above is a new request even with equal contents.
    state->setExplainBlock(ConfigTarget{.id = 8});
    EXPECT_EQ(shown("explainBlock"), explain);

    state->setPlcAction(std::nullopt);
    state->setShowCheck(true);
    // Set and cleared in turn, so the sheet opened by the first call must be gone after the
    // second.
    state->setShowCheck(false);
    EXPECT_EQ(shown("plcAction"), nullptr);
    EXPECT_EQ(shown("showCheck"), nullptr);
}

TEST_F(SheetRouterTest, PinWireGraphicAndHelpSheetsAreTheRealOnes) {
    const PinRef output{.moduleID = 8, .side = PinRef::Side::output, .index = 0};
    state->setOutPinProperties(PinTarget{.pin = output});
    EXPECT_NE(qobject_cast<OutPinPropertiesSheet*>(shown("outPinProperties")), nullptr);
    state->setWireProperties(
        WireTarget{.target = {.moduleID = 8, .side = PinRef::Side::input, .index = 0}});
    EXPECT_NE(qobject_cast<WirePropertiesSheet*>(shown("wireProperties")), nullptr);
    state->setGraphicConfig(ConfigTarget{.id = 0});
    QDialog* graphic = shown("graphicConfig");
    ASSERT_NE(qobject_cast<GraphicConfigSheet*>(graphic), nullptr);
    graphic->reject();
    EXPECT_EQ(state->graphicConfig(), std::nullopt);

    state->setPinValueEdit(
        PinTarget{.pin = {.moduleID = 8, .side = PinRef::Side::input, .index = 0}});
    auto* first = qobject_cast<PinValueSheet*>(shown("pinValueEdit"));
    ASSERT_NE(first, nullptr);
    // Leaves text in the first sheet that would show up again if the router reused the sheet for
    // the next pin.
    first->field()->setText(QStringLiteral("typed"));

    // Another pin while the sheet is open: a new sheet for it, not the typed text.
    state->setPinValueEdit(
        PinTarget{.pin = {.moduleID = 8, .side = PinRef::Side::input, .index = 1}});
    auto* second = qobject_cast<PinValueSheet*>(shown("pinValueEdit"));
    ASSERT_NE(second, nullptr);
    // The two targets differ only in the index, 0 and 1 on the same side of module 8, and that is
    // enough to make them different requests.
    EXPECT_NE(second, first);
    EXPECT_NE(second->field()->text(), QStringLiteral("typed"));
    second->reject();
    EXPECT_EQ(state->pinValueEdit(), std::nullopt);

    state->setHelpBlock(QStringLiteral("NoSuchType"));
    QDialog* help = shown("helpBlock");
    ASSERT_NE(qobject_cast<BlockHelpSheet*>(help), nullptr) << "an unknown type still shows";
    // Accepting must clear the field just as rejecting does for the sheets above.
    help->accept();
    EXPECT_EQ(state->helpBlock(), std::nullopt);
}

TEST_F(SheetRouterTest, EditorSheetsAreTheRealOnes) {
    // The same round repeats below for each field: set it, find the sheet by the field's name,
    // cast it to the expected class, close it and see the field cleared. The cast gives nullptr
    // for any other dialog, so a wrong sheet fails before it is closed.
    state->setConfigModule(ConfigTarget{.id = 8});
    QDialog* config = shown("configModule");
    ASSERT_NE(qobject_cast<ModuleConfigSheet*>(config), nullptr);
    config->reject();
    EXPECT_EQ(state->configModule(), std::nullopt);

    state->setMacroPlacement(MacroPlacement{.point = {70, 70}, .page = "Řízení"});
    QDialog* macro = shown("macroPlacement");
    ASSERT_NE(qobject_cast<SelectMacroSheet*>(macro), nullptr);
    macro->reject();
    EXPECT_EQ(state->macroPlacement(), std::nullopt);

    state->setShowProjectProperties(true);
    QDialog* properties = shown("showProjectProperties");
    ASSERT_NE(qobject_cast<ProjectPropertiesSheet*>(properties), nullptr);
    properties->reject();
    EXPECT_FALSE(state->showProjectProperties());

    state->setShowConstants(true);
    QDialog* constants = shown("showConstants");
    ASSERT_NE(qobject_cast<ConstantsSheet*>(constants), nullptr);
    constants->reject();
    EXPECT_FALSE(state->showConstants());

    state->setCustomBlockEdit(CustomBlockTarget{.name = "Filtr"});
    QDialog* custom = shown("customBlockEdit");
    ASSERT_NE(qobject_cast<CustomBlockSheet*>(custom), nullptr);
    EXPECT_EQ(custom->windowTitle(), "Upravit blok");
    custom->reject();
    EXPECT_EQ(state->customBlockEdit(), std::nullopt);

    state->setShowImportPage(true);
    QDialog* import = shown("showImportPage");
    ASSERT_NE(qobject_cast<ImportPageSheet*>(import), nullptr);
    import->reject();
    EXPECT_FALSE(state->showImportPage());

    state->setShowHistory(true);
    QDialog* history = shown("showHistory");
    ASSERT_NE(qobject_cast<HistorySheet*>(history), nullptr);
    history->reject();
    EXPECT_FALSE(state->showHistory());

    state->setShowModuleList(true);
    QDialog* modules = shown("showModuleList");
    ASSERT_NE(qobject_cast<ModuleListSheet*>(modules), nullptr);
    modules->reject();
    EXPECT_FALSE(state->showModuleList());

    state->setShowVariableList(true);
    QDialog* variables = shown("showVariableList");
    ASSERT_NE(qobject_cast<VariableListSheet*>(variables), nullptr);
    variables->reject();
    EXPECT_FALSE(state->showVariableList());
}

TEST_F(SheetRouterTest, TheEditorMessageIsAnAlertThatOkClears) {
    // The field is optional, so an empty text is a set value and differs from std::nullopt, the
    // state with no message.
    state->setEditorMessage(QString());
    auto* alert = qobject_cast<QMessageBox*>(shown("editorMessage"));
    ASSERT_NE(alert, nullptr) << "an empty message is still a message";
    EXPECT_EQ(alert->windowTitle(), QStringLiteral("Tarvik"));
    EXPECT_EQ(alert->text(), QString());
    // Clicks the real button instead of calling accept, so the way from the button to the cleared
    // field is covered as well.
    QTest::mouseClick(alert->button(QMessageBox::Ok), Qt::LeftButton);
    EXPECT_EQ(state->editorMessage(), std::nullopt);

    state->setEditorMessage(QStringLiteral("Blok nejde vložit."));
    alert = qobject_cast<QMessageBox*>(shown("editorMessage"));
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->text(), QStringLiteral("Blok nejde vložit."));

    // A block name from the account service is shown as typed, never as markup.
    state->setEditorMessage(QStringLiteral("<b>Blikač</b> nejde vložit."));
    // Fetched again, because the earlier alert is still open when this message arrives and the
    // pointer from before may belong to a replaced one.
    alert = qobject_cast<QMessageBox*>(shown("editorMessage"));
    ASSERT_NE(alert, nullptr);
    // With Qt's automatic text format the tags would be taken as rich text and the name shown in
    // bold without them; plain text keeps "<b>" visible.
    EXPECT_EQ(alert->textFormat(), Qt::PlainText);
}

TEST_F(SheetRouterTest, SheetCallbacksActOnTheWindow) {
    // Starts with three modules selected to show that placing a macro replaces the selection with
    // 12 and does not add to it.
    state->setSelection({1, 2, 3});
    router->macroPlaced(12);
    EXPECT_EQ(state->selectedModuleID(), 12);
    EXPECT_EQ(state->selection(), (std::set<std::int64_t>{12}));
    // The page has not been set in this test, so it is still empty, and placing a macro must leave
    // it so.
    EXPECT_EQ(state->page(), QString()) << "the page stays";

    router->pageImported(QStringLiteral("Dovezený"));
    EXPECT_EQ(state->page(), QStringLiteral("Dovezený"));

    // Watching stops the simulation first; driving a LOGO! stops the watch and the simulation.
    router->watchBoard();
    // The list keeps the order of calls, so this comparison fails if the watch starts before the
    // simulation has been stopped.
    EXPECT_EQ(services, (QStringList{"stopSimulation", "startWatch"}));
    services.clear();
    router->driveLogo();
    EXPECT_EQ(services, (QStringList{"stopWatch", "stopSimulation", "startLogoDrive"}));
    services.clear();
    bool released = false;
    router->releasePort([&released] { released = true; });
    EXPECT_EQ(services, (QStringList{"releasePort"}));
    // The callback given to the router has to arrive at the board service, which calls it at once,
    // so the flag is already set here.
    EXPECT_TRUE(released);
}

} // namespace
} // namespace tarvik

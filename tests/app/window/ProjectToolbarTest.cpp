/*
 * Exercises a project toolbar against a real document, editor state and settings file, with a
 * fresh set for each test. Most tests press an item or change the state behind it, then read the
 * other side: presses must land in the document, the state or an emitted command, and outside
 * changes must show in the items, picker and zoom label. The last test compares the texts of the
 * share menu while services start and stop for one document. Appearance is the exception to the
 * fresh set, as it is applied through static calls that outlive a test.
 */
#include "window/ProjectToolbar.h"

#include "app/ControlledEditorState.h"
#include "catalog/PlcProfiles.h"
#include "connection/BoardConnections.h"
#include "settings/SettingsStore.h"
#include "shell/Appearance.h"
#include "shell/BoardDisplayName.h"
#include "shell/EditorState.h"
#include "shell/QvnDocument.h"
#include "visualisation/OrvaneLanServer.h"
#include "visualisation/OrvaneRemoteControl.h"
#include "visualisation/OrvaneRemoteHub.h"
#include "visualisation/OrvaneScadaRunner.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using Status = ProjectToolbar::SimulationStatus;

// Members are built in this order and destroyed in reverse. The settings path needs the directory,
// and the toolbar is built from the four objects above it, so it has to stay last.
struct ToolbarFixture : ::testing::Test {
    QTemporaryDir dir;
    SettingsStore settings{dir.filePath("settings.json").toStdString()};
    QvnDocument document;
    EditorState state;
    const PlcProfiles& profiles = PlcProfiles::shared();
    ProjectToolbar toolbar{document, state, profiles, settings};

    // Reads the attribute straight from the project root, so a test can tell a missing profile
    // (nullopt) from the default the picker displays.
    std::optional<std::string> profile() { return document.project().root()->attribute("PROFILE"); }
    // Plays a user's choice. QComboBox sends activated only for user interaction, not for
    // setCurrentIndex, so it is emitted by hand. The name must match an entry's data exactly,
    // because findData gives -1 otherwise and the picker would be left with no entry selected.
    void choose(const QString& profile) {
        QComboBox* picker = toolbar.profilePicker();
        picker->setCurrentIndex(picker->findData(profile));
        emit picker->activated(picker->currentIndex());
    }
};

TEST_F(ToolbarFixture, ProfilePickerListsTheProfilesInOrderAndShowsTheCanonicalOne) {
    QComboBox* picker = toolbar.profilePicker();
    const std::vector<std::string> names = profiles.profileNames();
    // Fatal on a mismatch, because the loop below indexes names by the picker's row.
    ASSERT_EQ(picker->count(), static_cast<int>(names.size()));
    for (int i = 0; i < picker->count(); ++i) {
        const QString name = QString::fromStdString(names[static_cast<std::size_t>(i)]);
        EXPECT_EQ(picker->itemData(i).toString(), name);
        EXPECT_EQ(picker->itemText(i), boardDisplayName(name, profiles));
    }
    EXPECT_EQ(picker->width(), 170);

    // No PROFILE and an unknown one show the school board; showing writes nothing.
    document.project().root()->removeAttribute("PROFILE");
    // The attribute was changed directly on the tree. The checks below expect the picker to have
    // caught up once this step is registered. The copy is taken after the edit, so it lacks the
    // attribute as well.
    document.registerUndo(document.project().root()->copy(), "x");
    EXPECT_FALSE(profile());
    EXPECT_EQ(picker->currentData().toString(), "Braxo-P");
    EXPECT_FALSE(toolbar.item("logo")->isVisible());
    document.project().root()->setAttribute(std::string("Neznámý"), "PROFILE");
    document.registerUndo(document.project().root()->copy(), "x");
    EXPECT_EQ(picker->currentData().toString(), "Braxo-P");
    // The picker falls back to the school board while the unknown name stays in the document.
    EXPECT_EQ(profile(), "Neznámý");
}

TEST_F(ToolbarFixture, ChoosingAProfileIsOneUndoStepAndShowsTheLogoItem) {
    // Removed without registering an undo step, so the count of 1 below belongs to the choice
    // alone, and undoing it leads back to no attribute rather than to a written default.
    document.project().root()->removeAttribute("PROFILE");
    toolbar.show();
    EXPECT_FALSE(toolbar.item("logo")->isVisible());
    choose("Siemens LOGO! 8");
    EXPECT_EQ(profile(), "Siemens LOGO! 8");
    EXPECT_EQ(document.undoStack()->count(), 1);
    EXPECT_EQ(document.undoStack()->undoText(), "Profil PLC");
    EXPECT_TRUE(toolbar.item("logo")->isVisible());

    document.undoStack()->undo();
    EXPECT_FALSE(profile());
    EXPECT_FALSE(toolbar.item("logo")->isVisible());
    EXPECT_EQ(toolbar.profilePicker()->currentData().toString(), "Braxo-P");
}

TEST_F(ToolbarFixture, EnabledStatesFollowTheSimulationAndTheWatch) {
    // Run is available when stopped or paused, pause only when running, and stop in both of those
    // active states. The drawing tools need a stopped simulation and no watch: the second row is
    // stopped too, yet has them disabled.
    const struct {
        Status status;
        bool watching;
        bool run, pause, stop, tools;
    } cases[] = {
        {Status::stopped, false, true, false, false, true},
        {Status::stopped, true, true, false, false, false},
        {Status::running, false, false, true, true, false},
        {Status::paused, false, true, false, true, false},
    };
    for (const auto& c : cases) {
        toolbar.setSimulationStatus(c.status);
        toolbar.setWatching(c.watching);
        // Labels a failure with the row: the last digit is 1 when watching, and the digits before
        // it are the status value.
        SCOPED_TRACE(static_cast<int>(c.status) * 10 + c.watching);
        EXPECT_EQ(toolbar.item("run")->isEnabled(), c.run);
        EXPECT_EQ(toolbar.item("pause")->isEnabled(), c.pause);
        EXPECT_EQ(toolbar.item("stop")->isEnabled(), c.stop);
        EXPECT_EQ(toolbar.item("tool.arrow")->isEnabled(), c.tools);
        EXPECT_EQ(toolbar.item("tool.button")->isEnabled(), c.tools);
        EXPECT_TRUE(toolbar.item("compile")->isEnabled());
    }
    QSignalSpy commands(&toolbar, &ProjectToolbar::commandRequested);
    // Resuming from a pause sends the same command as a fresh start.
    toolbar.setSimulationStatus(Status::paused);
    toolbar.item("run")->trigger();
    ASSERT_EQ(commands.count(), 1);
    EXPECT_EQ(commands.at(0).at(0).value<ProjectToolbar::Command>(),
              ProjectToolbar::Command::startSimulation);
}

TEST_F(ToolbarFixture, ZoomStepsStopAtTheLimitsAndDoubleClickResets) {
    toolbar.show();
    EXPECT_EQ(toolbar.zoomText()->text(), "100 %");
    toolbar.item("zoomIn")->trigger();
    EXPECT_EQ(toolbar.zoomText()->text(), "125 %");
    // At either limit a further step leaves the zoom unchanged. Both limits, 4.0 and 0.25, are
    // exact in binary, so comparing with == is sound.
    state.setZoom(4.0);
    toolbar.item("zoomIn")->trigger();
    EXPECT_EQ(state.zoom(), 4.0);
    state.setZoom(0.25);
    toolbar.item("zoomOut")->trigger();
    EXPECT_EQ(state.zoom(), 0.25);
    EXPECT_EQ(toolbar.zoomText()->text(), "25 %");

    state.setZoom(1.56);
    EXPECT_EQ(toolbar.zoomText()->text(), "156 %");
    QTest::mouseDClick(toolbar.zoomText(), Qt::LeftButton);
    EXPECT_EQ(state.zoom(), 1.0);
    EXPECT_EQ(toolbar.zoomText()->text(), "100 %");
    // 0.005 is half a percent and is shown as 1 %, where plain truncation would give 0 %.
    EXPECT_EQ(ProjectToolbar::zoomPercent(0.005), "1 %");
}

TEST_F(ToolbarFixture, ToolsFollowTheStateAndHideInTheVisualisation) {
    toolbar.show();
    QStringList order;
    for (QAction* action : toolbar.actions()) {
        // The prefix picks the drawing tools out of the bar's actions, so the list compares their
        // order on the bar.
        if (action->objectName().startsWith("tool.")) {
            order.append(action->toolTip());
        }
    }
    EXPECT_EQ(order, (QStringList{"Šipka", "Čára", "Obdélník", "Elipsa", "Text", "Tlačítko"}));
    EXPECT_TRUE(toolbar.item("tool.arrow")->isChecked());
    toolbar.item("tool.ellipse")->trigger();
    EXPECT_EQ(state.tool(), GraphicTool{GraphicKind::ellipse});
    EXPECT_FALSE(toolbar.item("tool.arrow")->isChecked());
    // The link works both ways: a press writes the tool into the state, and a tool set in the
    // state moves the check mark.
    state.setTool(GraphicTool::arrow());
    EXPECT_TRUE(toolbar.item("tool.arrow")->isChecked());

    toolbar.item("orvane")->trigger();
    EXPECT_TRUE(state.showOrvane());
    EXPECT_FALSE(toolbar.item("tool.line")->isVisible());
    EXPECT_TRUE(toolbar.item("compile")->isVisible());
    toolbar.item("program")->trigger();
    EXPECT_TRUE(toolbar.item("tool.line")->isVisible());
}

TEST_F(ToolbarFixture, ItemsWriteTheirStateFields) {
    toolbar.item("compile")->trigger();
    ASSERT_TRUE(state.plcAction());
    // Kept by value, since the next press replaces the request. Two compile requests differ only
    // in their id, which is what makes a repeated press noticeable.
    const QUuid first = state.plcAction()->id;
    toolbar.item("compile")->trigger();
    EXPECT_NE(state.plcAction()->id, first);
    EXPECT_EQ(state.plcAction()->action, PlcAction::compile);
    toolbar.item("upload")->trigger();
    EXPECT_EQ(state.plcAction()->action, PlcAction::upload);

    toolbar.item("unit")->trigger();
    EXPECT_TRUE(state.showUnitConfig());
    toolbar.item("board")->trigger();
    toolbar.item("scope")->trigger();
    toolbar.item("ai")->trigger();
    EXPECT_TRUE(state.showBoard() && state.showScope() && state.showAI());
    toolbar.item("board")->trigger();
    EXPECT_FALSE(state.showBoard());
    toolbar.item("inspector")->trigger();
    EXPECT_FALSE(state.showInspector());
    EXPECT_EQ(toolbar.item("run")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R));
}

TEST_F(ToolbarFixture, AppearanceItemFlipsWhatIsDrawnAndFollowsIt) {
    // Sets a known start, since an earlier test may have left another appearance. The item's text
    // names the mode a press would switch to, so light offers "Tmavý režim".
    Appearance::apply(AppAppearance::light);
    EXPECT_EQ(toolbar.item("appearance")->text(), "Tmavý režim");
    toolbar.item("appearance")->trigger();
    EXPECT_TRUE(Appearance::effectiveIsDark());
    EXPECT_EQ(toolbar.item("appearance")->text(), "Světlý režim");
    Appearance::apply(AppAppearance::light);
    EXPECT_EQ(toolbar.item("appearance")->text(), "Tmavý režim");
}

} // namespace
} // namespace tarvik

namespace tarvik {
namespace {

// The share menu's texts, as built when it opens.
QStringList shareEntries(ProjectToolbar& toolbar) {
    QMenu* menu = toolbar.item(QStringLiteral("share"))->menu();
    // Emitted by hand so the entries get filled without popping the menu up.
    emit menu->aboutToShow();
    QStringList texts;
    for (QAction* action : menu->actions()) {
        // Separators become a dash, so their positions are compared too.
        texts.append(action->isSeparator() ? QStringLiteral("—") : action->text());
    }
    return texts;
}

TEST_F(ToolbarFixture, TheShareMenuSaysWhatRunsForTheDocument) {
    // The lists below are made from this one by index: 2 is the local network entry and 4 the
    // SCADA entry. Reordering it means changing those indexes.
    const QStringList idle{QString::fromUtf8("Otevřít vizualizaci v okně"),
                           QString::fromUtf8("—"),
                           QString::fromUtf8("Zobrazit v místní síti…"),
                           QString::fromUtf8("Nahrát vizualizaci na desku (Wi‑Fi)…"),
                           QString::fromUtf8("Spustit jako SCADA server"),
                           QString::fromUtf8("Veřejný odkaz…")};
    EXPECT_EQ(shareEntries(toolbar), idle);

    test::ControlledEditorState windowState;
    BoardConnections connections{settings, windowState.sim(), document};
    // The loopback address keeps the server on this computer.
    OrvaneLanServer::start(document, windowState, connections, QStringLiteral("127.0.0.1"));
    QStringList sharing = idle;
    sharing[2] = QString::fromUtf8("Ukončit sdílení v místní síti");
    sharing << QString::fromUtf8("—") << QString::fromUtf8("Povolit ovládání s PINem…");
    EXPECT_EQ(shareEntries(toolbar), sharing);

    // Setting a PIN turns the last entry from allowing control into forbidding it.
    OrvaneRemoteControl::set(document, OrvaneRemoteHub::Control::forPin("1357"));
    sharing.back() = QString::fromUtf8("Zakázat ovládání na dálku");
    EXPECT_EQ(shareEntries(toolbar), sharing);

    OrvaneRemoteControl::set(document, std::nullopt);
    OrvaneLanServer::stop(document);
    EXPECT_EQ(shareEntries(toolbar), idle);

    // A SCADA server serves on the local network too; its entry then opens its status.
    OrvaneScadaRunner::Options options;
    options.lanAddress = QStringLiteral("127.0.0.1");
    OrvaneScadaRunner::open(document, windowState, connections, options);
    QStringList serving = idle;
    serving[2] = QString::fromUtf8("Ukončit sdílení v místní síti");
    serving[4] = QString::fromUtf8("Stav SCADA serveru…");
    serving << QString::fromUtf8("—") << QString::fromUtf8("Povolit ovládání s PINem…");
    EXPECT_EQ(shareEntries(toolbar), serving);
    // One stop ends the sharing as well, so the whole menu is back to idle. It also comes before
    // the window state and connections passed to open go out of scope.
    OrvaneScadaRunner::stop(document);
    EXPECT_EQ(shareEntries(toolbar), idle);
}

} // namespace
} // namespace tarvik

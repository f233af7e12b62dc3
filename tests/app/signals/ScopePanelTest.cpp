/*
 * Drives the scope panel through its widgets and checks both what they display and what they
 * change in the capture and the view settings. The panel works on the scope and view held by the
 * editor state, so tests act on one side and look at the other. Changes reach the widgets through
 * the event loop, which is why settle() stands between an action and the check of a text. Showing
 * the panel matters as well: it starts sampling, assigns default channels and is needed before any
 * child widget counts as visible.
 */
#include "signals/ScopePanel.h"

#include "SignalsTestSupport.h"
#include "app/ControlledEditorState.h"
#include "app/TextContrast.h"
#include "shell/EditorState.h"
#include "shell/QvnDocument.h"
#include "signals/ScopeScreen.h"
#include "signals/ScopeState.h"
#include "signals/Stepper.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using test::addBlock;

// Separators have no text of their own, so they are listed as a dash, which lets a test check
// their place in the menu.
QStringList titles(const QMenu* menu) {
    QStringList list;
    for (const QAction* action : menu->actions()) {
        list << (action->isSeparator() ? QStringLiteral("—") : action->text());
    }
    return list;
}

// Looks for an entry inside the submenu titled `sub`. Returns null if either title is missing, and
// the callers use the result unchecked, so a misspelt title crashes the test instead of failing
// it.
QAction* item(QMenu* menu, const QString& sub, const QString& name) {
    for (QAction* action : menu->actions()) {
        if (action->menu() && action->text() == sub) {
            for (QAction* inner : action->menu()->actions()) {
                if (inner->text() == name) {
                    return inner;
                }
            }
        }
    }
    return nullptr;
}

// The panel is declared last and so destroyed first, while the state and the document it points to
// are still alive.
struct ScopePanelFixture : ::testing::Test {
    QvnDocument document;
    test::ControlledEditorState state;
    std::optional<ScopeLogic::DigitalOutputs> outputs;
    std::unique_ptr<ScopePanel> panel;

    void makePanel(QvnProject* project) {
        // Calling this again replaces the panel but keeps the same scope and settings. The lambda
        // reads `outputs` at each call, so a test can set it after the panel is made.
        panel = std::make_unique<ScopePanel>(ScopePanel::Source{
            &state.scope(), &state.scopeView(), 0, true, QStringLiteral("Čeká na program"), project,
            [this] { return outputs; }});
        panel->resize(900, 500);
    }
    // Lets queued updates run, so that the widgets catch up with the settings.
    void settle() { QCoreApplication::processEvents(); }
};

// Blocks are sorted by name without regard to case and with digits read as numbers: K2, k3, K10,
// where plain text order would put K10 first. Neither the block on the list "*Makro" nor the 8xDO
// block is offered.
TEST_F(ScopePanelFixture, TheSourceMenuOffersBoardChannelsThenBlocksByName) {
    QvnProject& project = document.project();
    addBlock(project, "And", "K10", "List 1", "1");
    addBlock(project, "And", "K2", "List 1", "2");
    addBlock(project, "And", "M", "*Makro", "3");
    addBlock(project, "8xDO", "Výstupy", "List 1", "4");
    addBlock(project, "Or", "k3", "List 1", "5");
    makePanel(&project);

    QMenu* menu = panel->sourceMenu(0);
    EXPECT_EQ(titles(menu), (QStringList{"Vypnout", "Výstupy desky (DO)", "Vstupy desky (DI)",
                                         "Analogové vstupy (AI)", "—", "K2", "k3", "K10"}));
    const struct {
        int action;
        const char* first;
        const char* last;
        int count;
    } boards[] = {{1, "DO0", "DO19", 20}, {2, "DI0", "DI19", 20}, {3, "AI0", "AI7", 8}};
    // Entries 1 to 3 of the menu are the board submenus; entry 0 switches the channel off and
    // entry 4 is the separator, so the blocks begin at 5.
    for (const auto& board : boards) {
        const QStringList names = titles(menu->actions()[board.action]->menu());
        ASSERT_EQ(names.size(), board.count);
        EXPECT_EQ(names.front(), QString::fromUtf8(board.first));
        EXPECT_EQ(names.back(), QString::fromUtf8(board.last));
    }
    EXPECT_EQ(titles(menu->actions()[5]->menu()), QStringList{"Q"});
    // K2 was added second but sorts first. The entry carries its id 2, its name and each output as
    // an index with a label.
    EXPECT_EQ(panel->blockOutputs()[0], (ScopePanel::BlockOutputs{2, "K2", {{0, "Q"}}}));

    makePanel(nullptr);
    // With no project the block part is empty, and the separator closes the menu.
    EXPECT_EQ(titles(panel->sourceMenu(2)).back(), QStringLiteral("—")) << "no project";
}

TEST_F(ScopePanelFixture, AChannelShowsItsControlsOnlyWithASource) {
    QvnProject& project = document.project();
    addBlock(project, "And", "T1", "List 1", "7");
    makePanel(&project);
    // Qt reports a child as visible only while its parents are shown, so without this the checks
    // for visible controls below could not succeed.
    panel->show();
    EXPECT_EQ(panel->sourceButton(1)->text(), QStringLiteral("vypnuto"));
    EXPECT_FALSE(panel->channelControls(1)->isVisible());
    EXPECT_FALSE(panel->readout(1)->isVisible());

    // Choosing from the menu takes the same path as ScopeLogic::setSource: the analogue input
    // brings scale 200 and offset -2. The readout has a dash because no sample has arrived.
    item(panel->sourceMenu(1), "Analogové vstupy (AI)", "AI3")->trigger();
    settle();
    EXPECT_EQ(state.scope().sharedSources()[1], ScopeSource::analogIn(3));
    EXPECT_EQ(panel->sourceButton(1)->text(), QStringLiteral("AI3"));
    EXPECT_TRUE(panel->channelControls(1)->isVisible());
    EXPECT_EQ(panel->scaleChoice(1)->currentText(), QStringLiteral("200/díl"));
    EXPECT_EQ(state.scopeView().offset()[1], -2.0);
    EXPECT_EQ(panel->readout(1)->text(), QStringLiteral("CH2 AI3:  –"));

    // Going from AI3 to a block output brings the scale back from 200 to 1, since it was above 50.
    item(panel->sourceMenu(1), "T1", "Q")->trigger();
    settle();
    EXPECT_EQ(panel->sourceButton(1)->text(), QStringLiteral("T1.Q"));
    EXPECT_EQ(panel->scaleChoice(1)->currentText(), QStringLiteral("1/díl"));

    // Entry 0 is "Vypnout", which switches the channel off and hides its controls again.
    panel->sourceMenu(1)->actions()[0]->trigger();
    settle();
    EXPECT_EQ(panel->sourceButton(1)->text(), QStringLiteral("vypnuto"));
    EXPECT_FALSE(panel->channelControls(1)->isVisible());
}

// The capture is active just while the panel is shown. Hiding the panel stops the sampling but
// keeps the samples and the sources.
TEST_F(ScopePanelFixture, ShowingStartsSamplingAndHidingStopsIt) {
    makePanel(nullptr);
    // DO0 has no value and DO1 has one, so DO1 becomes the default of the first channel.
    outputs = ScopeLogic::DigitalOutputs{std::nullopt, true};
    ScopeCapture& capture = state.scope();
    EXPECT_FALSE(capture.active());
    panel->show();
    EXPECT_TRUE(capture.active());
    EXPECT_EQ(capture.sources()[0], ScopeSource::digitalOut(1)) << "default channels on show";
    capture.append(1, std::vector<double>{1});
    panel->hide();
    EXPECT_FALSE(capture.active());
    panel->show();
    EXPECT_TRUE(capture.active());
    EXPECT_EQ(capture.times().size(), 1u) << "earlier samples stay";
}

// The panel offers the default channels again whenever the frame number changes, so outputs that
// start only after the panel was shown still get their traces.
TEST_F(ScopePanelFixture, EachFrameBringsTheDefaultChannelsBack) {
    makePanel(nullptr);
    panel->show();
    EXPECT_EQ(state.scope().sources(), ScopeCapture::Sources(4)) << "nothing runs";
    // DO0 is driven, although false, and DO1 is not, so channel 0 gets DO0 and channel 1 gets DO2.
    outputs = ScopeLogic::DigitalOutputs{false, std::nullopt, true};
    panel->setFrame(1);
    EXPECT_EQ(state.scope().sources()[1], ScopeSource::digitalOut(2));
    // These were the two channels in use. With both off the defaults may return, but not before a
    // new frame number arrives.
    panel->sourceMenu(0)->actions()[0]->trigger();
    panel->sourceMenu(1)->actions()[0]->trigger();
    panel->setFrame(1);
    EXPECT_EQ(state.scope().sources()[0], std::nullopt) << "the same frame changes nothing";
    panel->setFrame(2);
    EXPECT_EQ(state.scope().sources()[0], ScopeSource::digitalOut(0));
}

// Settings made elsewhere may lie outside what the controls offer. The controls must show them as
// they are and must not force them into their own range on being filled.
TEST_F(ScopePanelFixture, ControlsShowSettingsWithoutWritingThemBack) {
    makePanel(nullptr);
    ScopeState& view = state.scopeView();
    state.scope().setSources({ScopeSource::digitalOut(0)});
    view.setScale(0, 12);
    view.setOffset(0, -25);
    panel->show();
    settle();
    EXPECT_EQ(panel->scaleChoice(0)->itemText(0), QStringLiteral("12/díl"));
    // 12 is not one of the 18 fixed steps, so it is added in front of them as a nineteenth item.
    EXPECT_EQ(panel->scaleChoice(0)->count(), 19);
    EXPECT_EQ(panel->scaleChoice(0)->currentText(), QStringLiteral("12/díl"));
    EXPECT_EQ(view.scale()[0], 12.0);
    EXPECT_EQ(view.offset()[0], -25.0) << "outside the stepper's range, kept";
    EXPECT_FALSE(panel->offsetStepper(0)->downButton()->isEnabled());

    // One step of 0.5 up from -25 would still be out of range, so the first click goes to -4. The
    // second is an ordinary step, to -3.5.
    panel->offsetStepper(0)->upButton()->click();
    EXPECT_EQ(view.offset()[0], -4.0) << "a step lands inside the range";
    panel->offsetStepper(0)->upButton()->click();
    EXPECT_EQ(view.offset()[0], -3.5);
    // Emits the signal Qt sends for a choice made by the user; setting the index from code does
    // not send it. Item 0 is the extra 12, so item 7 is the seventh fixed step, 1 per division.
    panel->scaleChoice(0)->activated(7);
    EXPECT_EQ(view.scale()[0], 1.0) << "the items after the current one are the 18 steps";

    // Written with the default locale, because the decimal sign the field expects may be a comma.
    // setText() alone does not report finished editing, so the signal is emitted by hand.
    panel->levelField()->setText(QLocale().toString(2.25));
    emit panel->levelField()->editingFinished();
    EXPECT_EQ(view.level(), 2.25);
    panel->levelField()->setText(QStringLiteral("abc"));
    emit panel->levelField()->editingFinished();
    EXPECT_EQ(view.level(), 2.25) << "unreadable text leaves the level";
}

// The run button names what a click will do, while the status names the present state: after
// stopping, the button says RUN and the status STOP.
TEST_F(ScopePanelFixture, ButtonsRunStopAndStepTheTimeBase) {
    makePanel(nullptr);
    panel->show();
    settle();
    EXPECT_EQ(panel->runButton()->text(), QStringLiteral("STOP"));
    EXPECT_EQ(panel->timeBaseLabel()->text(), QStringLiteral("20 ms/dílek"));
    panel->runButton()->click();
    settle();
    EXPECT_EQ(panel->runButton()->text(), QStringLiteral("RUN"));
    EXPECT_EQ(panel->status()->text(), QStringLiteral("STOP   20 ms/dílek"));
    // The buttons are found by object name, so renaming them in the panel makes findChild() return
    // null here. This one goes to the next longer time base, from 20 to 50 ms.
    panel->findChild<QToolButton*>("plus.magnifyingglass")->click();
    settle();
    EXPECT_EQ(panel->timeBaseLabel()->text(), QStringLiteral("50 ms/dílek"));
    // The scope was stopped above, and the status now reads as waiting and not STOP: arming a
    // single shot also sets it running.
    panel->findChild<QPushButton*>("single")->click();
    settle();
    EXPECT_EQ(panel->status()->text(), QStringLiteral("SINGLE – čekám na trigger   50 ms/dílek"));
    // This tells the panel that its source has stopped; it is not the RUN/STOP setting. The status
    // then shows the waiting text given in makePanel(), ahead of the armed shot.
    panel->setRunning(false);
    settle();
    EXPECT_EQ(panel->status()->text(), QStringLiteral("Čeká na program   50 ms/dílek"));
}

// The factory builds a panel on the editor's own scope and settings and takes the blocks from the
// document. It returns a plain pointer, which the test has to own.
TEST_F(ScopePanelFixture, TheSimulationPanelWaitsForTheEditorsSimulation) {
    addBlock(document.project(), "And", "T1", "List 1", "7");
    std::unique_ptr<ScopePanel> simulation(ScopePanel::simulation(state, document));
    EXPECT_EQ(&simulation->logic().scope(), &state.scope());
    EXPECT_EQ(&simulation->logic().view(), &state.scopeView());
    EXPECT_EQ(simulation->status()->text(), QStringLiteral("Spusť simulaci (▶)   20 ms/dílek"));
    EXPECT_EQ(simulation->blockOutputs().size(), 1u);
    simulation->show();
    EXPECT_EQ(state.scope().sources(), ScopeCapture::Sources(4)) << "no simulator, no defaults";
    // A frame without a simulator is allowed and leaves the source marked as not running.
    simulation->simulationFrame(1, nullptr);
    EXPECT_FALSE(simulation->logic().source().running);
}

// The dark appearance is switched on after the panel is shown, so the labels have to follow a
// change while visible and not just pick their colours at creation.
TEST_F(ScopePanelFixture, TheSectionTitlesReadInTheDarkAppearance) {
    makePanel(&document.project());
    panel->show();
    // A named local keeps the appearance in force until the test ends; a temporary would be
    // destroyed at once.
    const test::DarkAppearance dark;
    settle();
    for (const QString& title : {QStringLiteral("Časová základna"), QStringLiteral("Trigger")}) {
        QLabel* found = nullptr;
        for (QLabel* label : panel->findChildren<QLabel*>()) {
            if (label->text() == title && label->isVisible()) {
                found = label;
            }
        }
        // Stops the test here if the title is missing, since the next line dereferences the
        // pointer.
        ASSERT_NE(found, nullptr) << title.toStdString();
        EXPECT_GE(test::textContrast(*found), 4.5) << title.toStdString();
    }
}

} // namespace
} // namespace tarvik

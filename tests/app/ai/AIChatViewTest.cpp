/*
 * Drives AIChatView through its buttons, pickers and request field, and checks the result both in
 * the widgets and in the controller behind them. Answers come from a scripted proxy; holding one
 * back keeps a request running, so the busy state can be examined before release() and waitIdle()
 * end it. Messages may also be appended to the controller directly, which exercises the rows
 * without a request. Time for the rate limit comes from a clock that the test moves by hand. The
 * last tests measure contrast after a switch to the dark appearance.
 */
#include "ai/AIChatView.h"

#include "ai/AIPlanCard.h"
#include "ai/AIRequestField.h"
#include "ai/AIRowButton.h"
#include "ai/AISegmentedPicker.h"
#include "ai/GeminiUsage.h"
#include "app/ControlledEditorState.h"
#include "app/TextContrast.h"
#include "app/ai/AIChatTestSupport.h"
#include "breadboard/SystemColors.h"
#include "catalog/BlockCatalog.h"
#include "shell/Application.h"
#include "shell/EditorState.h"
#include "shell/QvnDocument.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

namespace tarvik {
namespace {

using test::AIProxyStandIn;
using Mode = AIController::Mode;
using Scope = AIController::Scope;
using Role = AIController::Message::Role;

// The view refers to the document, the editor state and the controller. It is declared last here
// and the controller belongs to the base, so the view is destroyed before all three.
struct ChatViewFixture : test::AIChatFixture {
    QvnDocument document;
    test::ControlledEditorState state;
    // The view reads this value through setClock(), so time stands still for it until a test adds
    // seconds.
    std::chrono::system_clock::time_point now{std::chrono::seconds(1'900'000'000)};
    std::unique_ptr<AIChatView> view;

    // The profile is set again here because the view shows this document, not the project of the
    // base fixture. The page is chosen before the view is made, so the view starts out on an
    // existing page.
    ChatViewFixture() {
        document.project().root()->setAttribute(std::string("Braxo-P"), "PROFILE");
        state.setPage(QString::fromStdString(document.project().pages().front().caption()));
        view = std::make_unique<AIChatView>(document, state, *controller);
        view->setClock([this] { return now; });
        view->resize(340, 700);
    }
    // The copy has to be taken before the module is added, because it is the state that undo goes
    // back to.
    void addBlock() {
        XmlNodePtr before = document.project().root()->copy();
        document.project().addModule(*BlockCatalog::shared().blockOfType("And"),
                                     state.page().toStdString(), {10, 10});
        document.registerUndo(before, QStringLiteral("Přidat blok"));
    }
    void type(const QString& text) { view->requestField()->setPlainText(text); }
    // Appends an answer straight to the controller: no request runs, the mode stays as it was and
    // the conversation history is not involved.
    void assistantSays(const QString& text) {
        controller->append(AIController::Message::make(Role::assistant, text));
    }
};

TEST_F(ChatViewFixture, TheHeaderButtons) {
    EXPECT_FALSE(view->clearButton()->isEnabled());
    EXPECT_TRUE(view->settingsButton()->isEnabled());
    EXPECT_TRUE(view->closeButton()->isEnabled());
    EXPECT_EQ(view->clearButton()->toolTip(), QStringLiteral("Smazat konverzaci"));
    EXPECT_EQ(view->settingsButton()->toolTip(), QStringLiteral("Model a limity"));
    EXPECT_EQ(view->closeButton()->toolTip(), QStringLiteral("Zavřít"));

    // The answer has to be scripted before the click, which starts the request at once.
    proxy.script({AIProxyStandIn::reply("Ahoj")});
    controller->setMode(Mode::ask);
    type(QStringLiteral("Ahoj"));
    view->sendButton()->click();
    // Checked before waiting: the user's message is in the chat as soon as the request starts, so
    // there is already something to clear.
    EXPECT_TRUE(view->clearButton()->isEnabled()) << "the request's own message counts";
    ASSERT_TRUE(waitIdle());
    view->clearButton()->click();
    EXPECT_TRUE(controller->messages().empty());
    EXPECT_FALSE(view->clearButton()->isEnabled());
    EXPECT_FALSE(view->emptyState()->isHidden());

    // The view does not close itself; the button lowers a flag in the editor state, which has to
    // be raised first for the change to show.
    state.setShowAI(true);
    view->closeButton()->click();
    EXPECT_FALSE(state.showAI());
}

TEST_F(ChatViewFixture, ThePlaceholderFollowsScopeModeAndPage) {
    struct Case {
        Scope scope;
        Mode mode;
        const char* placeholder;
    };
    // Help and ask read the same in both scopes; only build and edit differ, and edit on a page
    // also names that page.
    const Case cases[] = {
        {Scope::project, Mode::build, "Co má nový projekt dělat…"},
        {Scope::project, Mode::edit, "Co v projektu změnit…"},
        {Scope::project, Mode::help,
         "Na co se v projektu podívat (prázdné = rozbor celého "
         "projektu)…"},
        {Scope::project, Mode::ask, "Na co se chceš zeptat…"},
        {Scope::page, Mode::build, "Co má program dělat…"},
        {Scope::page, Mode::edit, "Co změnit na listu „Hlavní“…"},
        {Scope::page, Mode::help,
         "Na co se v projektu podívat (prázdné = rozbor celého "
         "projektu)…"},
        {Scope::page, Mode::ask, "Na co se chceš zeptat…"},
    };
    state.setPage(QStringLiteral("Hlavní"));
    for (const Case& c : cases) {
        // The enumerator's value serves as the segment's index, so the order of the segments and
        // that of the enumerators have to agree. Clicking, rather than calling the controller,
        // also proves that the pickers write to it.
        view->scopePicker()->segment(static_cast<int>(c.scope))->click();
        view->modePicker()->segment(static_cast<int>(c.mode))->click();
        EXPECT_EQ(controller->scope(), c.scope);
        EXPECT_EQ(controller->mode(), c.mode);
        EXPECT_EQ(view->requestField()->placeholderText(), QString::fromUtf8(c.placeholder));
    }
    // These two segments are the page scope and the edit mode, the one pair whose placeholder
    // holds the page's name. The page then changes with no click on a picker, so the view has to
    // follow the editor state by itself.
    view->scopePicker()->segment(0)->click();
    view->modePicker()->segment(1)->click();
    state.setPage(QStringLiteral("Výstupy"));
    EXPECT_EQ(view->requestField()->placeholderText(),
              QStringLiteral("Co změnit na listu „Výstupy“…"));
}

TEST_F(ChatViewFixture, TheSendRule) {
    struct Case {
        Mode mode;
        const char* input;
        bool enabled;
    };
    // Spaces and tabs count as blank but line breaks do not, so "\n\n" enables the button while "
    // \t " leaves it off. Help needs no text at all, since a blank input there asks for a review.
    const Case cases[] = {
        {Mode::build, "", false}, {Mode::build, "  \t ", false}, {Mode::edit, " ", false},
        {Mode::ask, "", false},   {Mode::build, "\n\n", true},   {Mode::ask, " x ", true},
        {Mode::help, "", true},   {Mode::help, "   ", true},
    };
    for (const Case& c : cases) {
        controller->setMode(c.mode);
        type(QString::fromUtf8(c.input));
        // The field's text reaches the controller unchanged, with its blanks; trimming is left to
        // sending.
        EXPECT_EQ(controller->input(), QString::fromUtf8(c.input));
        EXPECT_EQ(view->sendButton()->isEnabled(), c.enabled)
            << static_cast<int>(c.mode) << " '" << c.input << "'";
    }

    // Line breaks alone enable the button, yet nothing is sent.
    controller->setMode(Mode::build);
    type(QStringLiteral("\n\n"));
    view->sendButton()->click();
    EXPECT_TRUE(controller->messages().empty());
    EXPECT_FALSE(controller->busy());

    AIProxyStandIn::Answer slow = AIProxyStandIn::reply("Hotovo");
    // A held answer keeps the request running until release(), which gives the checks below a
    // steady busy state.
    slow.held = true;
    proxy.script({slow});
    controller->setMode(Mode::ask);
    type(QStringLiteral("Otázka"));
    QTest::keyClick(view->requestField(), Qt::Key_Return);
    EXPECT_TRUE(controller->busy());
    // Sending emptied the field, which alone would disable the button. New text rules that out and
    // leaves the running request as the only cause.
    type(QStringLiteral("Další"));
    EXPECT_FALSE(view->sendButton()->isEnabled()) << "busy";
    EXPECT_TRUE(view->modePicker()->isEnabled());
    EXPECT_TRUE(view->requestField()->isEnabled());
    proxy.release();
    ASSERT_TRUE(waitIdle());
    // The text typed during the request is still in the field, so the button comes back without
    // further typing.
    EXPECT_TRUE(view->sendButton()->isEnabled());
}

TEST_F(ChatViewFixture, ReturnSendsAndShiftReturnBreaksTheLine) {
    controller->setMode(Mode::build);
    view->requestField()->setFocus();
    QTest::keyClicks(view->requestField(), QStringLiteral("TL1"));
    QTest::keyClick(view->requestField(), Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(view->requestField(), QStringLiteral("LED"));
    // A plain Return would have sent "TL1" and emptied the field; with Shift it only adds the line
    // break.
    EXPECT_EQ(controller->input(), QStringLiteral("TL1\nLED"));
    // The field holds two lines at this point, "TL1" and "LED". The eight breaks that follow make
    // it ten, which has to raise the height.
    const int oneLine = view->requestField()->height();
    for (int i = 0; i < 8; ++i) {
        QTest::keyClick(view->requestField(), Qt::Key_Return, Qt::ShiftModifier);
    }
    EXPECT_GT(view->requestField()->height(), oneLine);
    // The growth has a limit: maxLines lines of text, with 20 pixels allowed on top for what
    // surrounds them.
    EXPECT_LE(view->requestField()->height(),
              AIRequestField::maxLines * view->requestField()->fontMetrics().lineSpacing() + 20);
}

TEST_F(ChatViewFixture, AWaitCountsDownInOrangeWithSendAndAnalyseDisabled) {
    // Without a block the analyse button is hidden, so one is added to make its disabled state
    // meaningful.
    addBlock();
    // Records the wait directly for the model that would be used now, so no refused request has to
    // be played through. The three seconds count from the test's clock, the same one the view
    // reads.
    controller->usage().recordRateLimit(controller->chooseModel().toStdString(), {}, 3.0, now);
    type(QStringLiteral("Blikej"));
    view->show();
    const QColor orange = systemColor(SystemColor::orange);
    EXPECT_TRUE(view->statusText().endsWith(QStringLiteral(" · znovu za 3 s")))
        << view->statusText().toStdString();
    // No event has been processed since show(), so the model list is still empty and the line
    // carries the built-in model's id instead of a title.
    EXPECT_TRUE(view->statusLine()->text().startsWith(QStringLiteral("gemini-flash-lite-latest")));
    EXPECT_EQ(view->statusLine()->palette().color(QPalette::WindowText), orange);
    EXPECT_FALSE(view->sendButton()->isEnabled());
    EXPECT_FALSE(view->analyseButton()->isEnabled());

    for (const char* left : {" · znovu za 2 s", " · znovu za 1 s"}) {
        // Moving the clock sends no signal. The view has to read the new time by itself, hence the
        // wait for its text: 3 s becomes 2, then 1.
        now += std::chrono::seconds(1);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return view->statusLine()->text().endsWith(QString::fromUtf8(left)); }, 60'000))
            << view->statusLine()->text().toStdString();
    }
    // This is the third second, so the clock stands exactly at the end of the wait; that moment
    // already counts as free.
    now += std::chrono::seconds(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->sendButton()->isEnabled(); }, 60'000));
    EXPECT_TRUE(view->analyseButton()->isEnabled());
    EXPECT_FALSE(view->statusLine()->text().contains(QStringLiteral("znovu za")));
}

TEST_F(ChatViewFixture, TheStatusLineCarriesTheModelAndTheLimit) {
    view->show();
    // The limit and the model list arrive through separate requests in no fixed order, and the
    // text below needs both.
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->limit().has_value(); }, 60'000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller->choices().empty(); }, 60'000));
    // The test service reports 5 used of a budget of 20, which gives the 25 %. The model appears
    // by its title because the list is loaded.
    EXPECT_EQ(view->statusLine()->text(), QStringLiteral("Rychlý · dnes využito 25 % limitu"));
    EXPECT_EQ(view->statusLine()->palette().color(QPalette::WindowText), view->statusColour());
    EXPECT_NE(view->statusColour(), systemColor(SystemColor::orange));
}

TEST_F(ChatViewFixture, AnExampleFillsTheFieldWithoutSending) {
    view->show();
    // hasFocus() is true only in the active window, so the focus check below depends on this
    // activation.
    QApplication::setActiveWindow(view.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    // Starts in another mode than the one an example selects, so that the switch to build can be
    // seen.
    controller->setMode(Mode::ask);
    ASSERT_EQ(view->exampleButtons().size(), 3);
    QTest::mouseClick(view->exampleButtons()[1], Qt::LeftButton);
    EXPECT_EQ(controller->mode(), Mode::build);
    EXPECT_EQ(controller->input(), AIChatView::examples()[1]);
    EXPECT_EQ(view->requestField()->toPlainText(), AIChatView::examples()[1]);
    EXPECT_TRUE(view->requestField()->hasFocus());
    EXPECT_TRUE(controller->messages().empty());
    // An example only prepares the request; the proxy must stay untouched until the user sends it.
    EXPECT_TRUE(proxy.requests().empty());
}

TEST_F(ChatViewFixture, TheEmptyStateNamesTheProfileAndOffersAReviewOnlyWithBlocks) {
    const QString tail = QStringLiteral(", školní Braxo shield a tvoje maturitní úlohy.");
    EXPECT_EQ(view->emptyText()->text(),
              QStringLiteral("Napiš, co má program dělat – asistent zná všechny bloky profilu "
                             "Braxo-P") +
                  tail);
    // The document starts without blocks, so there is nothing to review and the button is hidden
    // rather than disabled.
    EXPECT_TRUE(view->analyseButton()->isHidden());
    addBlock();
    EXPECT_FALSE(view->analyseButton()->isHidden());
    // The attribute is changed directly in the tree, so raiseRevision() is called to announce it.
    // Without a profile the name is simply left out, and the sentence runs on from "profilu " into
    // the tail.
    document.project().root()->setAttribute(std::nullopt, "PROFILE");
    document.raiseRevision();
    EXPECT_TRUE(view->emptyText()->text().endsWith(QStringLiteral("profilu ") + tail));

    proxy.script({AIProxyStandIn::reply("Projekt má jeden blok.")});
    // The unfinished text must be neither sent nor kept: the review empties the field, and the
    // blank input in help mode becomes the standard question.
    controller->setInput(QStringLiteral("rozepsáno"));
    view->analyseButton()->click();
    EXPECT_EQ(controller->mode(), Mode::help);
    EXPECT_EQ(controller->input(), QString());
    ASSERT_FALSE(controller->messages().empty());
    EXPECT_EQ(controller->messages()[0].text, QStringLiteral("Rozeber můj projekt."));
    EXPECT_TRUE(view->emptyState()->isHidden());
    ASSERT_TRUE(waitIdle());
}

TEST_F(ChatViewFixture, TheProgressTextFollowsTheModePicker) {
    AIProxyStandIn::Answer slow = AIProxyStandIn::reply("Hotovo");
    slow.held = true;
    proxy.script({slow});
    controller->setMode(Mode::ask);
    type(QStringLiteral("Otázka"));
    EXPECT_TRUE(view->progressRow()->isHidden());
    view->send();
    EXPECT_FALSE(view->progressRow()->isHidden());
    EXPECT_EQ(view->progressLabel()->text(), QStringLiteral("Přemýšlím…"));
    // The request went out in ask mode and is still running. The label goes by the picker's
    // present mode, not by the one the request was sent with.
    view->modePicker()->segment(3)->click();
    EXPECT_EQ(view->progressLabel()->text(), QStringLiteral("Procházím projekt…"));
    view->modePicker()->segment(0)->click();
    EXPECT_EQ(view->progressLabel()->text(),
              QStringLiteral("Navrhuji program a zkouším ho zkompilovat…"));
    proxy.release();
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(view->progressRow()->isHidden());
}

TEST_F(ChatViewFixture, MessageRowsByRole) {
    // The tags test that a user's text is shown literally: the label is set to plain text, as Qt's
    // automatic detection could take it for rich text.
    controller->append(AIController::Message::make(Role::user, QStringLiteral("<b>Otázka</b>")));
    assistantSays(QStringLiteral("**Odpověď**"));
    controller->append(AIController::Message::make(Role::error, QStringLiteral("Server spí.")));
    const QList<QWidget*> rows = view->messageRows();
    ASSERT_EQ(rows.size(), 3);
    const auto* user = rows[0]->findChild<AIBubble*>(QStringLiteral("userBubble"));
    ASSERT_TRUE(user);
    EXPECT_NEAR(user->fill().alphaF(), 0.18, 0.01);
    const auto* question = user->findChild<QLabel*>();
    EXPECT_EQ(question->textFormat(), Qt::PlainText);
    EXPECT_EQ(question->text(), QStringLiteral("<b>Otázka</b>"));
    EXPECT_EQ(rows[1]->objectName(), QStringLiteral("assistantBubble"));
    ASSERT_TRUE(rows[1]->findChild<AIAnswerView*>());
    // An answer, unlike a question, goes through the formatting, so its asterisks are gone from
    // the plain text.
    EXPECT_EQ(rows[1]->findChild<AIAnswerView*>()->toPlainText(), QStringLiteral("Odpověď"));
    EXPECT_EQ(rows[2]->objectName(), QStringLiteral("errorRow"));
    // The row may hold several labels, so the search looks for the one that has both the message's
    // text and the orange colour.
    bool orange = false;
    for (const QLabel* label : rows[2]->findChildren<QLabel*>()) {
        orange |= label->text() == QStringLiteral("Server spí.") &&
                  label->palette().color(QPalette::WindowText) == systemColor(SystemColor::orange);
    }
    EXPECT_TRUE(orange);

    // A row stays while its message does.
    const QWidget* answerRow = rows[1];
    assistantSays(QStringLiteral("Další"));
    // Pointers are compared, so a row rebuilt with the same content would fail too. Rebuilding
    // would throw away state such as a selection in the answer.
    EXPECT_EQ(view->messageRows()[1], answerRow);
}

TEST_F(ChatViewFixture, OnlyANewMessageScrolls) {
    view->show();
    QScrollBar* bar = view->conversation()->verticalScrollBar();
    // Tells whether the end of the last row is in sight, measured in the viewport's coordinates.
    // The condition on the bar's value excludes a conversation too short to scroll, where the end
    // would be visible anyway.
    const auto lastBottomShown = [&] {
        const QWidget* last = view->messageRows().back();
        const QWidget* viewport = view->conversation()->viewport();
        const int bottom = last->mapTo(viewport, QPoint(0, last->height())).y();
        return bar->value() > 0 && bottom > 0 && bottom <= viewport->height();
    };
    // Twelve messages of three lines each are meant to overflow the view's height of 700, so that
    // there is something to scroll.
    for (int i = 0; i < 12; ++i) {
        assistantSays(QStringLiteral("Řádek\nřádek\nřádek %1").arg(i));
    }
    ASSERT_TRUE(QTest::qWaitFor(lastBottomShown, 60'000)) << bar->value() << " of " << bar->maximum();

    // Each step starts from the top again; otherwise the position left by the previous scroll
    // would satisfy the next check.
    bar->setValue(0);
    AIProxyStandIn::Answer slow = AIProxyStandIn::reply("Hotovo");
    slow.held = true;
    proxy.script({slow});
    controller->setMode(Mode::ask);
    type(QStringLiteral("Otázka"));
    view->send();
    ASSERT_TRUE(QTest::qWaitFor(lastBottomShown, 60'000)) << "the request's message scrolls";
    bar->setValue(0);
    proxy.release();
    ASSERT_TRUE(waitIdle());
    ASSERT_TRUE(QTest::qWaitFor(lastBottomShown, 60'000)) << "so does the answer";

    bar->setValue(0);
    // Marking changes an existing message and so also updates the view, but a user reading further
    // up must not be moved.
    controller->markInserted(controller->messages().back().id, QStringLiteral("List 2"));
    // That nothing happens cannot be waited for, so a short pause gives a delayed scroll the time
    // to show itself.
    QTest::qWait(50);
    EXPECT_EQ(bar->value(), 0) << "a message changed, none came";
}

TEST_F(ChatViewFixture, OnAppearingTheModelsAndTheLimitAreLoaded) {
    view->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->limit().has_value(); }, 60'000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller->loadingModels(); }, 60'000));
    EXPECT_EQ(count("/v1/ai/models"), 1U);
    // Showing the view again fetches the usage a second time, since it changes with every request,
    // while a model list already loaded is kept.
    view->hide();
    view->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return count("/v1/ai/usage") == 2U; }, 60'000));
    EXPECT_EQ(count("/v1/ai/models"), 1U) << "the list is there already";
}

TEST_F(ChatViewFixture, TheGearOpensTheSettingsBelowItAndClosingForgetsThem) {
    view->show();
    view->settingsButton()->click();
    EXPECT_TRUE(view->showSettings());
    ASSERT_TRUE(view->popover());
    EXPECT_TRUE(view->popover()->isVisible());
    // Both sides are screen coordinates: the popover's own top edge against the button's bottom
    // edge, mapped to the screen.
    EXPECT_GE(view->popover()->y(),
              view->settingsButton()->mapToGlobal(QPoint(0, view->settingsButton()->height())).y());
    view->settingsButton()->click();
    EXPECT_FALSE(view->showSettings());
    view->settingsButton()->click();
    // Hides the popover without the button, as a click outside would. If the flag stayed set, the
    // next click on the gear would close instead of open.
    view->popover()->hide();
    EXPECT_FALSE(view->showSettings()) << "dismissed";
    view->settingsButton()->click();
    // The popover is open again here, so hiding the view has to take it along and reset the flag
    // as well.
    view->hide();
    EXPECT_FALSE(view->showSettings());
    EXPECT_FALSE(view->popover()->isVisible());
}

// Uses no fixture: the view gets no controller here and works with the one that the editor state
// owns, reached through state.ai(). The objects the view refers to are declared before it and so
// outlive it.
TEST(AIChatViewCardsTest, AnAnswerWithAPlanEndsWithItsCardWhichConfirmsForGood) {
    QTemporaryDir folder;
    SettingsStore settings((folder.path() + QStringLiteral("/settings.json")).toStdString());
    Application application(settings);
    QvnDocument document;
    test::ControlledEditorState state;
    AIChatView view(document, state);
    view.setDocuments(application.documents());
    view.resize(340, 700);

    AIController::Message answer =
        AIController::Message::make(Role::assistant, QStringLiteral("Tady je blikač."));
    answer.plan = ProjectPlan::decode(
        R"({"name": "Blikač", "blocks": [{"id": "A", "type": "And"}], "wires": []})");
    // The message without a plan comes first, to show that a card belongs to the plan and not to
    // every answer.
    state.ai().append(AIController::Message::make(Role::assistant, QStringLiteral("Bez plánu")));
    state.ai().append(answer);
    const QList<QWidget*> rows = view.messageRows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_FALSE(rows[0]->findChild<AIPlanCard*>());
    const auto* card = rows[1]->findChild<AIPlanCard*>();
    ASSERT_TRUE(card);
    auto* action = card->findChild<QAbstractButton*>(QStringLiteral("planAction"));
    ASSERT_TRUE(action);
    // The click inserts the plan as a page named after it, moves the editor to that page and
    // records the page's name on the message.
    action->click();
    EXPECT_EQ(state.ai().messages()[1].insertedPage, QStringLiteral("Blikač"));
    EXPECT_EQ(state.page(), QStringLiteral("Blikač"));

    // The row is drawn again from the marked message: the card stays confirmed.
    const auto* confirmed = view.messageRows()[1]->findChild<AIPlanCard*>();
    ASSERT_TRUE(confirmed);
    // With the button gone, the same plan cannot be inserted a second time from this card.
    EXPECT_FALSE(confirmed->findChild<QAbstractButton*>(QStringLiteral("planAction")));
    EXPECT_TRUE(confirmed->findChild<QLabel*>(QStringLiteral("planConfirmationText")));
    state.ai().clear();
}

TEST_F(ChatViewFixture, TheChosenSegmentStandsOutInTheDarkAppearance) {
    view->show();
    // Created after show(), so the pickers have to follow a change of appearance while they are on
    // screen.
    const test::DarkAppearance dark;
    for (AISegmentedPicker* picker : {view->modePicker(), view->scopePicker()}) {
        picker->setCurrent(0);
        // Lets pending style and paint events run, so that the colours measured are those after
        // the switch and the selection.
        QApplication::processEvents();
        QAbstractButton* chosen = picker->segment(0);
        QAbstractButton* other = picker->segment(1);
        ASSERT_TRUE(chosen->isChecked());
        EXPECT_GE(test::textContrast(*chosen), 4.5) << chosen->text().toStdString();
        EXPECT_GE(test::textContrast(*other), 4.5) << other->text().toStdString();
        // Readable text on both segments does not show which one is chosen, so their backgrounds
        // are compared too. They only have to be told apart, so 2 is enough where text needs 4.5.
        EXPECT_GE(test::contrastRatio(test::backgroundAt(*chosen), test::backgroundAt(*other)), 2.0)
            << "the chosen segment is told from the others";
    }
}

// The answer bubble takes the dark appearance's colours, for an answer shown before the
// switch and for one shown after it, and its text reads on it.
TEST_F(ChatViewFixture, AnswersReadInTheDarkAppearanceShownBeforeOrAfterTheSwitch) {
    view->resize(340, 700);
    view->show();
    assistantSays(QStringLiteral("Odpověď před přepnutím"));
    QApplication::processEvents();
    // The first answer already exists at this point and has to change its colours; the second is
    // created under the new ones.
    const test::DarkAppearance dark;
    assistantSays(QStringLiteral("Odpověď po přepnutí"));
    QApplication::processEvents();
    const QList<QWidget*> rows = view->messageRows();
    ASSERT_EQ(rows.size(), 2);
    for (QWidget* row : rows) {
        auto* answer = row->findChild<AIAnswerView*>();
        ASSERT_NE(answer, nullptr);
        // Contrast alone would also accept dark text on a bubble that stayed light, so the
        // background itself has to be dark.
        EXPECT_LT(test::backgroundAt(*answer).lightnessF(), 0.5)
            << answer->toPlainText().toStdString();
        EXPECT_GE(test::textContrast(*answer), 4.5) << answer->toPlainText().toStdString();
    }
}

} // namespace
} // namespace tarvik

/*
 * Exercises the plan card of a chat answer inside a real project window: JSON plans become
 * messages, the fixture appends each one to the window's chat and builds a card on the stored
 * message, and clicks go to the card's action button. Results are read back from the document
 * (serialised data, revision, undo stack), from the window's shown page, from the message's
 * insertedPage and from the card's own labels. The cards of a test share one window and one
 * project, so cases that change it undo their step before the next begins. The closing tests call
 * the summary and naming helpers directly, without a window.
 */
#include "ai/AIPlanCard.h"

#include "ai/AIPlanActions.h"
#include "ai/AIPlanText.h"
#include "ai/PlanBuilder.h"
#include "app/ProjectWindowsSupport.h"
#include "catalog/BlockCatalog.h"
#include "settings/SettingsStore.h"
#include "shell/Application.h"
#include "shell/DocumentController.h"
#include "shell/EditorState.h"
#include "shell/QvnDocument.h"
#include "window/ProjectWindow.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tarvik {
namespace {

using Message = AIController::Message;
using Format = QvnProject::FileFormat;

// Builds an answer with a plan for one page. Without editPage the card offers to insert a new
// page; with it, to replace the blocks of the page named there.
Message pagePlan(const char* json, std::optional<QString> editPage = std::nullopt) {
    Message message = Message::make(Message::Role::assistant, QStringLiteral("Návrh"));
    message.plan = ProjectPlan::decode(json);
    message.editPage = std::move(editPage);
    return message;
}

// Builds an answer with a plan for a whole project. The newProject flag decides what the button
// does with it: false applies the pages and macros to the open project, true opens them in a
// second window.
Message projectPlan(const char* json, bool newProject = false) {
    Message message = Message::make(Message::Role::assistant, QStringLiteral("Návrh"));
    message.projectPlan = ProjectPlanSet::decode(json);
    message.newProject = newProject;
    return message;
}

/// The texts of the card's lines, top to bottom.
QStringList lines(const AIPlanCard& card) {
    // Labels are collected before buttons, so button texts come last in the result, and brackets
    // tell them from labels. isHidden() reports a widget's own state and so works on a card the
    // fixture has not shown, where isVisible() would be false for its children. Labels with empty
    // text are dropped, so an expected list has no entry for them.
    QStringList texts;
    for (const QLabel* label : card.findChildren<QLabel*>()) {
        if (!label->text().isEmpty() && !label->isHidden()) {
            texts.append(label->text());
        }
    }
    for (const QPushButton* button : card.findChildren<QPushButton*>()) {
        if (!button->isHidden()) {
            texts.append(QStringLiteral("[") + button->text() + QStringLiteral("]"));
        }
    }
    return texts;
}

// A missing button and a hidden one both give null, so tests can state that no action is offered
// without depending on how the card takes it away.
QPushButton* actionButton(const AIPlanCard& card) {
    auto* button = card.findChild<QPushButton*>(QStringLiteral("planAction"));
    return button != nullptr && !button->isHidden() ? button : nullptr;
}

// An empty result means that the label is absent or has no text; whether it is hidden is not
// looked at.
QString confirmation(const AIPlanCard& card) {
    const auto* text = card.findChild<QLabel*>(QStringLiteral("planConfirmationText"));
    return text != nullptr ? text->text() : QString();
}

/// A window with a project of two pages, "List 1" shown and "Druhý" holding one block, and a
/// chat whose answers get cards.
class AIPlanCardTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings = std::make_unique<SettingsStore>(dir.filePath("settings.json").toStdString());
        application = std::make_unique<Application>(*settings);
        // The tests leave changed documents behind, and closeAll() in TearDown() closes them.
        // Answering "discard" here keeps the question about saving from holding up the run.
        application->documents().dialogs().askToSave = [](QWidget*, const QString&) {
            return DocumentController::SaveChoice::discard;
        };
        auto* document = new QvnDocument();
        QvnProject& project = document->project();
        // Gives the project a profile that can be recognised later: the test that opens a new
        // project expects this value in the created one.
        project.root()->setAttribute(std::string("Tarvik Uno"), "PROFILE");
        project.addPage("Druhý");
        project.addModule(*BlockCatalog::shared().blockOfType("Not"), "Druhý", {40, 40});
        window = test::projectWindow(application->documents().show(document));
        // The starting page matters: a plan that adds no page must leave "List 1" shown, while the
        // others must move the view to their own page.
        window->state().setPage(QStringLiteral("List 1"));
        chat = &window->state().ai();
    }

    // The order counts. The cards were built on the document and window state, so they go before
    // the windows close. A plain processEvents() does not carry out deleteLater() requests made
    // outside a running event loop, so the last call delivers those deletions explicitly, while
    // the application still exists.
    void TearDown() override {
        cards.clear();
        application->documents().closeAll();
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The card is built from the message as the chat holds it, not from the argument, so a test
    // can follow what a click records through chat->messages().back(). That holds until the next
    // call appends another message. Cards are kept through unique_ptr, so a returned reference
    // stays valid when the vector grows.
    AIPlanCard& card(const Message& message) {
        chat->append(message);
        cards.push_back(std::make_unique<AIPlanCard>(
            chat->messages().back(),
            AIPlanCard::Window{document(), window->state(), application->documents()}));
        return *cards.back();
    }

    QvnDocument& document() const { return window->document(); }
    // Serialises the whole project, so comparing two results shows a change anywhere in it, not
    // just on the shown page.
    std::string data() const { return document().project().data(Format::tarvik); }

    // Lists the block types of one page in the project's module order, repeats included: two Not
    // blocks give {"Not", "Not"}. An unknown page gives an empty list, the same as a page without
    // blocks.
    std::vector<std::string> typesOnPage(const QString& page) const {
        std::vector<std::string> types;
        for (const QvnModule& module : document().project().modules()) {
            if (module.node->attribute("PAGE") == page.toStdString()) {
                types.push_back(PlanBuilder::typeName(module, BlockCatalog::shared()));
            }
        }
        return types;
    }

    // Sends the real key instead of calling undo() on the stack, so the route from the shortcut to
    // the document is tested too; for that the window has to be active. A failed ASSERT leaves
    // just this helper, and the calling test goes on to its own checks.
    void undoByKey() {
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
    }

    QTemporaryDir dir;
    // Declaration order sets the lifetimes: members are destroyed in reverse, so the cards go
    // first and the application goes before the settings it was given by reference. The settings
    // file lies in the temporary directory, which is declared first and so removed last.
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<Application> application;
    // Not owned here; closeAll() disposes of the window, and chat points into that window's state.
    // Neither pointer may be used after that.
    ProjectWindow* window = nullptr;
    AIController* chat = nullptr;
    std::vector<std::unique_ptr<AIPlanCard>> cards;
};

// Runs insert, replace and apply through one sequence: click, check the single step and the
// finished card, undo with the key, compare the serialised project with its earlier state.
TEST_F(AIPlanCardTest, EachActionIsOneUndoStepThatShowsItsPageAndCtrlZGivesTheProjectBack) {
    // A page plan's asterisks are dropped from its name, so "*Blik*ač" becomes page "Blikač" and
    // undo step "AI: Blikač". A plan without a name falls back to page "AI", which makes the step
    // "AI: AI". With the unknown type "Kouzlo" the block a is left out together with its wire to
    // b, and the page ends up with one Not.
    const struct {
        const char* what;
        Message message;
        const char* undoName;
        // The page in view after the click. For page plans it is also the value expected in
        // insertedPage.
        const char* shownPage;
        // Types expected on the shown page. Empty stands for a page whose blocks were replaced by
        // nothing, or for "List 1", which has none to begin with.
        std::vector<std::string> shownBlocks;
        const char* confirmed;
    } cases[] = {
        {"insert",
         pagePlan(R"({"name": "*Blik*ač", "blocks": [{"id": "a", "type": "Not"},
             {"id": "b", "type": "Not"}], "wires": [["a.Q", "b.X"]]})"),
         "AI: Blikač",
         "Blikač",
         {"Not", "Not"},
         "Vloženo na list „Blikač“ (Ctrl+Z vrátí)"},
        {"replace",
         pagePlan(R"({"blocks": [{"id": "r", "type": "RS"}], "wires": []})", "Druhý"),
         "AI: úprava listu Druhý",
         "Druhý",
         {"RS"},
         "Vloženo na list „Druhý“ (Ctrl+Z vrátí)"},
        {"apply",
         projectPlan(R"({"macros": [{"name": "M", "inputs": [{"name": "A"}]}],
             "pages": [{"name": "Vrata", "blocks": [{"id": "n", "type": "Not"}]}]})"),
         "AI: úprava projektu",
         "Vrata",
         {"Not"},
         "Použito na projekt (Ctrl+Z vrátí)"},
        {"apply macros only",
         projectPlan(R"({"macros": [{"name": "M", "inputs": [{"name": "A"}]}]})"),
         "AI: úprava projektu",
         "List 1",
         {},
         "Použito na projekt (Ctrl+Z vrátí)"},
        // What the builder cannot build stays out; the rest is still one step.
        {"insert with an unknown type",
         pagePlan(R"({"blocks": [{"id": "a", "type": "Kouzlo"}, {"id": "b", "type": "Not"}],
             "wires": [["a.Q", "b.X"]]})"),
         "AI: AI",
         "AI",
         {"Not"},
         "Vloženo na list „AI“ (Ctrl+Z vrátí)"},
        {"replace with an unknown type",
         pagePlan(R"({"blocks": [{"id": "a", "type": "Kouzlo"}], "wires": []})", "Druhý"),
         "AI: úprava listu Druhý",
         "Druhý",
         {},
         "Vloženo na list „Druhý“ (Ctrl+Z vrátí)"},
        {"empty project plan", projectPlan("{}"), "AI: úprava projektu", "List 1", {},
         "Použito na projekt (Ctrl+Z vrátí)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        window->state().setPage(QStringLiteral("List 1"));
        const std::string before = data();
        // Read again for every case, because the revision is compared relative to the state just
        // before the click.
        const std::int64_t revision = document().revision();
        // Each case is undone before the next: the steps done are counted, not those kept.
        const int steps = document().undoStack()->index();
        AIPlanCard& shown = card(c.message);
        ASSERT_NE(actionButton(shown), nullptr);

        QTest::mouseClick(actionButton(shown), Qt::LeftButton);
        // index() is needed because an undone step stays on the stack until the next push drops
        // it. At the second case index() goes from 0 to 1, whereas count() is 1 both before and
        // after the click.
        EXPECT_EQ(document().undoStack()->index(), steps + 1);
        EXPECT_EQ(document().undoStack()->undoText(), QString::fromUtf8(c.undoName));
        EXPECT_EQ(document().revision(), revision + 1);
        EXPECT_EQ(window->state().page(), QString::fromUtf8(c.shownPage));
        EXPECT_EQ(typesOnPage(QString::fromUtf8(c.shownPage)), c.shownBlocks);
        EXPECT_EQ(confirmation(shown), QString::fromUtf8(c.confirmed));
        EXPECT_EQ(actionButton(shown), nullptr);
        const Message& recorded = chat->messages().back();
        // Page plans record the page name, and the card wraps it in its sentence. Project plans
        // have no single page, so the whole confirmation sentence is recorded instead.
        EXPECT_EQ(recorded.insertedPage,
                  c.message.plan ? QString::fromUtf8(c.shownPage) : QString::fromUtf8(c.confirmed));

        // Besides testing the key, this puts the shared project back for the next case, which
        // expects to start from the two pages of SetUp().
        undoByKey();
        EXPECT_EQ(data(), before);
        EXPECT_EQ(confirmation(shown), QString::fromUtf8(c.confirmed)) << "the card stays done";
        EXPECT_EQ(actionButton(shown), nullptr);
    }
}

// A plan that breaks a limit must be refused as a whole: no edit, no undo step, no page change, no
// window, and the button stays so that the user can try again.
TEST_F(AIPlanCardTest, APlanPastTheValidatorsLimitsChangesNothingAndKeepsItsButton) {
    std::string manyBlocks = R"({"blocks": [)";
    // Writes blocks b0 to b1999 with distinct ids, so the plan breaks the size limit and not a
    // rule about repeated ids. The comma goes before each block but the first, which keeps the
    // JSON valid.
    for (int i = 0; i < 2000; ++i) {
        manyBlocks += (i > 0 ? ", " : "") + std::string(R"({"id": "b)") + std::to_string(i) +
                      R"(", "type": "Not"})";
    }
    manyBlocks += R"(], "wires": []})";
    const struct {
        const char* what;
        Message message;
        // Compared as the start of the first reason's text, so the label may go on after it.
        const char* firstReason;
    } cases[] = {
        {"2,000 blocks", pagePlan(manyBlocks.c_str()), "Plán má 2000 bloků, nejvýš lze 1000."},
        {"markup in the name", pagePlan(R"({"name": "<b>x</b>", "blocks": [], "wires": []})"),
         "Název plánu \"<b>x</b>\" obsahuje řídicí znak nebo < či >."},
        {"markup in a new project's name",
         projectPlan(R"({"name": "<i>", "pages": [{"name": "A", "blocks": []}]})", true),
         "Název plánu \"<i>\" obsahuje řídicí znak nebo < či >."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string before = data();
        const std::int64_t revision = document().revision();
        // count() is enough here, since nothing is undone in this test; a refused plan must not
        // push a step at all.
        const int steps = document().undoStack()->count();
        const QString page = window->state().page();
        AIPlanCard& shown = card(c.message);

        // A second try gives the same answer, not a second list of reasons.
        for (int attempt = 0; attempt < 2; ++attempt) {
            // Checked before both clicks: the first refusal must leave the button in place, and a
            // null widget must not reach mouseClick().
            ASSERT_NE(actionButton(shown), nullptr);
            QTest::mouseClick(actionButton(shown), Qt::LeftButton);
        }
        EXPECT_EQ(data(), before);
        EXPECT_EQ(document().revision(), revision);
        EXPECT_EQ(document().undoStack()->count(), steps);
        EXPECT_EQ(window->state().page(), page);
        EXPECT_EQ(application->documents().windows().size(), 1) << "no window opens";
        EXPECT_FALSE(chat->messages().back().insertedPage);
        EXPECT_NE(actionButton(shown), nullptr);
        EXPECT_TRUE(confirmation(shown).isEmpty());

        // Collects all boxes of this name instead of taking the first one found, so a second box
        // added by the second click would be noticed.
        const auto refusals = shown.findChildren<QWidget*>(QStringLiteral("planRefusal"));
        ASSERT_EQ(refusals.size(), 1);
        const auto reasons = refusals[0]->findChildren<QLabel*>();
        // The heading and at least one reason have to exist before they are indexed below.
        ASSERT_GE(reasons.size(), 2);
        EXPECT_EQ(reasons[0]->text(),
                  QString::fromUtf8("Návrh nejde použít – projekt zůstal beze změny:"));
        EXPECT_TRUE(reasons[1]->text().startsWith(QString::fromUtf8("• ") +
                                                  QString::fromUtf8(c.firstReason)))
            << reasons[1]->text().toStdString();
        // A reason quotes text from the plan, such as "<b>x</b>". With QLabel's default format,
        // which detects rich text, the tags would be rendered and vanish from the message.
        for (const QLabel* reason : reasons) {
            EXPECT_EQ(reason->textFormat(), Qt::PlainText);
        }
    }
}

// Both lists get seven entries and must stop after six. Wires write an end as id.port, as in
// "a.Q", so a dot inside an id is refused, and the seven ids "a." to "g." give one reason apiece.
TEST_F(AIPlanCardTest, AtMostSixReasonsAndSixProblemsAreListed) {
    Message message = pagePlan(R"({"blocks": [{"id": "a.", "type": "Not"},
        {"id": "b.", "type": "Not"}, {"id": "c.", "type": "Not"}, {"id": "d.", "type": "Not"},
        {"id": "e.", "type": "Not"}, {"id": "f.", "type": "Not"}, {"id": "g.", "type": "Not"}],
        "wires": []})");
    for (int i = 1; i <= 7; ++i) {
        message.problems.append(QStringLiteral("Problém %1").arg(i));
    }
    AIPlanCard& shown = card(message);
    const auto* problems = shown.findChild<QWidget*>(QStringLiteral("planProblems"));
    ASSERT_NE(problems, nullptr);
    QStringList problemLines;
    for (const QLabel* label : problems->findChildren<QLabel*>()) {
        problemLines.append(label->text());
    }
    EXPECT_EQ(problemLines,
              (QStringList{QString::fromUtf8("Zbývající problémy:"),
                           QString::fromUtf8("• Problém 1"), QString::fromUtf8("• Problém 2"),
                           QString::fromUtf8("• Problém 3"), QString::fromUtf8("• Problém 4"),
                           QString::fromUtf8("• Problém 5"), QString::fromUtf8("• Problém 6")}));

    // The problems are listed as soon as the card exists, while the refusal box is looked up only
    // after this click has put the plan through validation.
    QTest::mouseClick(actionButton(shown), Qt::LeftButton);
    const auto* refusal = shown.findChild<QWidget*>(QStringLiteral("planRefusal"));
    ASSERT_NE(refusal, nullptr);
    const auto reasons = refusal->findChildren<QLabel*>();
    // One heading plus six reasons makes seven labels. The last one names "f.", so the reasons
    // keep the plan's order and "g." is the one dropped.
    EXPECT_EQ(reasons.size(), 7) << "the heading and six of the seven block ids";
    EXPECT_EQ(reasons.back()->text(), QString::fromUtf8("• Id bloku \"f.\" obsahuje tečku."));
}

// The plan goes into a document of its own. It has no file path yet but counts as modified, and
// the project whose chat made it keeps its data, revision and undo stack.
TEST_F(AIPlanCardTest, OpeningAsANewProjectOpensAnUntitledChangedWindowAndLeavesThisOne) {
    const std::string before = data();
    const std::int64_t revision = document().revision();
    AIPlanCard& shown = card(projectPlan(R"({"name": "A/B", "pages": [{"name": "Hlavní",
        "blocks": [{"id": "n", "type": "Not"}, {"id": "m", "type": "Not"}],
        "wires": [["n.Q", "m.X"]]}]})",
                                         true));
    ASSERT_NE(actionButton(shown), nullptr);
    EXPECT_EQ(
        actionButton(shown)->toolTip(),
        QString::fromUtf8("Otevře nové okno s novým souborem; tento projekt zůstane beze změny"));

    QTest::mouseClick(actionButton(shown), Qt::LeftButton);
    const auto windows = test::projectWindows(application->documents());
    ASSERT_EQ(windows.size(), 2);
    // The window from SetUp() comes first and the new one second; the size check above guards this
    // index.
    ProjectWindow* opened = windows[1];
    QvnDocument& created = opened->document();
    EXPECT_FALSE(created.filePath());
    EXPECT_TRUE(created.isModified());
    // The slash of "A/B" is replaced by a dash, and the window title and the confirmation use the
    // same changed name.
    EXPECT_EQ(created.displayName(), "A-B");
    EXPECT_TRUE(opened->windowTitle().startsWith("A-B"));
    // The new project takes over the profile of the project it was opened from; the plan itself
    // carries none.
    EXPECT_EQ(created.project().root()->attribute("PROFILE"), "Tarvik Uno");
    std::vector<std::string> captions;
    for (const QvnPage& page : created.project().pages()) {
        captions.push_back(page.caption());
    }
    EXPECT_EQ(captions, std::vector<std::string>{"Hlavní"}) << "the new skeleton's page goes";
    EXPECT_EQ(created.project().modules().size(), 2U);
    EXPECT_EQ(created.project().inputConnections().size(), 1U);

    EXPECT_EQ(data(), before);
    EXPECT_EQ(document().revision(), revision);
    // Zero is right although SetUp() added a page and a block: it edited the project directly,
    // without going through the undo stack.
    EXPECT_EQ(document().undoStack()->count(), 0);
    EXPECT_EQ(confirmation(shown), QString::fromUtf8("Otevřeno jako nový projekt „A-B“"));
    EXPECT_EQ(chat->messages().back().insertedPage,
              QString::fromUtf8("Otevřeno jako nový projekt „A-B“"));
}

// Compares complete cards, so an extra or lost line fails too. The counts also cover the Czech
// plural forms: "1 spoj", "3 bloky", "0 bloků".
TEST_F(AIPlanCardTest, CardsSummariseThePlanAndOfferTheirOneAction) {
    EXPECT_EQ(
        lines(card(pagePlan(R"({"blocks": [{"id": "a", "type": "Not"}, {"id": "b", "type": "RS"},
        {"id": "c", "type": "Not"}], "wires": [["a.Q", "b.S"]]})"))),
        (QStringList{QString::fromUtf8("Program · 3 bloky, 1 spoj"),
                     QString::fromUtf8("Not ×2, RS"),
                     QString::fromUtf8("[Vložit jako nový list]")}));

    AIPlanCard& replacing =
        card(pagePlan(R"({"name": "<b>x</b>", "blocks": [], "wires": []})", "Druhý"));
    // There is no line of block types here: the plan has no blocks, so its summary is empty, and
    // lines() skips empty labels. The name's markup has to appear as typed, hence the check for
    // plain text below.
    EXPECT_EQ(lines(replacing), (QStringList{QString::fromUtf8("<b>x</b> · 0 bloků, 0 spojů"),
                                             QString::fromUtf8("[Nahradit list „Druhý“]")}));
    EXPECT_EQ(replacing.findChild<QLabel*>(QStringLiteral("planHeading"))->textFormat(),
              Qt::PlainText);
    EXPECT_EQ(actionButton(replacing)->toolTip(),
              QString::fromUtf8("Bloky listu se nahradí novým návrhem; Ctrl+Z vrátí původní stav"));

    AIPlanCard& project = card(projectPlan(R"({"name": "Garáž", "pages": [
        {"name": "Vrata", "blocks": [{"id": "a", "type": "RS"}, {"id": "b", "type": "And"}]},
        {"name": "Prázdný"}],
        "macros": [{"name": "Blik", "inputs": [{"name": "En"}, {"name": "T"}],
                    "params": [{"name": "P"}], "outputs": [{"name": "Q"}],
                    "blocks": [{"id": "g", "type": "PulseGen"}]},
                   {"name": "Jen", "outputs": [{"name": "Y"}]}],
        "remove": ["Starý", "Zbytek"]})"));
    // The three blocks are two on "Vrata" and one inside macro "Blik". A macro line shows inputs
    // and outputs but leaves out parameters, so "P" does not appear. Pages and macros with empty
    // lists keep their punctuation, as in "Makro Jen ( → Y)".
    EXPECT_EQ(lines(project), (QStringList{QString::fromUtf8("Garáž · 2 listy, 2 makra, 3 bloky"),
                                           QString::fromUtf8("List „Vrata“: And, RS"),
                                           QString::fromUtf8("List „Prázdný“: "),
                                           QString::fromUtf8("Makro Blik (En, T → Q)"),
                                           QString::fromUtf8("Makro Jen ( → Y)"),
                                           QString::fromUtf8("Odebere: Starý, Zbytek"),
                                           QString::fromUtf8("[Použít na projekt]")}));
    EXPECT_EQ(actionButton(project)->toolTip(),
              QString::fromUtf8("Změní jen listy a makra z návrhu; Ctrl+Z vrátí původní stav"));

    // A project plan without a name is headed "Projekt", where a page plan says "Program". An
    // empty "remove" list adds no line.
    EXPECT_EQ(lines(card(projectPlan(R"({"pages": [{"name": "A"}], "remove": []})", true))),
              (QStringList{QString::fromUtf8("Projekt · 1 list, 0 maker, 0 bloků"),
                           QString::fromUtf8("List „A“: "),
                           QString::fromUtf8("[Otevřít jako nový projekt]")}));

    Message done = pagePlan(R"({"blocks": [], "wires": []})");
    // A message that already carries insertedPage gives a finished card from the start, with the
    // confirmation and no button, without a click on this card.
    done.insertedPage = QStringLiteral("Semafor");
    EXPECT_EQ(lines(card(done)),
              (QStringList{QString::fromUtf8("Program · 0 bloků, 0 spojů"),
                           QString::fromUtf8("Vloženo na list „Semafor“ (Ctrl+Z vrátí)")}));
}

// Higher counts come first and ties are ordered by name, so b, a, c, a, b gives "a ×2, b ×2, c"; a
// count of one is not written. "Č" sorts after "Z", which is character code order and not the
// Czech alphabet.
TEST(AIPlanTextTest, BlockSummaryCountsTypesMostFrequentFirst) {
    const struct {
        std::vector<const char*> types;
        const char* summary;
    } cases[] = {
        {{}, ""},
        {{"Not", "RS", "Not"}, "Not ×2, RS"},
        {{"RS", "And"}, "And, RS"},
        {{"b", "a", "c", "a", "b"}, "a ×2, b ×2, c"},
        {{"Č", "Z"}, "Z, Č"},
    };
    for (const auto& c : cases) {
        std::vector<ProjectPlan::Block> blocks;
        for (const char* type : c.types) {
            // The blocks may share the id "x", because the summary counts types and not ids.
            blocks.push_back({"x", type, {}, {}, {}, {}, {}});
        }
        EXPECT_EQ(AIPlanText::blockSummary(blocks), QString::fromUtf8(c.summary)) << c.summary;
    }
}

// A page name gets the next free number: with "Semafor" and "Semafor 2" taken, "Semafor" becomes
// "Semafor 3". Asterisks are removed before that check, so "*Se*mafor*" ends the same way. An
// empty name counts as no name and starts from "AI", giving "AI 3" here.
TEST(AIPlanActionsTest, NamesOfNewPagesAndNewProjects) {
    QvnProject project(QvnProject::newProjectRoot(std::nullopt));
    for (const char* caption : {"AI", "AI 2", "Semafor", "Semafor 2"}) {
        project.addPage(caption);
    }
    const struct {
        std::optional<std::string> plan;
        const char* page;
    } pages[] = {
        {std::nullopt, "AI 3"},      {"", "AI 3"},     {"Semafor", "Semafor 3"},
        {"*Se*mafor*", "Semafor 3"}, {"Nový", "Nový"},
    };
    for (const auto& c : pages) {
        EXPECT_EQ(AIPlanActions::newPageName(project, c.plan), QString::fromUtf8(c.page)) << c.page;
    }

    // Project names depend on the plan alone, so they are not numbered. Every slash is replaced,
    // not just the first: "A/B/C" becomes "A-B-C".
    const struct {
        std::optional<std::string> plan;
        const char* name;
    } projects[] = {{std::nullopt, "AI projekt"}, {"", "AI projekt"}, {"A/B/C", "A-B-C"}};
    for (const auto& c : projects) {
        EXPECT_EQ(AIPlanActions::newProjectName(c.plan), QString::fromUtf8(c.name)) << c.name;
    }
}

} // namespace
} // namespace tarvik

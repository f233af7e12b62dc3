/*
 * Follows the creation of a new macro or custom block from the question about its scope to the
 * result. Depending on the answer the flow creates nothing, creates the block in this project, or
 * also marks or saves it for all projects; when saving is unavailable it asks once more through a
 * refusal. Most tests replace both dialogs with functions that return preset answers and read the
 * outcome from the document, the editor state and the recorded calls of a saved-blocks service.
 * The last two tests use the real message boxes, first only built and then run.
 */
#include "shell/NewBlockFlow.h"

#include "SavedBlocksSupport.h"

#include "catalog/BlockCatalog.h"
#include "catalog/PlcProfiles.h"
#include "shell/EditorState.h"
#include "shell/LibraryPalette.h"
#include "shell/QvnDocument.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <memory>

namespace tarvik {
namespace {

using Kind = NewBlockFlow::Kind;
using ScopeChoice = NewBlockFlow::ScopeChoice;
using RefusalChoice = NewBlockFlow::RefusalChoice;

// What one call of the refusal dialog was given.
struct Refusal {
    QString reason;
    bool offerSignIn = false;
};

// Member order matters: the saved-blocks scope is set up before the palette is built, the palette
// refers to document and state, and flow is a reference into the palette. They are torn down in
// reverse.
struct FlowFixture : ::testing::Test {
    test::SavedBlocksScope saved;
    QvnDocument document;
    EditorState state;
    LibraryPalette palette{document, state, BlockCatalog::shared(), PlcProfiles::shared()};
    NewBlockFlow& flow = palette.newBlocks();
    // The dialog functions read this and refusalChoice when they are called, so a test can change
    // the answer between two starts.
    ScopeChoice scope = ScopeChoice::cancel;
    RefusalChoice refusalChoice = RefusalChoice::cancel;
    std::vector<Refusal> refusals;

    // Without these replacements a start would open a modal box and wait for a click.
    void SetUp() override {
        flow.dialogs().askScope = [this](QWidget*, Kind) { return scope; };
        flow.dialogs().refuse = [this](QWidget*, const QString& reason, bool offerSignIn) {
            refusals.push_back({reason, offerSignIn});
            return refusalChoice;
        };
    }
    // Captions keep their leading asterisk, so expected values are written as "*Makro1".
    QStringList macroPages() {
        QStringList captions;
        for (const QvnPage& page : document.project().pages()) {
            if (page.isMacro()) {
                captions.append(QString::fromStdString(page.caption()));
            }
        }
        return captions;
    }
};

TEST_F(FlowFixture, NewMacroPageTakesTheFirstFreeNumberAndHoldsItsThreeInterfaceBlocks) {
    // With 1 and 3 taken, the gap at 2 is filled rather than 4 being used. In the last case
    // neither page takes the name: one differs in case, and the other has no asterisk and so is
    // not a macro.
    struct Case {
        std::vector<std::string> existing;
        const char* expected;
    } const cases[] = {
        {{}, "*Makro1"},
        {{"*Makro1", "*Makro3"}, "*Makro2"},
        {{"*makro1", "Makro1"}, "*Makro1"},
    };
    for (const Case& c : cases) {
        // The document is reused for each case, so it is emptied first.
        document.project().replaceContents(*QvnProject::read("<QVN_PROJ/>").root());
        for (const std::string& caption : c.existing) {
            document.project().addPage(caption);
        }
        const std::size_t pages = document.project().pages().size();
        // Returns the name without the asterisk that marks the page.
        const QString name = flow.createMacroPage();
        EXPECT_EQ(QStringLiteral("*") + name, QString::fromUtf8(c.expected));
        EXPECT_EQ(state.page(), QString::fromUtf8(c.expected));
        EXPECT_EQ(document.undoStack()->undoText(), "Nové makro");

        std::vector<std::pair<std::int64_t, PagePoint>> blocks;
        for (const QvnModule& module : document.project().modules()) {
            EXPECT_EQ(module.page(), c.expected);
            // A missing KIND becomes -1, which matches no expected block and so fails the
            // comparison.
            blocks.emplace_back(module.node->intAttribute("KIND").value_or(-1),
                                PagePoint{module.node->intAttribute("X").value_or(0),
                                          module.node->intAttribute("Y").value_or(0)});
        }
        // Inputs top left, parameters below them, outputs top right.
        EXPECT_EQ(blocks, (std::vector<std::pair<std::int64_t, PagePoint>>{
                              {0, {40, 40}}, {2, {40, 200}}, {1, {600, 40}}}));

        // One undo has to take back the page together with its three blocks.
        document.undoStack()->undo();
        EXPECT_EQ(document.project().pages().size(), pages);
        EXPECT_TRUE(document.project().modules().empty());
    }
}

TEST_F(FlowFixture, ScopeAnswersCreateHereForAllOrNothing) {
    scope = ScopeChoice::cancel;
    flow.start(Kind::macro);
    flow.start(Kind::custom);
    EXPECT_TRUE(macroPages().isEmpty());
    EXPECT_FALSE(state.customBlockEdit());
    EXPECT_EQ(document.undoStack()->count(), 0);

    scope = ScopeChoice::here;
    flow.start(Kind::custom);
    ASSERT_TRUE(state.customBlockEdit());
    // No name means a new block; editing an existing one would carry its name.
    EXPECT_EQ(state.customBlockEdit()->name, std::nullopt);
    EXPECT_FALSE(state.customBlockEdit()->everywhere);
    // Kept to show below that a second request gets an id of its own, even though both are for a
    // new block.
    const QUuid first = state.customBlockEdit()->id;
    flow.start(Kind::macro);
    EXPECT_EQ(macroPages(), QStringList{"*Makro1"});
    EXPECT_TRUE(saved.service->calls.filter("save").isEmpty());

    // Signed in, a block for all projects goes to "Moje bloky" too.
    scope = ScopeChoice::forAll;
    flow.start(Kind::custom);
    EXPECT_TRUE(state.customBlockEdit()->everywhere);
    EXPECT_NE(state.customBlockEdit()->id, first);
    flow.start(Kind::macro);
    EXPECT_EQ(macroPages(), (QStringList{"*Makro1", "*Makro2"}));
    // Only the macro is saved at once. The custom block so far exists only as an edit request,
    // which carries the choice in its everywhere flag.
    EXPECT_EQ(saved.service->calls.filter("save"), QStringList{"save Makro2"});
    EXPECT_TRUE(refusals.empty());
}

TEST_F(FlowFixture, SignedOutForAllIsRefusedWithTheReasonAndItsThreeWaysOut) {
    // From here on the service reports that nobody is signed in.
    saved.service->in = false;
    QSignalSpy accountWindow(&palette, &LibraryPalette::accountWindowRequested);
    scope = ScopeChoice::forAll;

    refusalChoice = RefusalChoice::cancel;
    flow.start(Kind::macro);
    ASSERT_EQ(refusals.size(), 1u);
    // The refusal passes on the reason given by the saved blocks, word for word.
    EXPECT_EQ(refusals[0].reason, SavedBlocks::shared().unavailableReason());
    EXPECT_TRUE(refusals[0].offerSignIn);
    EXPECT_TRUE(macroPages().isEmpty());

    // Signing in only asks for the account window; the block is not created, and the user has to
    // start again.
    refusalChoice = RefusalChoice::signIn;
    flow.start(Kind::custom);
    EXPECT_EQ(accountWindow.count(), 1);
    EXPECT_FALSE(state.customBlockEdit());
    EXPECT_TRUE(macroPages().isEmpty());

    // Falls back to this project alone: the edit request is not marked everywhere and nothing
    // reaches the service.
    refusalChoice = RefusalChoice::here;
    flow.start(Kind::macro);
    flow.start(Kind::custom);
    EXPECT_EQ(macroPages(), QStringList{"*Makro1"});
    ASSERT_TRUE(state.customBlockEdit());
    EXPECT_FALSE(state.customBlockEdit()->everywhere);
    EXPECT_TRUE(saved.service->calls.filter("save").isEmpty());
}

TEST(NewBlockDialogsTest, OfferTheirButtonsInOrderAndSignInOnlyWhenAsked) {
    // Relies on the order in which the box holds its buttons, which the expected lists spell out.
    const auto texts = [](QMessageBox& box) {
        QStringList result;
        for (QAbstractButton* button : box.findChildren<QPushButton*>()) {
            result.append(button->text());
        }
        return result;
    };
    // The boxes in this test are built but never run, so no answer is needed.
    std::unique_ptr<QMessageBox> macro(NewBlockFlow::createScopeQuestion(nullptr, Kind::macro));
    EXPECT_EQ(macro->windowTitle(), "Nové makro");
    EXPECT_EQ(texts(*macro), (QStringList{"Jen pro tento projekt",
                                          "Pro všechny moje projekty (Moje bloky)", "Zrušit"}));
    std::unique_ptr<QMessageBox> custom(NewBlockFlow::createScopeQuestion(nullptr, Kind::custom));
    EXPECT_EQ(custom->windowTitle(), "Nový vlastní blok");

    std::unique_ptr<QMessageBox> signedOut(NewBlockFlow::createRefusal(nullptr, "Důvod", true));
    EXPECT_EQ(signedOut->windowTitle(), "Blok pro všechny projekty");
    EXPECT_EQ(signedOut->informativeText(), "Důvod");
    EXPECT_EQ(texts(*signedOut),
              (QStringList{"Vytvořit jen pro tento projekt", "Přihlásit se…", "Zrušit"}));
    // Without the offer only the middle button drops out; the other two keep their order.
    std::unique_ptr<QMessageBox> signedIn(NewBlockFlow::createRefusal(nullptr, "Důvod", false));
    EXPECT_EQ(texts(*signedIn), (QStringList{"Vytvořit jen pro tento projekt", "Zrušit"}));
}

TEST(NewBlockDialogsTest, EscapeAndButtonsOfTheRealQuestionAct) {
    QvnDocument document;
    EditorState state;
    QWidget window;
    // This flow keeps its own dialogs, so the real question opens.
    NewBlockFlow flow(document, state, SavedBlocks::shared(), &window);
    // Has to be called before start, which blocks while the question is open. The timer fires
    // inside the question's own event loop, finds the box as the active modal widget and answers
    // it.
    const auto answerWith = [](std::function<void(QWidget*)> act) {
        QTimer::singleShot(0, [act] {
            QWidget* dialog = QApplication::activeModalWidget();
            ASSERT_NE(dialog, nullptr);
            act(dialog);
        });
    };

    // Escape has to count as cancel, so no undo step may appear.
    answerWith([](QWidget* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
    flow.start(Kind::macro);
    EXPECT_EQ(document.undoStack()->count(), 0);

    answerWith([](QWidget* dialog) {
        for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
            if (button->text() == "Jen pro tento projekt") {
                button->click();
            }
        }
    });
    flow.start(Kind::macro);
    EXPECT_EQ(document.undoStack()->undoText(), "Nové makro");
    EXPECT_EQ(state.page(), "*Makro1");
}

} // namespace
} // namespace tarvik

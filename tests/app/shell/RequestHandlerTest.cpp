/*
 * Checks how requests placed in the editor state are carried out. A test sets a request on the
 * state, the handler clears it and then acts on the document, on the selection or through a given
 * action. Clearing first is what lets the same request be made twice in a row. The actions of the
 * window are replaced by functions that record their calls.
 */
#include "shell/RequestHandler.h"

#include "app/ShellTestSupport.h"

#include "project/XmlReader.h"
#include "shell/EditorState.h"
#include "shell/QvnDocument.h"

#include <QUndoStack>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace tarvik {
namespace {

/// Blocks 1..3 on pages A and B; block 2 and 3 feed each other, so the data flow has a loop.
constexpr const char* loopProject = R"(<QVN_PROJ><PAGES><PAGE CAPTION="A"/><PAGE CAPTION="B"/>
    </PAGES><MODULES>
    <MODULE ID="1" ORDER="30" THREAD_ID="1" PAGE="A"/>
    <MODULE ID="2" ORDER="20" THREAD_ID="1" PAGE="A"/>
    <MODULE ID="3" ORDER="10" THREAD_ID="1" PAGE="B"/>
    </MODULES><CONNECTIONS><IN_CONNECTIONS>
    <CONNECTION IN_MODULE_ID="3" IN_PIN_ID="0" OUT_MODULE_ID="2" OUT_PIN_ID="0"/>
    <CONNECTION IN_MODULE_ID="2" IN_PIN_ID="0" OUT_MODULE_ID="3" OUT_PIN_ID="0"/>
    </IN_CONNECTIONS></CONNECTIONS></QVN_PROJ>)";

// Lists the ORDER values in the order the blocks are stored, not sorted, with a dash for a block
// that has none: the sample gives "30 20 10 ".
std::string orders(QvnProject& project) {
    std::string text;
    for (const auto& block : project.modules()) {
        text += block.node->attribute("ORDER").value_or("-") + " ";
    }
    return text;
}

/// A state, a document and the handler, with the window's actions recorded.
class RequestHandlerTest : public ::testing::Test {
protected:
    void SetUp() override {
        document.project().replaceContents(*XmlReader::parse(loopProject));
        RequestHandler::Actions actions{
            .listedPages = [this] { return listed; },
            .exportProject =
                [this](ExportKind kind) {
                    // The state is looked at from inside the action, the one moment at which the
                    // order of clearing and acting can be seen.
                    EXPECT_EQ(state.exportRequest(), std::nullopt) << "cleared before acting";
                    exported.push_back(kind);
                },
            .printOut =
                [this](bool print, const QString& title) {
                    EXPECT_EQ(state.printRequest(), std::nullopt) << "cleared before acting";
                    printed.append((print ? "print " : "pdf ") + title);
                },
            .beep = [this] { ++beeps; },
        };
        // The handler is made after the project is loaded, and it takes over the actions. They
        // capture the fixture, which therefore has to outlive it.
        handler = std::make_unique<RequestHandler>(document, state, std::move(actions));
    }

    QvnDocument document;
    EditorState state;
    std::unique_ptr<RequestHandler> handler;
    QStringList listed;
    std::vector<ExportKind> exported;
    QStringList printed;
    int beeps = 0;
};

TEST_F(RequestHandlerTest, TheSameBlockOrderTwiceRenumbersTwiceAsTwoUndoSteps) {
    // 35 is still the highest value, so renumbering keeps the sequence of blocks 3, 2 and 1 and
    // spaces it by tens again, which turns 35 back into 30.
    document.project().module(1)->node->setAttribute(std::string("35"), "ORDER");
    state.setOrderRequest(QvnProject::OrderMode::renumber);
    EXPECT_EQ(state.orderRequest(), std::nullopt);
    EXPECT_EQ(orders(document.project()), "30 20 10 ");
    state.setOrderRequest(QvnProject::OrderMode::renumber);
    // The second request finds the numbers already right and still counts as a step.
    EXPECT_EQ(document.undoStack()->count(), 2);
    EXPECT_EQ(document.undoStack()->undoText(), QString::fromUtf8("Pořadí bloků"));
    EXPECT_EQ(beeps, 0);
    EXPECT_EQ(state.selectedModuleID(), std::nullopt);
}

TEST_F(RequestHandlerTest, AnOrderAgainstALoopPointsAtTheBlockAndIsUndoable) {
    const std::string before = orders(document.project());
    state.setPage(QStringLiteral("A"));
    state.setOrderRequest(QvnProject::OrderMode::reorder);

    EXPECT_EQ(beeps, 1);
    const auto loopBlock = state.selectedModuleID();
    ASSERT_TRUE(loopBlock);
    // Blocks 2 and 3 form the loop and either may be reported, so the checks accept both.
    EXPECT_TRUE(*loopBlock == 2 || *loopBlock == 3);
    EXPECT_EQ(state.selection(), (std::set<std::int64_t>{*loopBlock}));
    // Block 3 lies on page B, so pointing at it also has to switch the page shown from A.
    EXPECT_EQ(state.page(), *loopBlock == 3 ? QStringLiteral("B") : QStringLiteral("A"));
    EXPECT_EQ(document.undoStack()->count(), 1) << "the new order stays as one step";

    document.undoStack()->undo();
    EXPECT_EQ(orders(document.project()), before);
}

TEST_F(RequestHandlerTest, ExportAndPrintAreClearedThenCarriedOut) {
    state.setExportRequest(ExportKind::kalmet);
    state.setExportRequest(ExportKind::kalmet);
    state.setExportRequest(ExportKind::binary);
    EXPECT_EQ(exported, (std::vector<ExportKind>{ExportKind::kalmet, ExportKind::kalmet,
                                                 ExportKind::binary}));

    // No file path is set yet, so the title falls back to Projekt. For semafor.v2.jzt only the
    // last extension is removed and the title keeps the .v2.
    state.setPrintRequest(true);
    state.setFilePath(QStringLiteral("/tmp/projekty/semafor.v2.jzt"));
    state.setPrintRequest(false);
    EXPECT_EQ(printed, (QStringList{"print Projekt", "pdf semafor.v2"}));
}

TEST_F(RequestHandlerTest, TheLastPageIsTheLastListedOneAndNothingWithoutAny) {
    state.setPage(QStringLiteral("A"));
    state.requestLastPage();
    EXPECT_EQ(state.page(), QStringLiteral("A")) << "every page hidden: nothing listed";

    listed = {QStringLiteral("A"), QStringLiteral("B")};
    state.requestLastPage();
    EXPECT_EQ(state.page(), QStringLiteral("B"));
    // Going back to A first shows that the repeated request acts again, though its result is the
    // same page as before.
    state.setPage(QStringLiteral("A"));
    state.requestLastPage();
    EXPECT_EQ(state.page(), QStringLiteral("B")) << "every request counts";
}

} // namespace
} // namespace tarvik

/*
 * Opens the sheet that explains one block and checks its texts, its live values and its link to
 * the window. The project is a small And with its neighbours; expected texts come from
 * BlockExplainer or are spelled out in Czech. Live values reach the sheet through a function that
 * is asked again on refresh, so a test changes the table or swaps the source and then looks at the
 * same labels. The last tests cover the choice between two sources and the path through
 * EditorState and SheetRouter.
 */
#include "checking/BlockExplanationSheet.h"

#include "CheckSheetSupport.h"
#include "checking/BlockExplainer.h"
#include "checking/PinGrid.h"
#include "comm/LiveValues.h"
#include "window/SheetRouter.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <map>

namespace tarvik {
namespace {

using testing::CheckFixture;
using testing::CheckSheetTest;

/// Live values from a table that a test changes between frames.
class TableValues : public LiveValues {
public:
    // Keyed by module id and output index; an output without an entry has no value, which differs
    // from a value of false.
    std::map<std::pair<std::int64_t, int>, PinState> outputs;

    std::optional<PinState> outputValue(std::int64_t module, int output) const override {
        const auto found = outputs.find({module, output});
        return found != outputs.end() ? std::optional(found->second) : std::nullopt;
    }
    std::optional<PinState> inputValue(std::int64_t, int, bool) const override {
        return std::nullopt;
    }
    const SimDisplays* displays() const override { return nullptr; }
};

/// An And "A" fed by the variable "S", driving an Or "O" twice and an 8xDO "Relé".
CheckFixture wiredAnd() {
    CheckFixture f;
    f.add("And", 1, "A");
    f.add("BoolVar", 2, "S");
    // Arguments run from source module and output to target module and input. Input 1 is the pin
    // labelled X0, as the grid rows below show.
    f.wire(2, 0, 1, 1);
    f.add("Or", 3, "O");
    f.wire(1, 0, 3, 1);
    f.add("8xDO", 4, "Relé");
    f.wire(1, 0, 4, 1);
    return f;
}

TEST_F(CheckSheetTest, TheSheetShowsEverySectionOfTheExplanation) {
    useProject(wiredAnd());
    // The empty function stands for no live source, so the live section must stay hidden.
    BlockExplanationSheet sheet(*document, 1, {}, window.get());
    sheet.show();
    // Taken straight from the explainer for the same block, so the sheet is checked for passing
    // the texts on unchanged and not for their wording.
    const BlockExplanation expected = *BlockExplainer::explain(1, document->project());
    EXPECT_EQ(sheet.size(), QSize(560, 520));
    EXPECT_EQ(sheet.titleLabel()->text().toStdString(), expected.title);
    // Block names come from the project, and plain text keeps a name with angle brackets from
    // being read as markup.
    EXPECT_EQ(sheet.titleLabel()->textFormat(), Qt::PlainText);
    ASSERT_EQ(sheet.summaryLabels().size(), expected.summary.size());
    EXPECT_EQ(sheet.summaryLabels()[0]->text().toStdString(), expected.summary[0]);
    EXPECT_TRUE(sheet.summaryLabels()[0]->wordWrap());
    EXPECT_TRUE(sheet.liveSection()->isHidden()) << "nothing runs";
    EXPECT_TRUE(sheet.notFoundLabel()->isHidden());

    PinGrid* inputs = sheet.inputsGrid();
    ASSERT_EQ(inputs->rowCount(), 3);
    EXPECT_EQ(inputs->pinLabel(1)->text(), QStringLiteral("X0"));
    EXPECT_EQ(inputs->textLabel(1)->text(), QStringLiteral("proměnná „S“"));
    PinGrid* outputs = sheet.outputsGrid();
    ASSERT_EQ(outputs->rowCount(), 1);
    // One output has one row, however many places it feeds; the targets are joined by a comma.
    EXPECT_EQ(outputs->textLabel(0)->text(), QStringLiteral("O.X0, výstup PLC DO0 (Relé)"));
    EXPECT_EQ(outputs->textLabel(0)->foregroundRole(), QPalette::WindowText);
    EXPECT_EQ(sheet.timingLabel()->text().toStdString(), expected.timing);
    EXPECT_EQ(sheet.findChild<QLabel*>(QStringLiteral("caption"))->text(),
              QStringLiteral("F2 · vysvětlení podle zapojení v tomto projektu"));
    EXPECT_EQ(sheet.scrollArea()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);

    // An output going nowhere, a block without inputs.
    BlockExplanationSheet unused(*document, 3, {}, window.get());
    ASSERT_EQ(unused.outputsGrid()->rowCount(), 1);
    EXPECT_EQ(unused.outputsGrid()->textLabel(0)->text(), QStringLiteral("nikam (nepoužito)"));
    // The role, not a fixed colour, sets an unused output apart, so the dimmed text follows the
    // palette.
    EXPECT_EQ(unused.outputsGrid()->textLabel(0)->foregroundRole(), QPalette::PlaceholderText);
    BlockExplanationSheet variable(*document, 2, {}, window.get());
    EXPECT_EQ(variable.inputsGrid()->rowCount(), 0);
    EXPECT_FALSE(variable.inputsGrid()->isHidden()) << "the heading stays with an empty grid";
}

TEST_F(CheckSheetTest, AMissingBlockShowsOnlyTheNoticeAndTheFooter) {
    useProject(wiredAnd());
    // No block has the id 99, so the explainer has nothing to show.
    BlockExplanationSheet sheet(*document, 99, {}, window.get());
    sheet.show();
    EXPECT_FALSE(sheet.notFoundLabel()->isHidden());
    EXPECT_EQ(sheet.notFoundLabel()->text(), QStringLiteral("Blok nenalezen."));
    EXPECT_TRUE(sheet.titleLabel()->isHidden());
    EXPECT_TRUE(sheet.scrollArea()->isHidden());
    auto* close = sheet.findChild<QPushButton*>(QStringLiteral("close"));
    ASSERT_NE(close, nullptr);
    EXPECT_TRUE(close->isDefault());
    // The key goes to the dialog itself, which passes Return to its default button.
    QTest::keyClick(&sheet, Qt::Key_Return);
    EXPECT_FALSE(sheet.isVisible()) << "Return presses Zavřít";
}

TEST_F(CheckSheetTest, LiveValuesFollowTheFramesInPlace) {
    CheckFixture f = wiredAnd();
    f.inputs(1, 40, "1"); // a long grid, so the content scrolls
    useProject(f);
    TableValues values;
    // The second member is the error number: 0 adds nothing to the text, while 3 further down adds
    // "(chyba 3)".
    values.outputs[{1, 0}] = PinState{SimValue(true), 0};
    const LiveValues* source = &values;
    // The function captures the variable by reference, so setting source to null later looks to
    // the sheet like a source that went away.
    BlockExplanationSheet sheet(
        *document, 1, [&] { return source; }, window.get());
    sheet.show();
    ASSERT_FALSE(sheet.liveSection()->isHidden());
    EXPECT_EQ(sheet.liveLabel()->text(), QStringLiteral("Q = 1"));

    QScrollBar* scroll = sheet.scrollArea()->verticalScrollBar();
    ASSERT_GT(scroll->maximum(), 0);
    // Content as wide as the viewport wraps its texts and needs no sideways scrolling.
    EXPECT_EQ(sheet.scrollArea()->widget()->width(), sheet.scrollArea()->viewport()->width());
    EXPECT_GE(sheet.inputsGrid()->height(),
              sheet.inputsGrid()->heightForWidth(sheet.inputsGrid()->width()))
        << "the texts get the height they need";
    // Halfway down, a jump to either end would change the position and be noticed.
    scroll->setValue(scroll->maximum() / 2);
    const int position = scroll->value();
    // The pointer is kept to show that a refresh reuses the label instead of building a new one.
    QLabel* summary = sheet.summaryLabels().front();
    values.outputs[{1, 0}] = PinState{SimValue(false), 3};
    sheet.refresh();
    EXPECT_EQ(sheet.liveLabel()->text(), QStringLiteral("Q = 0 (chyba 3)"));
    EXPECT_EQ(scroll->value(), position) << "a frame keeps the scroll position";
    EXPECT_EQ(sheet.summaryLabels().front(), summary) << "texts change in place";

    source = nullptr; // the simulation stopped and nothing is watched
    sheet.refresh();
    EXPECT_TRUE(sheet.liveSection()->isHidden());
}

TEST_F(CheckSheetTest, AnEditOfTheDocumentIsExplainedAtOnce) {
    useProject(wiredAnd());
    BlockExplanationSheet sheet(*document, 3, {}, window.get());
    const QString before = sheet.summaryLabels().front()->text();
    // No refresh() follows: the sheet has to hear of the edit from the document. Input 1 is wired
    // from A and input 2 becomes the constant 1, hence the ending ": A, 1.".
    document->setPinValue(QStringLiteral("1"), 3, PinRef::Side::input, 2);
    EXPECT_NE(sheet.summaryLabels().front()->text(), before);
    EXPECT_TRUE(sheet.summaryLabels().front()->text().endsWith(QStringLiteral(": A, 1.")));
}

TEST(LiveSourceTest, ARunningSimulatorComesBeforeTheWatch) {
    TableValues simulator;
    TableValues watch;
    const LiveValues* simulating = nullptr;
    const LiveValues* watching = nullptr;
    // Both lambdas read their pointers when called, so one LiveSource must choose afresh each time
    // and not remember its first answer.
    const LiveSource source =
        preferredLiveSource([&] { return simulating; }, [&] { return watching; });
    EXPECT_EQ(source(), nullptr);
    watching = &watch;
    EXPECT_EQ(source(), &watch);
    simulating = &simulator;
    EXPECT_EQ(source(), &simulator) << "both exist: the simulator";
    watching = nullptr;
    EXPECT_EQ(source(), &simulator);
    // Calling an empty std::function throws, so the combined source has to check for one first and
    // answer null.
    EXPECT_EQ(preferredLiveSource({}, {})(), nullptr);
}

TEST_F(CheckSheetTest, TheWindowsExplainTargetShowsThisSheetWithTheRoutersValues) {
    useProject(wiredAnd());
    auto* router = new SheetRouter(*document, *state, window.get());
    window->show();
    state->setExplainBlock(ConfigTarget{.id = 1});
    auto* sheet =
        qobject_cast<BlockExplanationSheet*>(router->sheet(QStringLiteral("explainBlock")));
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->liveSection()->isHidden()) << "no live source yet";

    TableValues values;
    values.outputs[{1, 0}] = PinState{SimValue(true), 0};
    // A new source reaches the sheet that is already open, without a separate notice.
    router->setLiveValues([&] { return &values; });
    EXPECT_EQ(sheet->liveLabel()->text(), QStringLiteral("Q = 1"));
    values.outputs[{1, 0}] = PinState{SimValue(false), 0};
    // The table changed behind the same source, which the router cannot see, so it has to be told.
    router->liveValuesChanged();
    EXPECT_EQ(sheet->liveLabel()->text(), QStringLiteral("Q = 0"));

    // Closing the sheet clears the target, so the state no longer names a block whose sheet is
    // gone.
    sheet->accept();
    EXPECT_EQ(state->explainBlock(), std::nullopt);
}

} // namespace
} // namespace tarvik

/*
 * Covers the signals offered for charting and the named presets kept in the project's XML, where a
 * preset notes which output is on which chart. Saving and deleting are undoable steps on the
 * document, while applying a preset only sets the recorder's chart numbers and adds no step.
 * Saving and deleting compare names exactly after trimming on save, but a request by name ignores
 * case, so Motor and motor can both exist and the first one answers.
 */
#include "signals/GraphPresets.h"

#include "SignalsTestSupport.h"
#include "app/ControlledEditorState.h"
#include "catalog/BlockCatalog.h"
#include "shell/EditorState.h"
#include "shell/QvnDocument.h"
#include "signals/GraphRecorder.h"
#include "signals/GraphSignal.h"

#include <QTemporaryDir>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <memory>

namespace tarvik {
namespace {

using test::addBlock;

// Joins name and key, so that signals of the same name can still be told apart by their block
// number.
std::vector<std::string> names(const std::vector<GraphSignal>& list) {
    std::vector<std::string> result;
    for (const GraphSignal& signal : list) {
        result.push_back(signal.name + "@" + signal.key());
    }
    return result;
}

std::vector<std::string> presetNames(const QvnProject& project) {
    std::vector<std::string> result;
    for (const XmlNodePtr& preset : GraphPresets::list(project)) {
        result.push_back(GraphPresets::name(*preset));
    }
    return result;
}

TEST(GraphSignalTest, OutputsOutsideMacroPagesSortedAsUsersReadNames) {
    QvnDocument document;
    QvnProject& project = document.project();
    EXPECT_TRUE(graphSignals(project, BlockCatalog::shared()).empty());
    addBlock(project, "And", "M1", "*Makro", "1");
    EXPECT_TRUE(graphSignals(project, BlockCatalog::shared()).empty()) << "macro pages only";

    addBlock(project, "And", "C10", "List 1", "2");
    addBlock(project, "And", "c2", "List 1", "3");
    addBlock(project, "Or", "C2", "List 1", "4");
    // This block has neither a number nor a page, and the Or block below has no number either.
    // Both are still listed, with the missing number read as 0, so the two share key 0.0.
    QvnModule unpaged = addBlock(project, "And", "B", "List 1", std::nullopt);
    unpaged.node->setAttribute(std::nullopt, "PAGE");
    addBlock(project, "Or", "B", "List 1", std::nullopt);
    // Digits compare as numbers and case is ignored: c2 and C2 come before C10, though plain text
    // order would put C10 first. Blocks 3 and 4 have names equal in this sense and come out in
    // that order.
    EXPECT_EQ(
        names(graphSignals(project, BlockCatalog::shared())),
        (std::vector<std::string>{"B.Q@0.0", "B.Q@0.0", "c2.Q@3.0", "C2.Q@4.0", "C10.Q@2.0"}));
}

struct PresetFixture : ::testing::Test {
    QvnDocument document;
    test::ControlledEditorState state;
    GraphRecorder& recorder = state.graph();

    void SetUp() override {
        addBlock(document.project(), "And", "T1", "List 1", "12");
        addBlock(document.project(), "And", "T2", "List 1", "13");
    }
};

TEST_F(PresetFixture, SavingReplacesAnEqualNameAndMovesItToTheEnd) {
    recorder.setGraphNumber({{"12.0", 1}});
    // A name of nothing but blanks is refused before the project is touched, so there is no undo
    // step and no presets element.
    EXPECT_FALSE(GraphPresets::save(document, recorder, " \t "));
    EXPECT_EQ(document.undoStack()->count(), 0);
    EXPECT_FALSE(document.project().root()->child("GRAPH_PRESETS"));

    ASSERT_TRUE(GraphPresets::save(document, recorder, "  Motor\t"));
    EXPECT_EQ(document.undoStack()->undoText(), QStringLiteral("Uložit předvolbu grafu"));
    ASSERT_TRUE(GraphPresets::save(document, recorder, "motor"));
    recorder.setGraphNumber({{"13.0", 2}});
    // The list holds Motor, motor. This save drops the exact match at the front and appends the
    // new one, giving motor, Motor; the other spelling is left alone.
    ASSERT_TRUE(GraphPresets::save(document, recorder, "Motor"));
    EXPECT_EQ(presetNames(document.project()), (std::vector<std::string>{"motor", "Motor"}));
    const XmlNodePtr last = GraphPresets::list(document.project()).back();
    // Setting the map replaced all the numbers, so 12.0 is gone and the preset has just one
    // signal, block 13 on chart 2.
    ASSERT_EQ(last->children.size(), 1u);
    EXPECT_EQ(last->children[0]->attributes,
              (std::vector<XmlAttribute>{{"Id", "13"}, {"Pin", "Q"}, {"GN", "2"}}));
    // The presets element is the root's last child and holds presets only.
    EXPECT_EQ(document.project().root()->children.back()->name, "GRAPH_PRESETS");

    // Dropping the old preset and adding the new one are a single step, so one undo puts Motor
    // back in first place.
    document.undoStack()->undo();
    EXPECT_EQ(presetNames(document.project()), (std::vector<std::string>{"Motor", "motor"}));
}

TEST_F(PresetFixture, StoringRemovesEveryChildOfTheNameButKeepsNamelessOnes) {
    XmlNode& root = *document.project().root();
    XmlNodePtr presets = root.append(XmlNode::make("GRAPH_PRESETS"));
    presets->append(XmlNode::make("PRESET", {{"NAME", "A"}}));
    presets->append(XmlNode::make("OTHER", {{"NAME", "A"}}));
    presets->append(XmlNode::make("PRESET"));
    presets->append(XmlNode::make("PRESET", {{"NAME", "B"}}));
    // Works on the XML directly. Matching goes by the NAME attribute whatever the element is
    // called, so PRESET A and OTHER A both go; of four children two remain, and the new one makes
    // three.
    GraphPresets::store(XmlNode::make("PRESET", {{"NAME", "A"}, {"X", "1"}}), "A", root);
    ASSERT_EQ(presets->children.size(), 3u);
    EXPECT_EQ(presetNames(document.project()), (std::vector<std::string>{"", "B", "A"}));
}

TEST_F(PresetFixture, DeletingRemovesEveryEqualNameAndAlwaysRecordsAStep) {
    // There is nothing to delete, yet a step is recorded, and the presets element isn't created
    // along the way.
    GraphPresets::remove(document, "Nic");
    EXPECT_EQ(document.undoStack()->count(), 1);
    EXPECT_EQ(document.undoStack()->undoText(), QStringLiteral("Smazat předvolbu grafu"));
    EXPECT_FALSE(document.project().root()->child("GRAPH_PRESETS"));

    // Added straight to the XML without a step, so the three steps counted at the end are the
    // three calls to remove.
    XmlNodePtr presets = document.project().root()->append(XmlNode::make("GRAPH_PRESETS"));
    for (const char* name : {"A", "B", "A"}) {
        presets->append(XmlNode::make("PRESET", {{"NAME", name}}));
    }
    GraphPresets::remove(document, "A");
    EXPECT_EQ(presetNames(document.project()), (std::vector<std::string>{"B"}));
    GraphPresets::remove(document, "B");
    EXPECT_TRUE(document.project().root()->child("GRAPH_PRESETS")) << "stays when empty";
    EXPECT_EQ(document.undoStack()->count(), 3);
}

TEST_F(PresetFixture, ARequestByNameWaitsUntilThePresetExists) {
    recorder.setGraphNumber({{"13.0", 4}});
    // No preset exists yet, so the call changes neither the pending name nor the chart numbers.
    state.setGraphPresetName(QStringLiteral("MOTOR"));
    GraphPresets::applyPending(state, document);
    EXPECT_EQ(state.graphPresetName(), QStringLiteral("MOTOR")) << "pending";
    EXPECT_EQ(recorder.graphNumber(), (std::map<std::string, int>{{"13.0", 4}}));

    recorder.setGraphNumber({{"12.0", 1}});
    GraphPresets::save(document, recorder, "Motor");
    // Both spellings match MOTOR. The first preset gives 12.0 on chart 1, the second would give
    // 13.0 on chart 2, so the result shows which one was taken.
    recorder.setGraphNumber({{"13.0", 2}});
    GraphPresets::save(document, recorder, "motor");
    recorder.setGraphNumber({});
    const int steps = document.undoStack()->count();

    GraphPresets::applyPending(state, document);
    EXPECT_EQ(recorder.graphNumber(), (std::map<std::string, int>{{"12.0", 1}})) << "the first";
    EXPECT_EQ(state.graphPresetName(), std::nullopt);
    EXPECT_EQ(document.undoStack()->count(), steps) << "applying is no edit";
}

TEST_F(PresetFixture, PresetsSurviveSavingAndReopening) {
    QTemporaryDir dir;
    // Points the user's data folder into the temporary directory, so anything written there during
    // the test is removed with it.
    qputenv("XDG_DATA_HOME", dir.filePath("data").toUtf8());
    recorder.setGraphNumber({{"12.0", 3}, {"13.0", 1}});
    GraphPresets::save(document, recorder, QStringLiteral("Čerpadlo"));
    const QString path = dir.filePath("graf.jzt");
    ASSERT_EQ(document.saveAs(path), std::nullopt);

    const std::unique_ptr<QvnDocument> reopened(QvnDocument::open(path));
    const std::vector<XmlNodePtr> presets = GraphPresets::list(reopened->project());
    ASSERT_EQ(presets.size(), 1u);
    EXPECT_EQ(GraphPresets::name(*presets[0]), "Čerpadlo");
    // A new recorder with no numbers, so what it holds afterwards can only come from the reopened
    // file.
    GraphRecorder other;
    other.applyPreset(*presets[0], graphSignals(reopened->project(), BlockCatalog::shared()));
    EXPECT_EQ(other.graphNumber(), (std::map<std::string, int>{{"12.0", 3}, {"13.0", 1}}));
    qunsetenv("XDG_DATA_HOME");
}

} // namespace
} // namespace tarvik

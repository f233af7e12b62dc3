/*
 * Checks how blocks get onto the canvas: by a drop payload, a platform drag, a repeat request, or
 * a pending block or macro set in the editor state. The fixture shows a view over a small catalog;
 * the tests then call its BlockInsertion directly or write to the state and let the view react.
 * Results are read back from the project, the undo stack, the selection, the editor message and
 * the alert counter. A payload is a bare GUID, "macro:" with a name, or "saved:" with a UUID. A
 * saved block runs in two stages, because the fake source holds its answer until the test gives
 * one.
 */
#include "CanvasViewSupport.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUndoStack>

namespace tarvik::test {
namespace {

constexpr const char* macroGuid = "{00000000-0000-0000-0000-0000000000A1}";
constexpr const char* macroIOGuid = "{00000000-0000-0000-0000-0000000000A2}";
constexpr const char* addonGuid = "{00000000-0000-0000-0000-0000000000A3}";
// Missing from the catalog below, so it stands for a block the editor does not know.
constexpr const char* unknownGuid = "{00000000-0000-0000-0000-0000000000FF}";

/// The test catalog's gate with the generic macro block, the macro interface block and a
/// block of the extension "ext.car".
const BlockCatalog& insertionCatalog() {
    // Built on the first call and kept until the program ends, so the reference handed to the view
    // outlives the fixtures.
    static const BlockCatalog catalog = [] {
        std::vector<BlockDef> defs;
        for (const auto& [guid, type] :
             std::vector<std::pair<const char*, const char*>>{{gateGuid, "Gate"},
                                                              {macroGuid, "Macro"},
                                                              {macroIOGuid, "Macro IO"},
                                                              {addonGuid, "CarMotor"}}) {
            BlockDef def;
            def.guid = guid;
            def.type = type;
            def.category = "Bool";
            // The string_view compares characters; a plain == on two const char* would compare
            // addresses.
            if (std::string_view(guid) == addonGuid) {
                def.addon = "ext.car";
            }
            defs.push_back(std::move(def));
        }
        return BlockCatalog({}, std::move(defs));
    }();
    return catalog;
}

// Claims to hold one block, known, and parks the completion in pending instead of answering. The
// test calls pending itself with a macro name or an error text, and so chooses both the moment and
// the outcome. A second insert overwrites the completion of the first.
class FakeSavedBlocks : public SavedBlockSource {
public:
    bool contains(const QUuid& id) const override { return id == known; }
    void insert(const QUuid&, Completion done) override { pending = std::move(done); }

    QUuid known = QUuid::createUuid();
    Completion pending;
};

// Reports an extension as missing whatever its id, and gives one fixed title that the refusal
// message has to show.
class FakeExtensions : public ExtensionGate {
public:
    bool isInstalled(const std::string&) const override { return false; }
    QString title(const std::string&) const override { return QStringLiteral("Autíčko"); }
};

class BlockInsertionTest : public CanvasViewFixture {
protected:
    void SetUp() override {
        // Has to come first, since the saved block source is attached to the view it sets up.
        showView(insertionCatalog());
        view->setSavedBlockSource(&saved);
    }
    BlockInsertion& insertion() { return view->insertion(); }
    /// The one block of that type, its id and position.
    std::vector<QvnModule> blocksOfType(const char* guid) {
        std::vector<QvnModule> found;
        for (const QvnModule& module : project().modules()) {
            if (module.guid() == guid) {
                found.push_back(module);
            }
        }
        return found;
    }
    Spot spotOf(const QvnModule& module) { return position(module.id()); }

    FakeSavedBlocks saved;
};

TEST_F(BlockInsertionTest, ADroppedBlockLandsOnTheGridAsOneStepAndBecomesTheSelection) {
    struct Case {
        bool snap;
        Spot expected;
    };
    // With the grid on, 100.4 / 7 = 14.3 rounds to 14 steps and 52.6 / 7 = 7.5 to 8, giving (98,
    // 56). With it off the coordinates are rounded to whole points, (100, 53).
    for (const Case& c : {Case{true, {98, 56}}, Case{false, {100, 53}}}) {
        options.setSnapToGrid(c.snap);
        ASSERT_TRUE(insertion().handleDrop(QString::fromLatin1(gateGuid), {100.4, 52.6}));
        const QvnModule block = blocksOfType(gateGuid).back();
        EXPECT_EQ(spotOf(block), c.expected);
        EXPECT_EQ(undoText(), QStringLiteral("Vložit Gate"));
        EXPECT_EQ(state.selection(), std::set<std::int64_t>{block.id()});
        EXPECT_EQ(state.selectedModuleID(), block.id());
        EXPECT_EQ(state.lastAddedGuid(), QString::fromLatin1(gateGuid));
        EXPECT_EQ(view->focusWidget(), view->surface());
    }
    // One step for each of the two drops: selecting and remembering the block add no steps of
    // their own.
    EXPECT_EQ(undoCount(), 2);
}

TEST_F(BlockInsertionTest, APlatformDropOnTheSurfaceInsertsAtTheDropPoint) {
    auto* mime = new QMimeData;
    mime->setText(QString::fromLatin1(gateGuid));
    // The drop point is chosen in page coordinates and converted, because the events carry surface
    // coordinates. 140 and 210 are multiples of 7, so the expected spot is the same with or
    // without the grid.
    const QPoint point = view->surfacePoint({140, 210}).toPoint();
    QDragEnterEvent enter(point, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->surface(), &enter);
    EXPECT_TRUE(view->dropHighlight());
    QDropEvent drop(QPointF(point), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->surface(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    ASSERT_EQ(blocksOfType(gateGuid).size(), 1u);
    EXPECT_EQ(spotOf(blocksOfType(gateGuid).front()), Spot(140, 210));
    EXPECT_FALSE(view->dropHighlight());

    // While simulating the canvas does not even take the drag.
    live.simulating = true;
    QDragEnterEvent refused(point, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->surface(), &refused);
    EXPECT_FALSE(refused.isAccepted());
    EXPECT_FALSE(view->dropHighlight());
    // The events hold a bare pointer to the mime data and do not own it, so it is freed after the
    // last of them was sent.
    delete mime;
}

TEST_F(BlockInsertionTest, DropsThatNameNothingOrComeWhileSimulatingAreRefused) {
    // Three payloads that fail for different reasons: a GUID outside the catalog, a text that is
    // no UUID, and a well-formed UUID the source does not hold. Each returns false and leaves
    // neither a block nor an undo step.
    EXPECT_FALSE(insertion().handleDrop(QString::fromLatin1(unknownGuid), {70, 70}));
    EXPECT_FALSE(insertion().handleDrop(QStringLiteral("saved:not-a-uuid"), {70, 70}));
    EXPECT_FALSE(insertion().handleDrop(
        QStringLiteral("saved:") + QUuid::createUuid().toString(QUuid::WithoutBraces), {70, 70}));
    live.simulating = true;
    EXPECT_FALSE(insertion().handleDrop(QString::fromLatin1(gateGuid), {70, 70}));
    EXPECT_TRUE(project().modules().empty());
    EXPECT_EQ(undoCount(), 0);

    // Watching a board does not refuse a drop.
    live.simulating = false;
    live.watching = true;
    EXPECT_TRUE(insertion().handleDrop(QString::fromLatin1(gateGuid), {70, 70}));
    EXPECT_EQ(project().modules().size(), 1u);
}

TEST_F(BlockInsertionTest, RepeatingCascadesFromTheLastClick) {
    // Nothing was inserted yet, so there is no block to repeat and the request has no effect.
    state.requestRepeat();
    EXPECT_TRUE(project().modules().empty());

    insertion().insertBlock(*insertionCatalog().block(gateGuid), {700, 700});
    // Each repeat moves the last click by 30 in both directions and places the block there on the
    // grid: 130, 160 and 190 become 133, 161 and 189. The click itself stays unrounded and ends at
    // 190, so rounding does not add up from copy to copy. The first block at (700, 700) plays no
    // part in these positions.
    state.setLastClick(QPointF(100, 100));
    state.requestRepeat();
    state.requestRepeat();
    state.requestRepeat();
    std::vector<Spot> placed;
    for (const QvnModule& block : blocksOfType(gateGuid)) {
        placed.push_back(spotOf(block));
    }
    EXPECT_EQ(placed, (std::vector<Spot>{{700, 700}, {133, 133}, {161, 161}, {189, 189}}));
    EXPECT_EQ(state.lastClick(), QPointF(190, 190));

    // A macro interface block never becomes the block to repeat.
    state.setPage(QStringLiteral("*M"));
    project().addPage("*M");
    insertion().insertBlock(*insertionCatalog().block(macroIOGuid), {0, 0});
    // Four gates exist so far; a fifth shows that the repeat still places a gate although the
    // interface block was inserted last.
    state.requestRepeat();
    EXPECT_EQ(blocksOfType(gateGuid).size(), 5u);
}

TEST_F(BlockInsertionTest, ThePendingBlockIsInsertedAtTheDefaultPointOnlyWhenKnown) {
    // Setting the pending GUID triggers the insertion at once. An unknown GUID stays pending,
    // while a known one is cleared and its block stands at (70, 70).
    state.setPendingAdd(QString::fromLatin1(unknownGuid));
    EXPECT_TRUE(project().modules().empty());
    EXPECT_EQ(state.pendingAdd(), QString::fromLatin1(unknownGuid));

    state.setPendingAdd(QString::fromLatin1(gateGuid));
    EXPECT_FALSE(state.pendingAdd());
    ASSERT_EQ(blocksOfType(gateGuid).size(), 1u);
    EXPECT_EQ(spotOf(blocksOfType(gateGuid).front()), Spot(70, 70));
}

TEST_F(BlockInsertionTest, TheGenericMacroBlockAsksWhichMacroToPlace) {
    // Nothing is placed yet. The state keeps the page and the point as given, not rounded to the
    // grid, and no GUID is remembered as the last added one.
    insertion().insertBlock(*insertionCatalog().block(macroGuid), {100.4, 52.6});
    ASSERT_TRUE(state.macroPlacement());
    EXPECT_EQ(state.macroPlacement()->point, QPointF(100.4, 52.6));
    EXPECT_EQ(state.macroPlacement()->page, QStringLiteral("List 1"));
    EXPECT_TRUE(project().modules().empty());
    EXPECT_FALSE(state.lastAddedGuid());
}

TEST_F(BlockInsertionTest, MacroInterfaceBlocksStandOnlyOnMacroPagesOncePerKind) {
    const BlockDef& io = *insertionCatalog().block(macroIOGuid);
    // The shown page is "List 1", whose name lacks the leading asterisk, so the block is refused
    // with a message and an alert.
    insertion().insertBlock(io, {70, 70});
    EXPECT_EQ(state.editorMessage(),
              QStringLiteral("Blok Macro IO patří na list makra – list, jehož název začíná "
                             "hvězdičkou (např. *Makro)."));
    EXPECT_EQ(alerts, 1);

    project().addPage("*M");
    state.setPage(QStringLiteral("*M"));
    // Cleared by hand so that the check after the loop proves the three insertions raised no
    // message of their own.
    state.setEditorMessage(std::nullopt);
    // A macro page has room for three of these blocks, for inputs, parameters and outputs. They go
    // to y = 70, 170 and 270, and the fourth one below is refused because no kind is left.
    for (int i = 0; i < 3; ++i) {
        insertion().insertBlock(io, {70, 70 + 100.0 * i});
        EXPECT_EQ(undoText(), QStringLiteral("Vložit Macro IO"));
    }
    EXPECT_FALSE(state.editorMessage());
    EXPECT_EQ(state.selectedModuleID(), blocksOfType(macroIOGuid).back().id());

    insertion().insertBlock(io, {70, 400});
    EXPECT_EQ(state.editorMessage(),
              QStringLiteral("Makro už má bloky Macro IO pro vstupy, parametry i výstupy."));
    EXPECT_EQ(alerts, 2);
    // Three insertions and two refusals: a refusal leaves no undo step.
    EXPECT_EQ(undoCount(), 3);
    EXPECT_EQ(blocksOfType(macroIOGuid).size(), 3u);
}

TEST_F(BlockInsertionTest, ADroppedMacroIsPlacedAtTheDropPoint) {
    // A macro is a page whose name starts with an asterisk; the payload and the MACRO_NAME
    // attribute carry the name without it.
    project().addPage("*Blink");
    ASSERT_TRUE(insertion().handleDrop(QStringLiteral("macro:Blink"), {100.4, 52.6}));
    // The last click keeps the raw drop point, while the block itself snaps to (98, 56).
    EXPECT_EQ(state.lastClick(), QPointF(100.4, 52.6));
    EXPECT_FALSE(state.pendingMacro());
    const std::vector<QvnModule> macros = blocksOfType(macroGuid);
    ASSERT_EQ(macros.size(), 1u);
    EXPECT_EQ(macros.front().node->attribute("MACRO_NAME"), "Blink");
    EXPECT_EQ(spotOf(macros.front()), Spot(98, 56));
    EXPECT_EQ(undoText(), QStringLiteral("Vložit Blink"));
    EXPECT_EQ(state.selection(), std::set<std::int64_t>{macros.front().id()});
}

TEST_F(BlockInsertionTest, AMacroIsNeverPlacedInsideItself) {
    for (const char* page : {"*A", "*B", "*C"}) {
        project().addPage(page);
    }
    // B calls C, and C calls A.
    addBlock(project(),
             {.id = 1, .guid = macroGuid, .page = "*B", .attributes = {{"MACRO_NAME", "C"}}});
    addBlock(project(),
             {.id = 2, .guid = macroGuid, .page = "*C", .attributes = {{"MACRO_NAME", "A"}}});
    state.setPage(QStringLiteral("*A"));

    // The direct case: the shown page is macro A itself. It ends in an alert without a message,
    // and the request is cleared.
    state.setPendingMacro(QStringLiteral("A"));
    EXPECT_EQ(alerts, 1);
    EXPECT_FALSE(state.editorMessage());
    EXPECT_FALSE(state.pendingMacro());

    // The indirect case: B holds a block of C and C holds one of A, so following the calls from B
    // leads back to the shown page.
    state.setPendingMacro(QStringLiteral("B"));
    EXPECT_EQ(alerts, 2);
    EXPECT_EQ(state.editorMessage(),
              QStringLiteral("Blok B nejde vložit do sebe sama (ani přes jiné makro, které ho "
                             "používá)."));
    // Both blocks come from the setup above, which writes to the project directly and so leaves no
    // undo step.
    EXPECT_EQ(project().modules().size(), 2u);
    EXPECT_EQ(undoCount(), 0);

    // A macro that does not lead back is placed.
    state.setPage(QStringLiteral("List 1"));
    state.setPendingMacro(QStringLiteral("B"));
    EXPECT_EQ(project().modules().size(), 3u);
}

TEST_F(BlockInsertionTest, ASavedBlockIsPlacedThroughItsMacroOnceTheSourceAnswers) {
    project().addPage("*Saved");
    const QString payload = QStringLiteral("saved:") + saved.known.toString(QUuid::WithoutBraces);
    ASSERT_TRUE(insertion().handleDrop(payload, {140, 140}));
    // The drop counts as taken although nothing is placed, because the macro name arrives with the
    // answer of the source. The drop point has to be kept until then.
    EXPECT_TRUE(project().modules().empty());
    ASSERT_TRUE(saved.pending);
    saved.pending(QStringLiteral("Saved"), std::nullopt);
    ASSERT_EQ(blocksOfType(macroGuid).size(), 1u);
    EXPECT_EQ(spotOf(blocksOfType(macroGuid).front()), Spot(140, 140));

    ASSERT_TRUE(insertion().handleDrop(payload, {280, 280}));
    // An error in place of a name becomes the editor message, and the block of the first drop
    // stays the only one.
    saved.pending(std::nullopt, QStringLiteral("Blok se nepodařilo stáhnout."));
    EXPECT_EQ(state.editorMessage(), QStringLiteral("Blok se nepodařilo stáhnout."));
    EXPECT_EQ(blocksOfType(macroGuid).size(), 1u);
}

TEST_F(BlockInsertionTest, BlocksOfAnExtensionThatIsNotInstalledAreRefused) {
    FakeExtensions extensions;
    view->setExtensionGate(&extensions);
    // The drop returns true even though no block appears: the payload names a catalog block, and
    // the refusal reaches the user through the alert and a message with the title of the
    // extension.
    EXPECT_TRUE(insertion().handleDrop(QString::fromLatin1(addonGuid), {70, 70}));
    EXPECT_TRUE(project().modules().empty());
    EXPECT_EQ(alerts, 1);
    EXPECT_EQ(state.editorMessage(),
              QStringLiteral("Blok CarMotor patří do rozšíření Autíčko. Nainstaluj ho v Knihovna "
                             "▸ Rozšíření."));
}

} // namespace
} // namespace tarvik::test

/*
 * Checks the editing commands of the canvas: delete, cut, copy, paste, duplicate, select all, and
 * the stacking and grouping of drawing objects, plus the choice of context menu. Commands are
 * reached by a key press, by a request on the editor state or by a direct call on CanvasCommands.
 * Drawing objects are named by their index in project().graphics(), which runs across pages and
 * follows the stacking order, while blocks go by id and wires by the pin they enter. Effects are
 * read from the project, the selection and the undo text; a command with nothing to do must leave
 * the undo count unchanged.
 */
#include "CanvasViewSupport.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QUndoStack>

namespace tarvik::test {
namespace {

class CanvasCommandsTest : public CanvasViewFixture {
protected:
    void SetUp() override { showView(); }
    CanvasCommands& commands() { return view->commands(); }
    // Adds a rectangle straight to the project and returns its node, which the stacking test uses
    // to recognise the object later. Without a group the GROUP attribute is not written at all.
    XmlNodePtr addGraphic(const std::string& page, std::vector<PagePoint> points,
                          std::optional<int> group = std::nullopt) {
        XmlNodePtr node = project().newGraphic(GraphicKind::rectangle, page, points).node;
        if (group) {
            node->setAttribute(std::to_string(*group), "GROUP");
        }
        return node;
    }
    // The nodes in stacking order. Comparing them by pointer shows which object stands where, even
    // if two objects look alike.
    std::vector<XmlNodePtr> graphicNodes() {
        std::vector<XmlNodePtr> nodes;
        for (const QvnGraphic& graphic : project().graphics()) {
            nodes.push_back(graphic.node);
        }
        return nodes;
    }
    // An object without GROUP gives an empty entry, so the positions in this list match the
    // indices of graphics().
    std::vector<std::optional<std::int64_t>> groups() {
        std::vector<std::optional<std::int64_t>> found;
        for (const XmlNodePtr& node : graphicNodes()) {
            found.push_back(node->intAttribute("GROUP"));
        }
        return found;
    }
};

TEST_F(CanvasCommandsTest, DeleteTakesTheDrawingObjectThenTheWireThenTheBlocks) {
    addBlock(project(), {.id = 1, .x = 70, .y = 70, .outputs = pins("q", 1, "O")});
    addBlock(project(), {.id = 2, .x = 280, .y = 70, .inputs = pins("i", 1)});
    addBlock(project(), {.id = 3, .x = 70, .y = 280});
    addWire(
        project(), false,
        {{"OUT_MODULE_ID", "1"}, {"OUT_PIN_ID", "0"}, {"IN_MODULE_ID", "2"}, {"IN_PIN_ID", "0"}});
    addGraphic("List 1", {{0, 0}, {10, 10}});
    // An object, a wire and two blocks are selected at once, so that each key press below can take
    // the next kind in turn.
    state.setSelection({1, 3});
    state.setSelectedModuleID(1);
    state.setSelectedWire(PinRef{2, PinRef::Side::input, 0});
    state.setSelectedGraphic(0);

    key(Qt::Key_Backspace);
    EXPECT_TRUE(project().graphics().empty());
    EXPECT_EQ(project().modules().size(), 3u);
    EXPECT_EQ(undoText(), QStringLiteral("Smazat objekt"));
    EXPECT_FALSE(state.selectedGraphic());

    key(Qt::Key_Backspace);
    EXPECT_TRUE(project().inputConnections().empty());
    EXPECT_EQ(undoText(), QStringLiteral("Smazat spoj"));
    EXPECT_FALSE(state.selectedWire());

    key(Qt::Key_Backspace);
    // Blocks 1 and 3 were selected and go together in one step; block 2 remains.
    EXPECT_EQ(project().modules().size(), 1u);
    EXPECT_EQ(undoText(), QStringLiteral("Smazat 2 bloky"));
    EXPECT_TRUE(state.selection().empty());
    EXPECT_FALSE(state.selectedModuleID());

    state.setSelection({2});
    commands().deleteSelection();
    EXPECT_EQ(undoText(), QStringLiteral("Smazat blok"));
    const int steps = undoCount();
    // The selection is empty by now, so the command must not add an empty step.
    commands().deleteSelection();
    EXPECT_EQ(undoCount(), steps);

    // A selected index that names no object only clears the selection.
    state.setSelectedGraphic(7);
    commands().deleteSelection();
    EXPECT_FALSE(state.selectedGraphic());
    EXPECT_EQ(undoCount(), steps);
}

TEST_F(CanvasCommandsTest, DeletingAWireWithoutAPinIndexTakesTheWireOfPinZero) {
    addBlock(project(), {.id = 1, .x = 70, .y = 70, .outputs = pins("q", 1, "O")});
    addBlock(project(), {.id = 2, .x = 280, .y = 70, .inputs = pins("i", 1)});
    // Files of older editors leave the index of the first pin out.
    addWire(project(), false, {{"OUT_MODULE_ID", "1"}, {"IN_MODULE_ID", "2"}});
    // The wire carries no IN_PIN_ID. A missing index has to count as 0, or this reference would
    // not find the wire and nothing would be deleted.
    state.setSelectedWire(PinRef{2, PinRef::Side::input, 0});

    commands().deleteSelection();
    EXPECT_TRUE(project().inputConnections().empty());
    EXPECT_EQ(undoText(), QStringLiteral("Smazat spoj"));
    document.undoStack()->undo();
    EXPECT_EQ(project().inputConnections().size(), 1u);
}

TEST_F(CanvasCommandsTest, TheRunningProgramAndReadOnlyPagesRefuseEdits) {
    addBlock(project(), {.id = 1, .x = 70, .y = 70});
    const QString text = QString::fromStdString(project().copyToClipboard({1}));
    struct Case {
        const char* name;
        bool simulating;
        bool watching;
        bool readOnly;
        bool pasteAllowed;
    };
    // Deleting is refused in all three cases. Duplicating and pasting are refused while the
    // program is simulated or watched, but a read-only page still takes new blocks.
    for (const Case& c : {Case{"simulating", true, false, false, false},
                          Case{"watching", false, true, false, false},
                          Case{"read-only page", false, false, true, true}}) {
        SCOPED_TRACE(c.name);
        live.simulating = c.simulating;
        live.watching = c.watching;
        project().setPageReadOnly("List 1", c.readOnly);
        // Taken anew in each round; where pasting is allowed, the duplicate makes it before + 1
        // and the paste before + 2.
        const std::size_t before = project().modules().size();
        state.setSelection({1});

        commands().deleteSelection();
        EXPECT_TRUE(project().module(1));
        // Copying leaves the project as it is and therefore works in all three states.
        EXPECT_TRUE(commands().copyText());
        commands().duplicateSelection();
        EXPECT_EQ(project().modules().size(), before + (c.pasteAllowed ? 1 : 0));
        commands().pasteText(text);
        EXPECT_EQ(project().modules().size(), before + (c.pasteAllowed ? 2 : 0));
    }
}

TEST_F(CanvasCommandsTest, CutIsCopyThenDeleteAndCopiesNothingWithoutASelection) {
    addBlock(project(), {.id = 1, .x = 70, .y = 70});
    // A known text that would be lost if a cut without a selection still wrote to the clipboard.
    QGuiApplication::clipboard()->setText(QStringLiteral("untouched"));
    commands().cut();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("untouched"));
    EXPECT_EQ(undoCount(), 0);

    state.setSelection({1});
    // Copying has to come before deleting: in the other order there would be no block left to put
    // on the clipboard.
    key(Qt::Key_X, Qt::ControlModifier);
    EXPECT_TRUE(QGuiApplication::clipboard()->text().contains(QLatin1String("TARVIK_CLIPBOARD")));
    EXPECT_TRUE(project().modules().empty());

    key(Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(project().modules().size(), 1u);
    // The block stood at (70, 70), and the paste puts it 28 further in both directions, which is
    // four grid steps of 7.
    EXPECT_EQ(position(project().modules().front().id()), Spot(98, 98));
}

TEST_F(CanvasCommandsTest, PasteTakesOnlyClipboardTextOfEitherEditor) {
    addBlock(project(), {.id = 1, .x = 70, .y = 70});
    std::string text = project().copyToClipboard({1});
    state.setSelection({1});
    // Three texts that fail in different ways: no marker, the marker word in text that is not XML,
    // and the right root element with no blocks in it. None of them may touch the blocks, the undo
    // stack or the selection.
    for (const char* other :
         {"<MODULE ID=\"5\"/> from a text editor", "a note about TARVIK_CLIPBOARD, not XML",
          "<TARVIK_CLIPBOARD></TARVIK_CLIPBOARD>"}) {
        commands().pasteText(QString::fromUtf8(other));
        EXPECT_EQ(project().modules().size(), 1u) << other;
        EXPECT_EQ(undoCount(), 0) << other;
        EXPECT_EQ(state.selection(), std::set<std::int64_t>{1}) << other;
    }

    // Swaps the marker for the one of the other editor wherever it occurs. Both words are 16
    // characters long, and the loop ends because the new word does not contain the old one.
    for (std::size_t at = text.find("TARVIK_CLIPBOARD"); at != std::string::npos;
         at = text.find("TARVIK_CLIPBOARD")) {
        text.replace(at, 16, "FENWOR_CLIPBOARD");
    }
    commands().pasteText(QString::fromStdString(text));
    EXPECT_EQ(project().modules().size(), 2u);
    EXPECT_EQ(undoText(), QStringLiteral("Vložit bloky"));
}

TEST_F(CanvasCommandsTest, DuplicatesLandDownRightAndBecomeTheSelection) {
    addBlock(project(), {.id = 1, .x = 70, .y = 70});
    addBlock(project(), {.id = 2, .x = 140, .y = 70});
    state.setSelection({1, 2});
    // Goes through the request on the state, so the path from the state to the command is tested
    // along with the command.
    state.requestDuplicate();
    ASSERT_EQ(project().modules().size(), 4u);
    std::set<std::int64_t> copies;
    std::vector<Spot> spots;
    for (const QvnModule& module : project().modules()) {
        // The originals have the ids 1 and 2, so a higher id marks a copy.
        if (module.id() > 2) {
            copies.insert(module.id());
            spots.push_back(position(module.id()));
        }
    }
    // Each copy stands 28 to the right of and below its original: 70 becomes 98 and 140 becomes
    // 168, so the distance between the two blocks is kept.
    EXPECT_EQ(spots, (std::vector<Spot>{{98, 98}, {168, 98}}));
    EXPECT_EQ(state.selection(), copies);
    // The set is sorted, so begin() is the copy with the lowest id; that one becomes the single
    // selected block.
    EXPECT_EQ(state.selectedModuleID(), *copies.begin());
    EXPECT_EQ(undoText(), QStringLiteral("Vložit bloky"));
    document.undoStack()->undo();
    EXPECT_EQ(project().modules().size(), 2u);
}

TEST_F(CanvasCommandsTest, SelectAllTakesTheBlocksOfTheShownPage) {
    state.setSelectedWire(PinRef{1, PinRef::Side::input, 0});
    // No block has the id 9. On an empty page, select all ends with an empty selection and also
    // lets go of the wire.
    state.setSelection({9});
    state.requestSelectAll();
    EXPECT_TRUE(state.selection().empty());
    EXPECT_FALSE(state.selectedWire());

    addBlock(project(), {.id = 1, .x = 70, .y = 70});
    addBlock(project(), {.id = 2, .x = 70, .y = 70, .page = "List 2"});
    state.setSelectedGraphic(0);
    key(Qt::Key_A, Qt::ControlModifier);
    // Block 2 has the same position but stands on another page. The selected drawing object is
    // kept, unlike the wire above.
    EXPECT_EQ(state.selection(), std::set<std::int64_t>{1});
    EXPECT_EQ(state.selectedModuleID(), 1);
    EXPECT_EQ(state.selectedGraphic(), 0);

    addBlock(project(), {.id = 3, .x = 300, .y = 70});
    commands().selectAll();
    EXPECT_EQ(state.selection(), (std::set<std::int64_t>{1, 3}));
    // With one block on the page it also became the single selected block; with two there is none.
    EXPECT_FALSE(state.selectedModuleID());
}

TEST_F(CanvasCommandsTest, StackingOrderMovesTheObjectAndTheSelectionFollows) {
    using ZOrder = QvnProject::ZOrder;
    struct Case {
        const char* name;
        int moved;
        ZOrder order;
        // The old indices in their new order. Moving object 0 forward turns {0, 1, 2} into {1, 0,
        // 2}, which puts it at index 1.
        std::vector<int> expected;
        int newIndex;
    };
    for (const Case& c : {Case{"forward", 0, ZOrder::forward, {1, 0, 2}, 1},
                          Case{"front", 0, ZOrder::front, {1, 2, 0}, 2},
                          Case{"backward at the start", 0, ZOrder::backward, {0, 1, 2}, 0},
                          Case{"back", 2, ZOrder::back, {2, 0, 1}, 0}}) {
        SCOPED_TRACE(c.name);
        // Empties the project so that the three new objects have the indices 0 to 2 in each round.
        project().replaceContents(*emptyProject().root());
        std::vector<XmlNodePtr> objects;
        for (int i = 0; i < 3; ++i) {
            objects.push_back(addGraphic("List 1", {{10 * i, 0}, {10 * i + 5, 5}}));
        }
        commands().reorderGraphic(c.moved, c.order);
        std::vector<XmlNodePtr> expected;
        for (const int i : c.expected) {
            expected.push_back(objects[static_cast<std::size_t>(i)]);
        }
        EXPECT_EQ(graphicNodes(), expected);
        // The selection is an index, so it has to be rewritten when the order changes, or it would
        // point at another object.
        EXPECT_EQ(state.selectedGraphic(), c.newIndex);
        EXPECT_EQ(undoText(), QStringLiteral("Pořadí objektu"));
    }
    const int steps = undoCount();
    // The indices run from 0 to 2, so 3 names no object and no step is added.
    commands().reorderGraphic(3, ZOrder::front);
    EXPECT_EQ(undoCount(), steps);
}

TEST_F(CanvasCommandsTest, GroupingTakesTheObjectsOfThePageItsFrameMeets) {
    addGraphic("List 1", {{0, 0}, {100, 100}});
    addGraphic("List 1", {{50, 50}, {150, 150}});
    addGraphic("List 1", {{101, 0}, {120, 20}});
    addGraphic("List 2", {{10, 10}, {20, 20}});
    addGraphic("List 1", {{300, 300}, {320, 320}}, 4);
    // The new number is one above the highest in use: 4 + 1 = 5. Object 2 starts at x = 101, one
    // past the right edge of object 0, and is still taken. Object 3 lies within the frame but on
    // another page, and object 4 is far away, so both stay as they were.
    commands().groupGraphic(0);
    EXPECT_EQ(groups(), (std::vector<std::optional<std::int64_t>>{5, 5, 5, std::nullopt, 4}));
    EXPECT_EQ(undoText(), QStringLiteral("Seskupit objekty"));

    // The group of the object grows; an object of another group leaves it.
    addGraphic("List 1", {{310, 310}, {400, 400}});
    // Object 5 overlaps object 4 between 310 and 320 in both directions. The highest number is now
    // 5, so both get 6 and nothing is left in group 4.
    commands().groupGraphic(5);
    EXPECT_EQ(groups(), (std::vector<std::optional<std::int64_t>>{5, 5, 5, std::nullopt, 6, 6}));
}

TEST_F(CanvasCommandsTest, TheFirstGroupOfAProjectIsOneAndUngroupingIsAlwaysAStep) {
    addGraphic("List 1", {{0, 0}, {10, 10}});
    addGraphic("List 2", {{0, 0}, {10, 10}}, 1);
    // The object has no group, yet a step is made, and group 1 of the other object is left alone.
    commands().ungroupGraphic(0);
    EXPECT_EQ(undoText(), QStringLiteral("Zrušit seskupení"));
    EXPECT_EQ(groups(), (std::vector<std::optional<std::int64_t>>{std::nullopt, 1}));

    // Writing no value removes the attribute, so no group number is in use and the next group gets
    // 1. The object on "List 2" has the same frame but stays out.
    project().graphics()[1].node->setAttribute(std::nullopt, "GROUP");
    commands().groupGraphic(0);
    EXPECT_EQ(groups(), (std::vector<std::optional<std::int64_t>>{1, std::nullopt}));

    // Ungrouping clears the group on every page.
    project().graphics()[1].node->setAttribute("1", "GROUP");
    commands().ungroupGraphic(0);
    EXPECT_EQ(groups(), (std::vector<std::optional<std::int64_t>>{std::nullopt, std::nullopt}));
}

TEST_F(CanvasCommandsTest, RightClickingADrawingObjectOffersItsMenuAndSelectsIt) {
    addGraphic("List 1", {{400, 400}, {500, 450}});
    addBlock(project(), {.id = 1, .x = 420, .y = 420});
    view->refresh();

    // Inside the object, whose frame runs from (400, 400) to (500, 450), but clear of the block
    // that covers part of it.
    state.setHoverPoint(QPointF(490, 440));
    std::unique_ptr<QMenu> menu(view->contextMenu());
    ASSERT_TRUE(menu);
    QStringList texts;
    for (QAction* action : menu->actions()) {
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    EXPECT_EQ(texts, (QStringList{"Vlastnosti…", "-", "Do popředí", "O úroveň výš", "O úroveň níž",
                                  "Do pozadí", "-", "Seskupit s objekty na listu",
                                  "Zrušit seskupení", "-", "Smazat"}));
    // The object is selected once the event loop runs, not while the menu is being built, so the
    // check is made before and after processing events.
    EXPECT_FALSE(state.selectedGraphic());
    QCoreApplication::processEvents();
    EXPECT_EQ(state.selectedGraphic(), 0);

    menu->actions().front()->trigger();
    ASSERT_TRUE(state.graphicConfig());
    EXPECT_EQ(state.graphicConfig()->id, 0);
    menu->actions().back()->trigger();
    EXPECT_TRUE(project().graphics().empty());

    // Where a block covers the object the block is the target and gets the block menu; the
    // empty page never has a menu.
    addGraphic("List 1", {{400, 400}, {500, 450}});
    view->refresh();
    state.setHoverPoint(QPointF(430, 430));
    std::unique_ptr<QMenu> blockMenu(view->contextMenu());
    ASSERT_TRUE(blockMenu);
    for (QAction* action : blockMenu->actions()) {
        EXPECT_NE(action->text(), QStringLiteral("Do popředí"));
    }
    state.setHoverPoint(QPointF(900, 900));
    EXPECT_FALSE(view->contextMenu());
}

TEST_F(CanvasCommandsTest, TheMenuProviderGetsTheTargetUnderTheLastClick) {
    addBlock(project(), {.id = 1, .x = 70, .y = 70});
    view->refresh();
    std::optional<std::int64_t> asked;
    view->setContextMenuProvider([&](const CanvasTarget& target, QWidget* parent) {
        asked = target.block() ? std::optional(target.block()->id) : std::nullopt;
        auto* menu = new QMenu(parent);
        menu->addAction(QStringLiteral("Nastavení…"));
        return menu;
    });
    // With neither a hover point nor a click there is no target, so the provider is not asked and
    // no menu comes back.
    EXPECT_FALSE(view->contextMenu());
    EXPECT_FALSE(asked);

    // Lies on the block, which starts at (70, 70). No hover point is set, so the click decides.
    state.setLastClick(QPointF(100, 80));
    // The menu also has a parent widget. Deleting it here first is fine, because Qt takes a
    // deleted child off its parent's list.
    std::unique_ptr<QMenu> menu(view->contextMenu());
    ASSERT_TRUE(menu);
    EXPECT_EQ(asked, 1);
}

} // namespace
} // namespace tarvik::test

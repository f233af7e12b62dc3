#include "CanvasViewSupport.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QUndoStack>

namespace tarvik::test {
namespace {

/// A whole editing session driven through the mouse and the keyboard: every step is one undo
/// step, and undoing walks back through all of them.
class CanvasInteractionTest : public CanvasViewFixture {};

TEST_F(CanvasInteractionTest, InsertConnectMoveSelectCopyPasteDeleteAndUndo) {
    const auto gate = [](std::int64_t id, std::int64_t x, std::int64_t y) {
        return TestBlock{.id = id,
                         .x = x,
                         .y = y,
                         .inputs = pins("i", 2),
                         .params = pins("p", 1),
                         .outputs = pins("q", 2, "O")};
    };
    addBlock(project(), gate(1, 70, 70));
    addBlock(project(), gate(2, 280, 140));
    showView();

    // Insert: the library's block goes where the page was last clicked.
    click({420, 308});
    state.setPendingAdd(QString::fromLatin1(gateGuid));
    ASSERT_EQ(project().modules().size(), 3u);
    const std::int64_t inserted = project().modules().back().id();
    EXPECT_EQ(position(inserted), Spot(420, 308));
    EXPECT_EQ(undoText(), QStringLiteral("Vložit Gate"));

    // Connect output 0 of block 1 to input 0 of block 2.
    dragThrough({{135, 105}, {200, 150}, {280, 175}});
    ASSERT_EQ(project().inputConnections().size(), 1u);
    EXPECT_EQ(undoText(), QStringLiteral("Připojit"));

    // Move block 2: its wire follows it.
    state.setLastPress(std::nullopt);
    dragThrough({{310, 150}, {340, 170}, {380, 185}});
    EXPECT_EQ(position(2), Spot(350, 175));
    const PageLayout moved = layout();
    const WireLayout* wire = moved.wire(PinRef{2, PinRef::Side::input, 0});
    ASSERT_TRUE(wire);
    EXPECT_EQ(wire->path.front(), QPointF(135, 105));
    EXPECT_EQ(wire->path.back(), QPointF(350, 210));
    EXPECT_EQ(undoText(), QStringLiteral("Přesunout blok"));

    // Rubber band around blocks 1 and 2, then copy and paste them with their wire.
    dragThrough({{20, 20}, {440, 260}});
    EXPECT_EQ(state.selection(), (std::set<std::int64_t>{1, 2}));
    key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(QGuiApplication::clipboard()->text().contains(QLatin1String("TARVIK_CLIPBOARD")));
    key(Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(project().modules().size(), 5u);
    EXPECT_EQ(project().inputConnections().size(), 2u);
    EXPECT_EQ(undoText(), QStringLiteral("Vložit bloky"));
    const std::set<std::int64_t> copies = state.selection();
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_FALSE(copies.contains(1) || copies.contains(2));
    EXPECT_EQ(position(*copies.begin()), Spot(98, 98));

    // Delete the copies.
    key(Qt::Key_Backspace);
    EXPECT_EQ(project().modules().size(), 3u);
    EXPECT_EQ(project().inputConnections().size(), 1u);
    EXPECT_EQ(undoText(), QStringLiteral("Smazat 2 bloky"));

    // Undo walks back step by step.
    QUndoStack& undo = *document.undoStack();
    undo.undo();
    EXPECT_EQ(project().modules().size(), 5u);
    undo.undo();
    EXPECT_EQ(project().modules().size(), 3u);
    undo.undo();
    EXPECT_EQ(position(2), Spot(280, 140));
    undo.undo();
    EXPECT_TRUE(project().inputConnections().empty());
    undo.undo();
    EXPECT_EQ(project().modules().size(), 2u);
    EXPECT_FALSE(undo.canUndo());
}

} // namespace
} // namespace tarvik::test

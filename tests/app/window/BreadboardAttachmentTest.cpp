/*
 * Checks how the breadboard model and the copy of it stored in the project are kept in step.
 * Attaching loads the stored layout into the model. Changes to the model then start a delayed
 * write, which puts one XML element into the project as one undo step. In the other direction,
 * undo and redo reload the model from the project. Most tests therefore change the model, call
 * settle() to wait out the delay, and then look at the undo stack and the stored element.
 */
#include "window/BreadboardAttachment.h"

#include "breadboard/Breadboard.h"
#include "shell/QvnDocument.h"

#include <QTest>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace tarvik {
namespace {

// Fixed IDs, equal to those inside storedLayout, so that the written text can be compared
// character by character.
constexpr const char* resistorID = "00000000-0000-4000-8000-000000000001";
constexpr const char* cableID = "00000000-0000-4000-8000-000000000002";

// A resistor between two holes, one cable to it, supply 9 V (index 2), scale 1.
const char* const storedLayout =
    R"j({"cables":[{"color":"Zelená","hole":{"row":{"_0":"A","_1":5}},)j"
    R"j("id":"00000000-0000-4000-8000-000000000002","source":{"dio":{"_0":4}}}],"circuits":[],)j"
    R"j("components":[{"buttonMode":"Spínač (tlačítko)","capacitanceIndex":0,)j"
    R"j("id":"00000000-0000-4000-8000-000000000001","isPressed":false,"isTransistorOn":false,)j"
    R"j("kind":"Rezistor","ledColor":"Červená","pin1":{"row":{"_0":"B","_1":5}},)j"
    R"j("pin2":{"row":{"_0":"B","_1":9}},"resistanceIndex":2,"temperatureCelsius":25,)j"
    R"j("wireColor":"Modrá"}],"scale":1,"supplyIndex":2})j";

// The same part as in storedLayout: a resistor from B5 to B9. Its resistance index and other
// values are left as make() sets them.
std::vector<PlacedComponent> resistor() {
    return {PlacedComponent::make(resistorID, ComponentKind::resistor, BreadboardHole::row("B", 5),
                                  BreadboardHole::row("B", 9))};
}

// The same cable as in storedLayout, from DIO 4 to A5, in the column of the resistor's first pin.
std::vector<PlcCable> cable() {
    return {PlcCable::make(cableID, PlcPinSource::dio(4), BreadboardHole::row("A", 5),
                           JumperColor::green)};
}

// The attachment is declared after the document, so it is destroyed first, while the document it
// was attached to still exists.
struct AttachmentFixture : ::testing::Test {
    QvnDocument document;
    BreadboardAttachment attachment;

    // Puts the text into the project directly, without the terminating zero and without an undo
    // step. Call it before attach(), which reads what is stored.
    void store(const char* text) {
        document.project().setBreadboardDocument(
            std::vector<std::uint8_t>(text, text + std::strlen(text)));
    }
    // Returns a list rather than one element, so tests can tell a missing item from a doubled one.
    std::vector<XmlNodePtr> elements() {
        return document.project().root()->childrenNamed("TARVIK_BREADBOARD");
    }
    // Runs the event loop until no write is pending. On a timeout the assertion marks the test as
    // failed but returns from this helper only, so the test body goes on.
    void settle() {
        ASSERT_TRUE(QTest::qWaitFor([this] { return !attachment.writePending(); }, 60'000));
    }
};

TEST_F(AttachmentFixture, ABurstOfChangesIsWrittenOnceAsTheRootsLastChild) {
    attachment.attach(document);
    Breadboard* board = attachment.breadboard();
    ASSERT_NE(board, nullptr);
    // Nothing is stored yet: the model starts empty, and attaching alone adds no element to the
    // project.
    EXPECT_EQ(board->layout(), BreadboardLayout{});
    EXPECT_EQ(attachment.baseline(), BreadboardLayout{});
    EXPECT_TRUE(elements().empty());

    // Four changes follow without the event loop running in between, so they share one delayed
    // write and end as one undo step, not four.
    board->setComponents(resistor());
    board->setSupplyIndex(2);
    board->setScale(1);
    board->setCables(cable());
    EXPECT_TRUE(attachment.writePending());
    EXPECT_EQ(attachment.writeDelay, std::chrono::milliseconds(600));
    settle();

    EXPECT_EQ(document.undoStack()->count(), 1);
    EXPECT_EQ(document.undoStack()->undoText(), "Nepájivé pole");
    ASSERT_EQ(elements().size(), 1u);
    const XmlNodePtr element = elements().front();
    EXPECT_EQ(document.project().root()->children.back(), element);
    // The version is the element's sole attribute. The layout itself is JSON in the element's
    // text.
    EXPECT_EQ(element->attributes.size(), 1u);
    EXPECT_EQ(element->attribute("VERSION"), "1");
    EXPECT_TRUE(element->children.empty());
    EXPECT_EQ(BreadboardLayout::read(document.project()), board->layout());
    // Compact with sorted keys: the same text for the same layout.
    EXPECT_EQ(element->text, storedLayout);

    // A second attach keeps the bound model.
    attachment.attach(document);
    EXPECT_EQ(attachment.breadboard(), board);
    // The baseline is still the empty layout, although the project now holds the written one.
    EXPECT_EQ(attachment.baseline(), BreadboardLayout{});
}

TEST_F(AttachmentFixture, ChangesThatEndWhereTheyStartedWriteNothing) {
    store(storedLayout);
    attachment.attach(document);
    Breadboard* board = attachment.breadboard();
    EXPECT_EQ(board->layout().supplyIndex, 2);

    // The same value is no change of the layout.
    board->setScale(1);
    EXPECT_FALSE(attachment.writePending());

    // The scale goes from 1 to 3 and back to 1. The first change schedules a write, but when it
    // falls due the layout equals the stored one, so neither the undo stack nor the revision
    // moves.
    board->setScale(3);
    board->setScale(1);
    EXPECT_TRUE(attachment.writePending());
    settle();
    EXPECT_EQ(document.undoStack()->count(), 0);
    EXPECT_EQ(document.revision(), 0);
}

TEST_F(AttachmentFixture, UndoReloadsTheModelFromTheProjectOrItsBaseline) {
    attachment.attach(document);
    Breadboard* board = attachment.breadboard();
    board->setScale(2);
    // Settling after each change splits them into two steps: first scale 2 with supply 0, then
    // scale 2 with supply 1. The first undo below therefore returns the supply to 0 and keeps the
    // scale.
    settle();
    board->setSupplyIndex(1);
    settle();
    ASSERT_EQ(document.undoStack()->count(), 2);

    document.undoStack()->undo();
    EXPECT_EQ(board->layout().scale, 2);
    EXPECT_EQ(board->layout().supplyIndex, 0);
    // The project had no breadboard before the first write: the empty baseline comes back.
    document.undoStack()->undo();
    EXPECT_TRUE(elements().empty());
    EXPECT_EQ(board->layout(), BreadboardLayout{});
    // Reloading never schedules a write of its own.
    EXPECT_FALSE(attachment.writePending());

    document.undoStack()->redo();
    EXPECT_EQ(board->layout().scale, 2);
}

TEST_F(AttachmentFixture, AnEditDuringTheWaitKeepsTheUsersNewestLayout) {
    store(storedLayout);
    attachment.attach(document);
    Breadboard* board = attachment.breadboard();
    board->setScale(5);

    // Another undo step is registered while the write of scale 5 is still waiting. The project
    // holds scale 1 at that moment, and reloading the model from it would lose the user's change.
    XmlNodePtr before = document.project().root()->copy();
    document.project().addPage();
    document.registerUndo(std::move(before), "Nový list");
    EXPECT_EQ(board->layout().scale, 5);
    settle();
    EXPECT_EQ(BreadboardLayout::read(document.project())->scale, 5);
    // The delayed write comes after the new page, so it is the top step of the stack.
    EXPECT_EQ(document.undoStack()->undoText(), "Nepájivé pole");
}

TEST_F(AttachmentFixture, AStoredTextThatDoesNotDecodeGivesAnEmptyModelReplacedOnTheFirstChange) {
    // In turn: no JSON at all, an array instead of an object, an object without scale and
    // supplyIndex, and a scale that is not a whole number.
    for (const char* text : {"nejde", "[]", R"({"components":[],"cables":[],"circuits":[]})",
                             R"({"components":[],"cables":[],"circuits":[],"scale":1.5,)"
                             R"("supplyIndex":0})"}) {
        EXPECT_FALSE(BreadboardLayout::fromJson(text)) << text;
    }
    store("nejde");
    attachment.attach(document);
    EXPECT_EQ(attachment.breadboard()->layout(), BreadboardLayout{});
    EXPECT_EQ(attachment.baseline(), BreadboardLayout{});

    attachment.breadboard()->addCircuit(std::nullopt);
    settle();
    // The unreadable element is replaced; a second one is not added beside it.
    ASSERT_EQ(elements().size(), 1u);
    EXPECT_EQ(BreadboardLayout::read(document.project())->circuits,
              attachment.breadboard()->circuits());
}

TEST_F(AttachmentFixture, APressedMomentaryButtonWritesNothingAToggleOneStep) {
    attachment.attach(document);
    Breadboard* board = attachment.breadboard();
    auto button = PlacedComponent::make(resistorID, ComponentKind::button,
                                        BreadboardHole::row("A", 1), BreadboardHole::row("A", 3));
    board->setComponents({button});
    settle();
    ASSERT_EQ(document.undoStack()->count(), 1);
    // The button is left pressed and the count still stays at 1, so a momentary press is not part
    // of what gets written.
    board->setButton(resistorID, true);
    board->setButton(resistorID, false);
    board->setButton(resistorID, true);
    settle();
    EXPECT_EQ(document.undoStack()->count(), 1);
    // The change of mode and the toggle fall into one delay, so the count goes from 1 to 2. For a
    // toggle button the pressed state is stored.
    button.buttonMode = ButtonMode::toggle;
    board->setComponents({button});
    board->toggleButton(resistorID);
    settle();
    EXPECT_EQ(document.undoStack()->count(), 2);
    EXPECT_TRUE(BreadboardLayout::read(document.project())->components[0].isPressed);
}

TEST_F(AttachmentFixture, ALayoutThatCannotBeEncodedKeepsTheStoredItem) {
    store(storedLayout);
    attachment.attach(document);
    Breadboard* board = attachment.breadboard();
    std::vector<PlacedComponent> parts = board->components();
    // JSON has no way to write NaN, which makes this layout impossible to encode. The pending
    // write still ends, and leaves both the old text and the undo stack as they were.
    parts[0].lux = std::numeric_limits<double>::quiet_NaN();
    board->setComponents(parts);
    settle();
    EXPECT_EQ(document.undoStack()->count(), 0);
    EXPECT_EQ(elements().front()->text, storedLayout);
}

} // namespace
} // namespace tarvik

namespace tarvik {
namespace {

TEST_F(AttachmentFixture, ASampleIsOneUndoStep) {
    attachment.attach(document);
    // The example changes several parts of the layout at once, yet a single undo empties the board
    // again.
    attachment.breadboard()->loadRCExample();
    settle();
    ASSERT_EQ(document.undoStack()->count(), 1);
    EXPECT_EQ(document.undoStack()->undoText(), "Nepájivé pole");
    EXPECT_EQ(BreadboardLayout::read(document.project())->cables.size(), 3u);
    document.undoStack()->undo();
    EXPECT_TRUE(attachment.breadboard()->components().empty());
}

TEST_F(AttachmentFixture, TheModelTicksWhileABoardViewHasStartedIt) {
    attachment.attach(document);
    Breadboard& board = *attachment.breadboard();
    board.addCircuit(std::nullopt);
    BoardTarget target;
    // A fixed snapshot with output 0 on takes the place of a simulator, so perform has nothing to
    // act on and does nothing.
    target.snapshot = [] {
        VirtualBoard::Snapshot snapshot;
        snapshot.dout[0] = true;
        return std::optional(snapshot);
    };
    target.perform = [](const std::function<void(Simulator&)>&) {};
    target.pinout = BoardPinout::braxoP();
    board.start(target, true);
    // Copied, so that the wait below does not depend on the list of circuits staying unchanged
    // while the model ticks.
    const std::string id = board.circuits().front().id;
    // The voltages appear while the event loop runs, so the test waits for the circuit's entry
    // instead of reading it straight after start().
    EXPECT_TRUE(QTest::qWaitFor([&] { return board.volts().contains(id); }, 60'000));
    board.stop();
}

} // namespace
} // namespace tarvik

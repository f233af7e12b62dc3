/*
 * Builds the context menu of a pin over a small project of two wired blocks, triggers entries by
 * their title path and checks the attributes, wires and undo steps that result. Menus are built
 * afresh from the current project, so a test changes the project first and then opens the menu,
 * except where acting on an outdated menu is the point. Nodes are looked up again after an edit
 * because undo replaces them. The last two tests call the pin and wire accessors directly, without
 * a menu.
 */
#include "CanvasMenuSupport.h"
#include "canvas/PinWireAccessors.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace tarvik {
namespace {

using test::entry;
using test::titles;

// Block 1 takes two inputs and a parameter; block 2 feeds its input 0 and its parameter 0
// from output 0, the second wire without OUT_PIN_ID.
struct PinMenuTest : test::MenuFixture, ::testing::Test {
    PinMenuTest() {
        test::addBlock(project(), {.id = 1,
                                   .inputs = test::pins("in", 2),
                                   .params = test::pins("p", 1),
                                   .outputs = test::pins("out", 2)});
        test::addBlock(project(), {.id = 2, .outputs = test::pins("q", 2)});
        test::addWire(project(), false,
                      {{"OUT_MODULE_ID", "2"},
                       {"OUT_PIN_ID", "0"},
                       {"IN_MODULE_ID", "1"},
                       {"IN_PIN_ID", "0"}});
        // IN_PIN_ID is left out as well, yet intoParam() finds this wire under parameter 0: an
        // absent index counts as 0 at both ends.
        test::addWire(project(), true, {{"OUT_MODULE_ID", "2"}, {"IN_MODULE_ID", "1"}});
    }

    PinRef input0{1, PinRef::Side::input, 0};
    PinRef input1{1, PinRef::Side::input, 1};
    PinRef param0{1, PinRef::Side::parameter, 0};
    PinRef output0{2, PinRef::Side::output, 0};

    // The caller owns the menu. In a statement such as entry(*menu(pin), path)->trigger() the
    // temporary lives until the statement ends, so the action is still alive while it runs; an
    // action pointer kept for later needs the menu kept in a variable too.
    std::unique_ptr<QMenu> menu(const CanvasTarget& target) {
        return std::unique_ptr<QMenu>(
            CanvasContextMenu::build({document, state, test::canvasCatalog(), 7}, target));
    }
    std::unique_ptr<QMenu> menu(const PinRef& pin) { return menu(CanvasTarget{pin}); }
    // Undo replaces the nodes, so every check looks its element up again.
    XmlNodePtr element(const PinRef& pin) { return pinElement(project(), pin); }
    // Dereferences the lookup unchecked, so call this and intoParam() only while the wire exists;
    // wireInto gives an empty result otherwise.
    XmlNodePtr intoInput() { return wireInto(project(), input0)->node; }
    XmlNodePtr intoParam() { return wireInto(project(), param0)->node; }
    // Starts at 2, one wire in either list. Disconnecting input 0 leaves 1, while disconnecting
    // output 0 or all inputs leaves 0.
    int wireCount() {
        return static_cast<int>(project().inputConnections().size() +
                                project().paramConnections().size());
    }
};

TEST_F(PinMenuTest, EmptyPageAndDrawingObjectsHaveNoEntries) {
    // A target without entries still yields a menu object, so the result can be dereferenced and
    // asked for its actions.
    EXPECT_TRUE(menu(CanvasTarget{})->actions().isEmpty());
    EXPECT_TRUE(menu(CanvasTarget{CanvasTarget::Graphic{0}})->actions().isEmpty());
}

TEST_F(PinMenuTest, EntriesFollowTheWireAtTheInput) {
    // The comparison covers order as well as content, so a moved entry fails here too.
    const QStringList wired{
        "Změnit hodnotu…", "Přiřadit konstantu", "Odpojit", "Skrýt spoj",    "Otočit spoj",
        "Invertovat",      "Formát zobrazení",   "-",       "Všechny vstupy"};
    auto connected = menu(input0);
    EXPECT_EQ(titles(*connected), wired);
    // Entries that do not apply to a wired pin stay listed but disabled; only the two that act on
    // the wire itself vanish when there is none.
    EXPECT_FALSE(entry(*connected, {"Změnit hodnotu…"})->isEnabled());
    EXPECT_FALSE(entry(*connected, {"Přiřadit konstantu"})->isEnabled());
    EXPECT_TRUE(entry(*connected, {"Odpojit"})->isEnabled());

    auto free = menu(input1);
    // Taking the two wire entries out of the nine titles leaves the seven expected at an unwired
    // input.
    QStringList unwired = wired;
    unwired.removeAll("Skrýt spoj");
    unwired.removeAll("Otočit spoj");
    EXPECT_EQ(titles(*free), unwired);
    EXPECT_TRUE(entry(*free, {"Změnit hodnotu…"})->isEnabled());
    EXPECT_TRUE(entry(*free, {"Přiřadit konstantu"})->isEnabled());
    EXPECT_FALSE(entry(*free, {"Odpojit"})->isEnabled());
}

TEST_F(PinMenuTest, OutputPinsOfferDataTypesOnlyWithAType) {
    auto typed = menu(output0);
    EXPECT_EQ(titles(*typed),
              (QStringList{"Odpojit", "Datový typ", "Formát zobrazení", "-", "Vlastnosti…"}));
    // Pins made by test::pins carry TYPE \"I\", which the menu ticks as Int.
    EXPECT_TRUE(entry(*typed, {"Datový typ", "Int"})->isChecked());
    EXPECT_FALSE(entry(*typed, {"Datový typ", "Bit"})->isChecked());

    // \"B\" matches none of the four offered types, so the submenu is still there but nothing in
    // it is ticked. Without the attribute, below, the submenu itself is missing and entry gives
    // null.
    element(output0)->setAttribute(std::string("B"), "TYPE");
    for (const char* type : {"Bit", "Int", "Long", "Float"}) {
        EXPECT_FALSE(entry(*menu(output0), {"Datový typ", type})->isChecked()) << type;
    }
    element(output0)->removeAttribute("TYPE");
    EXPECT_EQ(entry(*menu(output0), {"Datový typ"}), nullptr);
}

TEST_F(PinMenuTest, EveryEditIsOneNamedUndoStep) {
    // Pushed onto the list directly, twice, so that the node really holds a duplicate flag. The
    // case that turns inversion off must remove both, since one left over would still be found by
    // attribute().
    element(input1)->attributes.push_back({"INVERTED", "True"});
    element(input1)->attributes.push_back({"INVERTED", "True"});
    // Gives the decimal case below a format to remove.
    element(input1)->setAttribute(std::string("0x"), "DISPLAY_FORMAT");
    const struct Case {
        const char* name;
        PinRef pin;
        // The list only points at its elements. They live as long as cases because the array is
        // initialised with braces in place; a Case copied elsewhere must not outlive it.
        std::initializer_list<const char*> path;
        const char* step;
        // Runs after the trigger and before the undo, and looks its nodes up at that moment
        // instead of capturing them.
        std::function<bool()> done;
    } cases[] = {
        {"output disconnect",
         output0,
         {"Odpojit"},
         "Odpojit výstup",
         [&] { return wireCount() == 0; }},
        {"data type",
         output0,
         {"Datový typ", "Float"},
         "Datový typ",
         [&] { return element(output0)->attribute("TYPE") == "F"; }},
        {"input disconnect",
         input0,
         {"Odpojit"},
         "Odpojit",
         [&] { return project().inputConnections().empty() && wireCount() == 1; }},
        {"hide wire",
         input0,
         {"Skrýt spoj"},
         "Spoj",
         [&] { return intoInput()->attribute("HIDDEN") == "True"; }},
        {"reverse wire",
         param0,
         {"Otočit spoj"},
         "Spoj",
         [&] { return intoParam()->attribute("REVERSE") == "True"; }},
        {"invert off removes every flag",
         input1,
         {"Invertovat"},
         "Invertovat",
         [&] { return !element(input1)->attribute("INVERTED"); }},
        {"invert on",
         input0,
         {"Invertovat"},
         "Invertovat",
         [&] { return element(input0)->attribute("INVERTED") == "True"; }},
        {"decimal removes the format",
         input1,
         {"Formát zobrazení", "Desítkově"},
         "Formát zobrazení",
         [&] { return !element(input1)->attribute("DISPLAY_FORMAT"); }},
        {"binary",
         output0,
         {"Formát zobrazení", "Dvojkově (0b)"},
         "Formát zobrazení",
         [&] { return element(output0)->attribute("DISPLAY_FORMAT") == "0b"; }},
        {"all inputs disconnect",
         input1,
         {"Všechny vstupy", "Odpojit"},
         "Odpojit všechny vstupy",
         [&] { return wireCount() == 0; }},
        {"all inputs hide",
         input1,
         {"Všechny vstupy", "Skrýt spoje"},
         "Všechny vstupy",
         [&] {
             // The entry was opened on input 1, which has no wire, yet it must reach the wires
             // into input 0 and into the parameter.
             return intoInput()->attribute("HIDDEN") == "True" &&
                    intoParam()->attribute("HIDDEN") == "True";
         }},
    };
    for (const Case& c : cases) {
        // The whole project text is the reference for undo. Since it must come back exactly, with
        // the duplicate flags in place, the next case starts from the same state and the order of
        // the cases does not matter.
        const std::string before = text();
        // Counted from the start of the case, so steps of earlier cases do not disturb the check
        // for exactly one more.
        const int steps = this->steps();
        auto opened = menu(c.pin);
        QAction* action = entry(*opened, c.path);
        // Ends the whole test, not just this case, because the next line would dereference the
        // null action.
        ASSERT_NE(action, nullptr) << c.name;
        action->trigger();
        EXPECT_TRUE(c.done()) << c.name;
        EXPECT_EQ(this->steps(), steps + 1) << c.name;
        EXPECT_EQ(lastStep(), QString::fromUtf8(c.step)) << c.name;
        undo();
        EXPECT_EQ(text(), before) << c.name;
    }
}

TEST_F(PinMenuTest, AStepIsRegisteredAlsoWhenThePinIsGone) {
    // The menu must be built before the block goes: its actions then run against a pin that can no
    // longer be found.
    auto opened = menu(input1);
    project().removeModule(1);
    const int steps = this->steps();
    entry(*opened, {"Formát zobrazení", "Šestnáctkově (0x)"})->trigger();
    entry(*opened, {"Všechny vstupy", "Odstranit konstanty"})->trigger();
    // Neither action has anything left to change, but both still register a step, hence two.
    EXPECT_EQ(this->steps(), steps + 2);
}

TEST_F(PinMenuTest, HidingAllInputsMarksOnlyTheFirstWireIntoAPin) {
    // Input 0 now has two wires, from output 0 and then from output 1. Hiding goes by pin and
    // takes the wire wireInto finds first, so the second keeps no flag.
    XmlNodePtr second = test::addWire(
        project(), false,
        {{"OUT_MODULE_ID", "2"}, {"OUT_PIN_ID", "1"}, {"IN_MODULE_ID", "1"}, {"IN_PIN_ID", "0"}});
    entry(*menu(input1), {"Všechny vstupy", "Skrýt spoje"})->trigger();
    EXPECT_EQ(intoInput()->attribute("HIDDEN"), "True");
    // The node held since before the trigger is still the one in the project, as no undo has run.
    EXPECT_FALSE(second->attribute("HIDDEN"));
    entry(*menu(input1), {"Všechny vstupy", "Zobrazit spoje"})->trigger();
    // Showing a wire again removes the attribute instead of storing a false value.
    EXPECT_FALSE(intoInput()->attribute("HIDDEN"));
}

TEST_F(PinMenuTest, ConstantsAreAssignedAndReleased) {
    // The first constant has an ID and a name, the second neither, which gives it a blank title in
    // the submenu.
    project().constantsSection()->append(
        XmlNode::make("CONSTANT", {{"ID", "4"}, {"NAME", "Limit"}, {"VALUE", "10"}}));
    project().constantsSection()->append(XmlNode::make("CONSTANT", {{"VALUE", "3"}}));
    auto opened = menu(input1);
    // Just the two constants: the entry that releases an assignment appears only while the pin has
    // a CONSTANT_ID, as the later steps show.
    EXPECT_EQ(titles(*entry(*opened, {"Přiřadit konstantu"})->menu()), (QStringList{"Limit", ""}));
    entry(*opened, {"Přiřadit konstantu", "Limit"})->trigger();
    EXPECT_EQ(element(input1)->attribute("CONSTANT_ID"), "4");
    EXPECT_EQ(lastStep(), "Přiřadit konstantu");

    // A constant without ID passes -1, which names none.
    entry(*menu(input1), {"Přiřadit konstantu", ""})->trigger();
    // Choosing it also drops the 4 assigned before, so the pin ends without a constant.
    EXPECT_FALSE(element(input1)->attribute("CONSTANT_ID"));

    element(input1)->setAttribute(std::string(), "CONSTANT_ID");
    element(input1)->setAttribute(std::string("7"), "VALUE");
    entry(*menu(input1), {"Přiřadit konstantu", "Zrušit přiřazení"})->trigger();
    EXPECT_FALSE(element(input1)->attribute("CONSTANT_ID"));
    EXPECT_EQ(lastStep(), "Zrušit konstantu");

    element(input1)->setAttribute(std::string("4"), "CONSTANT_ID");
    element(param0)->setAttribute(std::string("4"), "CONSTANT_ID");
    // Opened on input 1 but meant for the parameter as well, so both hold constant 4 beforehand.
    // Only the assignment goes; the VALUE of 7 stays.
    entry(*menu(input1), {"Všechny vstupy", "Odstranit konstanty"})->trigger();
    EXPECT_FALSE(element(input1)->attribute("CONSTANT_ID"));
    EXPECT_FALSE(element(param0)->attribute("CONSTANT_ID"));
    EXPECT_EQ(element(input1)->attribute("VALUE"), "7");
    EXPECT_EQ(entry(*menu(input1), {"Přiřadit konstantu", "Zrušit přiřazení"}), nullptr);
}

TEST_F(PinMenuTest, SheetRequestsCarryThePinAndAFreshIdentity) {
    // These entries edit nothing themselves. They leave a request in the shared state, which is
    // why the step count is still 0 at the end.
    entry(*menu(input1), {"Změnit hodnotu…"})->trigger();
    ASSERT_TRUE(state.pinValueEdit());
    EXPECT_EQ(state.pinValueEdit()->pin, input1);
    // Copied before the second trigger replaces the request. The pin is the same both times, so
    // only the id tells a repeated request from the old one.
    const QUuid first = state.pinValueEdit()->id;
    entry(*menu(input1), {"Změnit hodnotu…"})->trigger();
    EXPECT_NE(state.pinValueEdit()->id, first);

    entry(*menu(output0), {"Vlastnosti…"})->trigger();
    ASSERT_TRUE(state.outPinProperties());
    EXPECT_EQ(state.outPinProperties()->pin, output0);
    EXPECT_EQ(steps(), 0);
}

TEST(PinWireAccessors, DisconnectingAnOutputTakesWiresWithoutAnIndex) {
    QvnProject project = test::emptyProject();
    test::addBlock(project, {.id = 1, .inputs = test::pins("in", 1), .params = test::pins("p", 1)});
    test::addBlock(project, {.id = 2, .outputs = test::pins("q", 2)});
    test::addWire(project, false, {{"OUT_MODULE_ID", "2"}, {"IN_MODULE_ID", "1"}});
    test::addWire(project, true,
                  {{"OUT_MODULE_ID", "2"}, {"OUT_PIN_ID", "1"}, {"IN_MODULE_ID", "1"}});
    // The first wire names no output index and so counts as output 0 and goes; the second comes
    // from output 1 and stays.
    disconnectOutput(2, 0, project);
    EXPECT_TRUE(project.inputConnections().empty());
    ASSERT_EQ(project.paramConnections().size(), 1u);

    // A wire into parameter 0 is not the wire into input 0.
    test::addWire(project, false, {{"OUT_MODULE_ID", "2"}, {"IN_MODULE_ID", "1"}});
    EXPECT_FALSE(wireFlag(project, {1, PinRef::Side::parameter, 0}, "HIDDEN"));
    setWireFlag(project, {1, PinRef::Side::parameter, 0}, "HIDDEN", true);
    EXPECT_EQ(project.paramConnections()[0].node->attribute("HIDDEN"), "True");
    EXPECT_FALSE(project.inputConnections()[0].node->attribute("HIDDEN"));
    // Wires are looked up by their receiving end, so a reference to an output finds none.
    EXPECT_FALSE(wireInto(project, {2, PinRef::Side::output, 0}));
}

TEST(PinWireAccessors, FlagsAndFormatsLeaveNoEmptyAttributes) {
    XmlNodePtr pin = XmlNode::make("IN_PIN", {{"INVERTED", "True"}, {"INVERTED", "True"}});
    // Both copies of the flag must go; removing just the first would leave the list non-empty.
    setPinInverted(false, pin);
    EXPECT_TRUE(pin->attributes.empty());
    setDisplayFormat("", pin);
    EXPECT_TRUE(pin->attributes.empty());
    setPinInverted(true, pin);
    setDisplayFormat("0x", pin);
    // Compares the list in order: the flag was set first, so it precedes the format.
    EXPECT_EQ(pin->attributes,
              (std::vector<XmlAttribute>{{"INVERTED", "True"}, {"DISPLAY_FORMAT", "0x"}}));
    // A null pin is accepted and ignored; the test only needs the two calls to return.
    setPinInverted(true, nullptr);
    setDisplayFormat("0b", nullptr);
}

} // namespace
} // namespace tarvik

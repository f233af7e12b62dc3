/*
 * Checks the context menus of a block and of a wire by building them, triggering entries and
 * reading the effect. Some entries just put a request or a new page into the editor state, while
 * others change the project as an undo step. A menu reflects the project and the state at the
 * moment it is built, so the tests build a fresh one to see the effect of a change. Wire points
 * are stored relative to the start of the wire's path, and the expected values of the point tests
 * depend on that conversion.
 */
#include "CanvasMenuSupport.h"
#include "canvas/BlockContextMenu.h"
#include "canvas/WireContextMenu.h"
#include "canvas/WireRoutes.h"
#include "catalog/BlockCatalog.h"
#include "settings/SettingsStore.h"
#include "shell/EditorOptions.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace tarvik {
namespace {

using test::entry;
using test::titles;

constexpr const char* macroGuid = "{00000000-0000-0000-0000-0000000000AA}";

const BlockCatalog& macroCatalog() {
    // Built once and kept until the program ends, so a menu can refer to it for as long as the
    // menu lives.
    static const BlockCatalog catalog = [] {
        std::vector<BlockDef> defs(2);
        defs[0].guid = test::gateGuid;
        defs[0].type = "Gate";
        defs[1].guid = macroGuid;
        defs[1].type = "Macro";
        return BlockCatalog({}, std::move(defs));
    }();
    return catalog;
}

struct BlockMenuTest : test::MenuFixture, ::testing::Test {
    // Runs before each test body. The blocks are written to the project directly, so steps() still
    // starts at 0.
    BlockMenuTest() {
        project().addPage("List 1");
        project().addPage("List 2");
        project().addPage("*Pump");
        for (std::int64_t id : {1, 2, 3}) {
            test::addBlock(
                project(),
                {.id = id, .inputs = test::pins("in", 1), .outputs = test::pins("out", 1)});
        }
    }

    // Builds the menu from the current project and state with a grid step of 7; the caller owns
    // it. In a call such as entry(*menu(2), ...)->trigger() the temporary menu lives until the end
    // of the statement, long enough for the action to run.
    std::unique_ptr<QMenu> menu(std::int64_t id) {
        return std::unique_ptr<QMenu>(CanvasContextMenu::build(
            {document, state, macroCatalog(), 7}, CanvasTarget{CanvasTarget::Block{id}}));
    }
    // An empty result means the attribute is missing. The module itself must exist, because its
    // node is dereferenced straight away.
    std::optional<std::string> attribute(std::int64_t id, const char* name) {
        return project().module(id)->node->attribute(name);
    }
};

TEST_F(BlockMenuTest, OrdinaryBlockEntriesAndRequests) {
    auto opened = menu(1);
    EXPECT_EQ(titles(*opened),
              (QStringList{"Konfigurovat…", "Co dělá tento blok (F2)", "Nápověda k bloku (F1)", "-",
                           "Přesunout na list", "Vlákno", "Duplikovat", "-", "Smazat blok"}));
    entry(*opened, {"Konfigurovat…"})->trigger();
    entry(*opened, {"Co dělá tento blok (F2)"})->trigger();
    entry(*opened, {"Nápověda k bloku (F1)"})->trigger();
    entry(*opened, {"Duplikovat"})->trigger();
    EXPECT_EQ(state.configModule()->id, 1);
    EXPECT_EQ(state.explainBlock()->id, 1);
    EXPECT_EQ(state.helpBlock(), "Gate");
    EXPECT_EQ(state.duplicateRequest(), 1);
    // The four entries leave requests in the state for others to carry out, even the one that
    // duplicates, so no undo step appears.
    EXPECT_EQ(steps(), 0);

    // A block the catalog does not know has no help topic; a missing block has no menu.
    project().module(2)->node->setAttribute(std::string("{unknown}"), "GUID");
    // helpBlock still holds "Gate" from the request above; this one has to empty it rather than
    // leave the old topic standing.
    entry(*menu(2), {"Nápověda k bloku (F1)"})->trigger();
    EXPECT_FALSE(state.helpBlock());
    // The result is an empty menu, not null, so its actions can be read.
    EXPECT_TRUE(menu(99)->actions().isEmpty());
}

TEST_F(BlockMenuTest, MacroBlocksOfferTheirMacroOrTheirCustomBlock) {
    XmlNode& block = *project().module(1)->node;
    // Without MACRO_NAME the block points to no macro yet, so the menu starts with the
    // configuration entry.
    block.setAttribute(std::string(macroGuid), "GUID");
    EXPECT_EQ(titles(*menu(1)).first(), "Konfigurovat…");

    block.setAttribute(std::string("Pump"), "MACRO_NAME");
    auto plain = menu(1);
    EXPECT_EQ(titles(*plain).mid(0, 2), (QStringList{"Vstoupit do makra", "-"}));
    entry(*plain, {"Vstoupit do makra"})->trigger();
    EXPECT_EQ(state.page(), "*Pump");

    // The page added last is "*Pump". Once it carries TARVIK_CODE the macro counts as a custom
    // block, and a menu built afterwards offers to edit it instead of entering it.
    project().pages().back().node->setAttribute(std::string("x = 1"), "TARVIK_CODE");
    auto custom = menu(1);
    EXPECT_EQ(entry(*custom, {"Vstoupit do makra"}), nullptr);
    entry(*custom, {"Upravit vlastní blok…"})->trigger();
    ASSERT_TRUE(state.customBlockEdit());
    EXPECT_EQ(state.customBlockEdit()->name, "Pump");
    EXPECT_FALSE(state.customBlockEdit()->everywhere);
}

TEST_F(BlockMenuTest, PageThreadAndDeleteActOnTheSelectionThatHoldsTheBlock) {
    // The block's own page and the macro page "*Pump" are left out, which leaves one target.
    EXPECT_EQ(titles(*entry(*menu(1), {"Přesunout na list"})->menu()), QStringList{"List 2"});

    // Block 1 is outside the selection {2, 3}, so its menu moves block 1 alone. The shown page
    // then follows the block.
    state.setSelection({2, 3});
    entry(*menu(1), {"Přesunout na list", "List 2"})->trigger();
    EXPECT_EQ(attribute(1, "PAGE"), "List 2");
    EXPECT_EQ(attribute(2, "PAGE"), "List 1");
    EXPECT_EQ(state.page(), "List 2");
    EXPECT_EQ(lastStep(), "Přesunout na list");

    // No THREAD_ID: nothing is checked; the first thread is written as "1".
    auto threadMenu = menu(2);
    QMenu* threads = entry(*threadMenu, {"Vlákno"})->menu();
    ASSERT_FALSE(threads->actions().isEmpty());
    for (const QAction* action : threads->actions()) {
        EXPECT_FALSE(action->text().startsWith("✓ "));
    }
    const QString first = threads->actions().first()->text();
    // Block 2 is part of the selection {2, 3}, so the thread is written to both, while block 1
    // stays without one.
    entry(*menu(2), {"Vlákno", first.toUtf8().constData()})->trigger();
    EXPECT_EQ(attribute(2, "THREAD_ID"), "1");
    EXPECT_EQ(attribute(3, "THREAD_ID"), "1");
    EXPECT_FALSE(attribute(1, "THREAD_ID"));
    EXPECT_EQ(lastStep(), "Vlákno " + first);
    EXPECT_EQ(entry(*menu(2), {"Vlákno"})->menu()->actions().first()->text(), "✓ " + first);

    state.setSelectedModuleID(3);
    const int before = steps();
    // Block 1 is not selected, so it is deleted alone, yet the deletion also clears the selection
    // and the single selected block.
    entry(*menu(1), {"Smazat blok"})->trigger();
    EXPECT_FALSE(project().module(1));
    EXPECT_TRUE(project().module(2));
    EXPECT_TRUE(state.selection().empty());
    EXPECT_FALSE(state.selectedModuleID());
    EXPECT_EQ(steps(), before + 1);

    state.setSelection({2, 3});
    entry(*menu(3), {"Smazat blok"})->trigger();
    EXPECT_TRUE(project().modules().empty());
    // One undo brings both blocks back, so deleting the pair was a single step.
    undo();
    EXPECT_EQ(project().modules().size(), 2u);
}

struct WireMenuTest : test::MenuFixture, ::testing::Test {
    WireMenuTest() {
        test::addBlock(project(), {.id = 1,
                                   .inputs = test::pins("in", 1),
                                   .params = test::pins("p", 1),
                                   .outputs = test::pins("out", 1)});
        // Both wires name module 1 and pin 0. What tells them apart is the flag passed here, which
        // puts a wire among the input or the parameter connections.
        intoInput = test::addWire(project(), false, {{"IN_MODULE_ID", "1"}, {"IN_PIN_ID", "0"}});
        intoParam = test::addWire(project(), true, {{"IN_MODULE_ID", "1"}, {"IN_PIN_ID", "0"}});
    }

    // Gives any wire the same made-up path. Stored points are offsets from the first path point,
    // so a click at (120, 100) stands for the offset (20, 0).
    WireLayout layout(const XmlNodePtr& node, bool isParam) {
        return WireLayout{QvnConnection{node}, isParam, {{100, 100}, {150, 100}, {200, 140}}};
    }
    std::unique_ptr<QMenu> menu(const WireLayout& wire, int grid = 7) {
        return std::unique_ptr<QMenu>(CanvasContextMenu::build(
            {document, state, test::canvasCatalog(), grid}, CanvasTarget{wire}));
    }

    XmlNodePtr intoInput;
    XmlNodePtr intoParam;
};

TEST_F(WireMenuTest, EntriesAndTheirSteps) {
    auto opened = menu(layout(intoParam, true));
    EXPECT_EQ(
        titles(*opened),
        (QStringList{"Odpojit", "Výchozí body", "Přidat bod sem", "Smazat nejbližší bod",
                     "Vlastnosti spoje (název, barva, šířka)…", "Skrýt spoj", "Otočit spoj"}));
    // The wire has no stored points, so there is nothing to delete.
    EXPECT_FALSE(entry(*opened, {"Smazat nejbližší bod"})->isEnabled());
    entry(*opened, {"Vlastnosti spoje (název, barva, šířka)…"})->trigger();
    EXPECT_EQ(state.wireProperties()->target, (PinRef{1, PinRef::Side::parameter, 0}));

    entry(*opened, {"Otočit spoj"})->trigger();
    EXPECT_EQ(intoParam->attribute("REVERSE"), "True");
    EXPECT_EQ(lastStep(), "Spoj");

    // The wire into the parameter goes, the one into input 0 stays.
    entry(*opened, {"Odpojit"})->trigger();
    EXPECT_TRUE(project().paramConnections().empty());
    EXPECT_EQ(project().inputConnections().size(), 1u);
    // Reversing and disconnecting are the two steps; opening the properties just sets a request.
    EXPECT_EQ(steps(), 2);
}

TEST_F(WireMenuTest, DefaultPointsReplaceHandMadeOnesUntilUndone) {
    QvnConnection{intoInput}.setPoints({{5, 5}, {9, 30}});
    const WireLayout wire = layout(intoInput, false);
    entry(*menu(wire), {"Výchozí body"})->trigger();
    EXPECT_EQ(QvnConnection{intoInput}.points(),
              WireRoutes::defaultRoute(wire.path.front(), wire.path.back()));
    EXPECT_EQ(lastStep(), "Výchozí body spoje");
    undo();
    // Read through the project again, so the check does not rely on undo keeping the same node.
    EXPECT_EQ(project().inputConnections()[0].points(), (std::vector<PagePoint>{{5, 5}, {9, 30}}));

    // A path of one point has no second end to route to, so the entry does nothing. The count is 0
    // because the undo above took back the only step.
    WireLayout stub = wire;
    stub.path.resize(1);
    entry(*menu(stub), {"Výchozí body"})->trigger();
    EXPECT_EQ(steps(), 0);
}

TEST_F(WireMenuTest, AddingAPointSnapsOnlyWithTheGrid) {
    // The hover point lies (40, 3) from the path start. With a step of 7, 40 becomes 42 and 3
    // becomes 0; with a step of 1 nothing moves. The offset is what gets rounded: rounding the
    // page point (140, 103) to (140, 105) would have given (40, 5).
    state.setHoverPoint(QPointF(140, 103));
    for (const auto& [grid, expected] :
         {std::pair{7, PagePoint{42, 0}}, std::pair{1, PagePoint{40, 3}}}) {
        QvnConnection wire{project().inputConnections()[0].node};
        // Emptied so that each round starts from a wire without stored points.
        wire.setPoints({});
        entry(*menu(layout(wire.node, false), grid), {"Přidat bod sem"})->trigger();
        const std::vector<PagePoint> points = wire.points();
        EXPECT_NE(std::find(points.begin(), points.end(), expected), points.end()) << grid;
        EXPECT_EQ(lastStep(), "Přidat bod spoje");
    }
}

TEST_F(WireMenuTest, DeletingTheNearestPointPrefersTheEarlierOnTies) {
    // Both lie 10 from the click point (100 + 20, 100): the first one goes.
    QvnConnection{intoInput}.setPoints({{10, 0}, {30, 0}, {80, 40}});
    state.setLastClick(QPointF(120, 100));
    entry(*menu(layout(intoInput, false)), {"Smazat nejbližší bod"})->trigger();
    EXPECT_EQ(QvnConnection{intoInput}.points(), (std::vector<PagePoint>{{30, 0}, {80, 40}}));
    EXPECT_EQ(lastStep(), "Smazat bod spoje");

    // Without a pointer or a press the middle point of the path decides.
    state.setLastClick(std::nullopt);
    // The middle path point (150, 100) is the offset (50, 0). It lies 20 from (30, 0) and 50 from
    // (80, 40), so (30, 0) goes.
    entry(*menu(layout(intoInput, false)), {"Smazat nejbližší bod"})->trigger();
    EXPECT_EQ(QvnConnection{intoInput}.points(), (std::vector<PagePoint>{{80, 40}}));
}

TEST_F(WireMenuTest, PointEntriesWriteTheClickedOneOfTwoWiresIntoAPin) {
    // Ends in the same input 0 of module 1 as the fixture's wire, so the pin cannot tell the two
    // apart. An entry has to write to the node of the clicked layout.
    const XmlNodePtr second =
        test::addWire(project(), false, {{"IN_MODULE_ID", "1"}, {"IN_PIN_ID", "0"}});
    const std::vector<PagePoint> firstPoints{{5, 5}, {9, 30}};
    const std::vector<PagePoint> secondPoints{{10, 0}, {30, 0}, {80, 40}};
    state.setLastClick(QPointF(120, 100));
    const WireLayout clicked = layout(second, false);
    const struct Case {
        const char* entry;
        std::vector<PagePoint> expected;
    } cases[] = {
        {"Výchozí body", WireRoutes::defaultRoute(clicked.path.front(), clicked.path.back())},
        {"Přidat bod sem", {{21, 0}, {10, 0}, {30, 0}, {80, 40}}},
        {"Smazat nejbližší bod", {{30, 0}, {80, 40}}},
    };
    for (const Case& c : cases) {
        // Both wires are reset in each round, because the previous entry has changed the second
        // one.
        QvnConnection{intoInput}.setPoints(firstPoints);
        QvnConnection{second}.setPoints(secondPoints);
        entry(*menu(clicked), {c.entry})->trigger();
        EXPECT_EQ(QvnConnection{second}.points(), c.expected) << c.entry;
        EXPECT_EQ(QvnConnection{intoInput}.points(), firstPoints) << c.entry;
    }
}

TEST_F(WireMenuTest, TheViewsHookReadsTheGridStepWhenTheMenuOpens) {
    // The settings file lives in a temporary folder, so the test does not touch the user's own
    // settings.
    QTemporaryDir dir;
    SettingsStore settings(dir.filePath("settings.json").toStdString());
    EditorOptions options(settings);
    // Made once, before the option changes. A provider that kept the grid step of this moment
    // would fail one of the two rounds below.
    const ContextMenuProvider provider =
        CanvasContextMenu::provider(document, state, test::canvasCatalog(), options);
    state.setHoverPoint(QPointF(140, 103));
    for (const bool snap : {false, true}) {
        options.setSnapToGrid(snap);
        QvnConnection{intoInput}.setPoints({});
        std::unique_ptr<QMenu> menu(provider(CanvasTarget{layout(intoInput, false)}, nullptr));
        entry(*menu, {"Přidat bod sem"})->trigger();
        // The wire was emptied before, so its first point is the one just added.
        EXPECT_EQ(QvnConnection{intoInput}.points().front(),
                  (snap ? PagePoint{42, 0} : PagePoint{40, 3}));
    }
}

} // namespace
} // namespace tarvik

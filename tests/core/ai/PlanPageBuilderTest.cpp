/*
 * Feeds JSON plans through ProjectPlan::decode into PlanBuilder::buildPage and compares the
 * returned errors, warnings, module ids and deferred wires with exact values. The same QvnProject
 * is then read back to check pins, wires, threads and coordinates, since the builder changes it in
 * place. Tests that build several plans either put a fresh project into the fixture first or let
 * the pages pile up in one project. A Result holds ids, not blocks, so it has to be looked up
 * before the project it came from is replaced. The last test calls replacePage on a page that an
 * earlier build made.
 */
#include "ai/PlanBuilder.h"

#include "catalog/BlockCatalog.h"
#include "project/QvnProject.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

struct PageBuilderFixture : ::testing::Test {
    QvnProject project{QvnProject::newProjectRoot(std::nullopt)};
    const BlockCatalog& catalog = BlockCatalog::shared();

    // Does not reset the project: a second call adds to whatever the first one left. Both brace
    // arguments stay empty here, so no name is known outside the plan and no wire can be deferred.
    PlanBuilder::Result build(const std::string& json, const char* profile = "Braxo-P",
                              bool pinDirections = true) {
        // The value comes first and the attribute name second. The profile has to be in place
        // before buildPage, because it decides which block types are accepted and whether pin
        // directions are added.
        project.root()->setAttribute(std::string(profile), "PROFILE");
        return PlanBuilder::buildPage(ProjectPlan::decode(json), project, "Plán", catalog, {}, {},
                                      pinDirections);
    }
    // Works only for ids the builder accepted: at() throws for an id that is not in moduleIDs, and
    // the lookup uses the fixture's current project.
    QvnModule module(const PlanBuilder::Result& result, const std::string& id) {
        return *project.module(result.moduleIDs.at(id));
    }
    std::vector<std::string> values(const std::vector<QvnPin>& pins, const char* attribute) {
        std::vector<std::string> texts;
        for (const QvnPin& pin : pins) {
            // A pin without the attribute still yields an entry, "-", so an index into the result
            // is the same as the index of the pin.
            texts.push_back(pin.node->attribute(attribute).value_or("-"));
        }
        return texts;
    }
};

// Every message the builder writes, word for word, each from the smallest plan that causes it.
TEST_F(PageBuilderFixture, MessagesWordForWord) {
    // Block types match in any letter case, yet messages differ in the spelling they show:
    // "readai" is reported as ReadAI from the catalog, while a bad "inv" name echoes the plan's
    // "pulsegen". The malformed wire with three ends is printed back as JSON, so its quote and
    // backslash appear escaped again.
    const struct {
        const char* profile;
        const char* plan;
        // nullptr in error or warning means that the list has to be empty, not that it goes
        // unchecked.
        const char* error;
        const char* warning;
    } cases[] = {
        {"Braxo-P", R"({"blocks": [], "wires": [["a.Q", "b"]]})",
         R"(Spoj ["a.Q", "b"] musí mít tvar ["blok.Výstup", "blok.Vstup"].)", nullptr},
        {"Braxo-P", R"({"blocks": [], "wires": [["a.Q", "b.X", "c\"\\.Y"]]})",
         R"(Spoj ["a.Q", "b.X", "c\"\\.Y"] musí mít tvar ["blok.Výstup", "blok.Vstup"].)", nullptr},
        {"Braxo-P",
         R"({"blocks": [{"id": "g", "type": "PulseGen"}, {"id": "g", "type": "Not"}], "wires": []})",
         R"(Blok id "g" je v plánu dvakrát.)", nullptr},
        {"Braxo-P", R"({"blocks": [{"id": "io", "type": "MACRO IO"}], "wires": []})",
         "Blok io: rozhraní makra (Macro IO) se nepíše jako blok – patří do inputs / params / "
         "outputs makra.",
         nullptr},
        {"Braxo-P", R"({"blocks": [{"id": "m", "type": "macro", "macro": "Vrata"}], "wires": []})",
         R"(Blok m spouští makro "Vrata", které projekt nemá. Makra: .)", nullptr},
        {"Braxo-P", R"({"blocks": [{"id": "m", "type": "Macro"}], "wires": []})",
         R"(Blok m spouští makro "", které projekt nemá. Makra: .)", nullptr},
        {"Braxo-P", R"({"blocks": [{"id": "p", "type": "Pulse Gen"}], "wires": []})",
         R"(Neznámý typ bloku "Pulse Gen" (p). Podobné: PulseGen, SinglePulse, PulseLen.)",
         nullptr},
        {"Braxo-P", R"({"blocks": [{"id": "e", "type": ""}], "wires": []})",
         R"(Neznámý typ bloku "" (e).)", nullptr},
        {"Siemens LOGO! 8", R"({"blocks": [{"id": "r", "type": "readai"}], "wires": []})",
         "Blok ReadAI (r) potřebuje hardware, který LOGO! nemá (Q7Net, I²C, PWM, analogové "
         "výstupy, displeje TarvikPLC).",
         nullptr},
        {"Braxo-P", R"({"blocks": [{"id": "o", "type": "OledConfig"}], "wires": []})",
         "Blok OledConfig (o) existuje jen pro TarvikPLC (ESP32 / Uno / micro:bit), ne pro "
         "profil Braxo-P.",
         nullptr},
        {"ESP32-DevKit", R"({"blocks": [{"id": "b", "type": "MicrobitButtons"}], "wires": []})",
         "Blok MicrobitButtons (b) existuje jen pro BBC micro:bit V2 (profil Tarvik micro:bit), "
         "ne pro ESP32-DevKit.",
         nullptr},
        {"Braxo-P", R"({"blocks": [{"id": "g", "type": "PulseGen", "thread": "5"}], "wires": []})",
         nullptr, R"(Vlákno "5" (g) neexistuje, použito výchozí. Vlákna: Idle, Tick, Timer 1s.)"},
        {"Braxo-P",
         R"({"blocks": [{"id": "g", "type": "PulseGen", "attr": {"COLOR": "red"}}], "wires": []})",
         nullptr, "Atribut COLOR (g) se ignoruje."},
        {"Braxo-P", R"({"blocks": [{"id": "g", "type": "pulsegen", "inv": ["Foo"]}], "wires": []})",
         R"(Blok g (pulsegen) nemá vstup "Foo" k negaci. Vstupy: En, Act, TOn, TOff.)", nullptr},
        {"Braxo-P",
         R"({"blocks": [{"id": "g", "type": "PulseGen", "set": {"Foo": 1}}], "wires": []})",
         R"(Blok g (PulseGen) nemá vstup ani parametr "Foo". Má: En, Act, TOn, TOff.)", nullptr},
        {"Braxo-P", R"({"blocks": [{"id": "g", "type": "PulseGen"}], "wires": [["x.Q", "g.Act"]]})",
         R"(Spoj z neznámého bloku "x".)", nullptr},
        {"Braxo-P", R"({"blocks": [{"id": "g", "type": "PulseGen"}], "wires": [["g.Out", "y.X"]]})",
         R"(Spoj do neznámého bloku "y".)", nullptr},
        {"Braxo-P", R"({"blocks": [{"id": "g", "type": "PulseGen"}], "wires": [["g.Q", "g.Act"]]})",
         R"(Blok g (PulseGen) nemá výstup "Q". Výstupy: Cnt, Out.)", nullptr},
        {"Braxo-P",
         R"({"blocks": [{"id": "g", "type": "PulseGen"}, {"id": "n", "type": "RS"}],
             "wires": [["g.Out", "n.Q"]]})",
         R"(Blok n (RS) nemá vstup "Q". Vstupy: En, S, R.)", nullptr},
        {"Braxo-P",
         R"({"blocks": [{"id": "g", "type": "PulseGen"}, {"id": "n", "type": "RS"}],
             "wires": [["g.Out", "n.S"], ["g.Cnt", "n.S"]]})",
         "Do vstupu n.S vede víc spojů – každý vstup může mít jen jeden zdroj (použij Or / "
         "ISwitch).",
         nullptr},
        {"Braxo-P",
         R"({"blocks": [{"id": "i", "type": "8xDI"}, {"id": "o", "type": "8xDO"}],
             "wires": [["i.DI3", "o.DO3"]]})",
         "Piny DIO3 jsou zároveň vstup (8xDI) i výstup (8xDO).",
         "Přidán SystemCmd 0x302 (směr pinů, Tris = 120)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plan);
        // Each case needs a project of its own, otherwise blocks and pages of the earlier plans
        // would take part in the next result.
        project = QvnProject(QvnProject::newProjectRoot(std::nullopt));
        const PlanBuilder::Result result = build(c.plan, c.profile);
        // Whole vectors are compared, so a second, unexpected message fails the case as well as a
        // missing one.
        EXPECT_EQ(result.errors,
                  c.error ? std::vector<std::string>{c.error} : std::vector<std::string>{});
        EXPECT_EQ(result.warnings,
                  c.warning ? std::vector<std::string>{c.warning} : std::vector<std::string>{});
    }
}

// Pin numbers from an untrusted plan: a sign or an overflow is no number, and a group past 255
// pins is refused rather than allocated.
TEST_F(PageBuilderFixture, HostilePinNumbersAreNotFitted) {
    // P2000000000 still fits a 32-bit int, so it is refused for the size of the group it asks for
    // and not as an overflow. P300 and X400 hit the same limit of 255, while X-5 gives no pin
    // number at all.
    const PlanBuilder::Result result = build(R"({"blocks": [
        {"id": "s", "type": "Set", "set": {"P2000000000": 1, "P-5": 2}},
        {"id": "t", "type": "Set", "set": {"P300": 1}},
        {"id": "a", "type": "And"}, {"id": "b", "type": "And"}, {"id": "n", "type": "Not"}],
        "wires": [["n.Q", "a.X-5"], ["n.Q", "b.X400"]]})");
    // Looks for one message among all errors, because the plan holds several bad names and each
    // may add a line of its own.
    const auto mentions = [&](const std::string& text) {
        return std::any_of(result.errors.begin(), result.errors.end(),
                           [&](const std::string& e) { return e == text; });
    };
    EXPECT_TRUE(
        mentions(R"(Blok t (Set): pin "P300" by potřeboval víc než 255 pinů jedné skupiny.)"));
    EXPECT_TRUE(
        mentions(R"(Blok b (And): pin "X400" by potřeboval víc než 255 pinů jedné skupiny.)"));
    // A Set block starts with one parameter pin, so a size of 1 means that neither bad name made
    // the group grow.
    EXPECT_EQ(module(result, "s").paramPins().size(), 1U);
    EXPECT_EQ(module(result, "t").paramPins().size(), 1U);
    // Block a was asked for X-5 and b for X400. Equal counts show that the refused number left b
    // as large as a block that got no usable number.
    EXPECT_EQ(module(result, "a").inputPins().size(), module(result, "b").inputPins().size());
}

TEST_F(PageBuilderFixture, EmptyPlanMakesThePage) {
    const PlanBuilder::Result result = build(R"({"blocks": [], "wires": []})");
    EXPECT_EQ(result.page, "Plán");
    // A plan without blocks is valid: it adds the page and gives neither an error nor a warning.
    EXPECT_TRUE(result.errors.empty() && result.warnings.empty() && result.moduleIDs.empty());
    const auto pages = project.pages();
    EXPECT_TRUE(std::any_of(pages.begin(), pages.end(),
                            [](const QvnPage& page) { return page.caption() == "Plán"; }));
}

TEST_F(PageBuilderFixture, BlocksGetNamesThreadsSettingsAndWires) {
    // Mixes the lenient forms in one plan: a thread by name or by number, a type in lower case, a
    // hex string as a value and spaces around both parts of a wire end. The repeated id is an
    // error, but the rest of the plan is still built.
    const PlanBuilder::Result result = build(R"({"blocks": [
        {"id": "Blikac", "type": "PulseGen", "thread": "tick", "set": {"TOn": 5, "TOff": "0x10"},
         "inv": ["Act"], "attr": {"MODE": "2"}},
        {"id": "Blikac", "type": "PulseGen", "set": {"TOn": 7}},
        {"id": "Vystupy", "type": "8xdo", "thread": "3"}],
        "wires": [["Blikac.Out", " Vystupy . DO6 "]]})");
    EXPECT_EQ(result.errors, std::vector<std::string>{"Blok id \"Blikac\" je v plánu dvakrát."});
    const QvnModule gen = module(result, "Blikac");
    const QvnModule out = module(result, "Vystupy");
    EXPECT_EQ(gen.name(), "Blikac");
    // "tick" is matched without regard to case and stored as a number: Idle, Tick and Timer 1s
    // have the ids 1, 2 and 3.
    EXPECT_EQ(gen.node->attribute("THREAD_ID"), "2");
    EXPECT_EQ(out.node->attribute("THREAD_ID"), "3");
    EXPECT_EQ(gen.node->attribute("MODE"), "2");
    // Both blocks of the repeated id set the first one's pins, in plan order.
    EXPECT_EQ(values(gen.inputPins(), "VALUE")[2], "7");
    // PulseGen's inputs are En, Act, TOn and TOff, so index 3 is TOff, where the text "0x10" was
    // stored as decimal 16. Index 1 below is Act, the name given in "inv".
    EXPECT_EQ(values(gen.inputPins(), "VALUE")[3], "16");
    EXPECT_EQ(values(gen.inputPins(), "INVERTED")[1], "True");
    // DO6 is the block's only board output, behind its first input.
    ASSERT_EQ(out.inputPins().size(), 2U);
    // Guarded by ASSERT_EQ because the lines below index wires[0].
    const auto wires = project.inputConnections();
    ASSERT_EQ(wires.size(), 1U);
    EXPECT_EQ(wires[0].outModuleID(), gen.id());
    EXPECT_EQ(wires[0].inModuleID(), out.id());
    EXPECT_EQ(wires[0].inPinID(), 1);
    // The pin-direction block lets DO6 drive: Tris keeps 4 and 5 as inputs.
    EXPECT_EQ(result.warnings,
              std::vector<std::string>{"Přidán SystemCmd 0x302 (směr pinů, Tris = 48)."});
    // The block added for the pin directions is registered under the id "_pins", next to the ids
    // from the plan.
    const QvnModule command = module(result, "_pins");
    // 770 is 0x302 in decimal. The value is stored in decimal and DISPLAY_FORMAT alone makes it
    // show as hex.
    EXPECT_EQ(values(command.inputPins(), "VALUE")[1], "770");
    EXPECT_EQ(values(command.inputPins(), "DISPLAY_FORMAT")[1], "0x");
    // The mask fits a start of 112 (bits 4, 5 and 6 set) with the bit of each driven pin cleared:
    // 112 - 64 for DO6 gives 48.
    EXPECT_EQ(values(command.paramPins(), "VALUE"), (std::vector<std::string>{"48", "0"}));
}

// Numbers count from 1 to 3, so "0" and "4" fall just outside and the empty string names no
// thread. A thread that is not found costs one warning, and the block is still created, which is
// why module() can look it up in every case.
TEST_F(PageBuilderFixture, ThreadForms) {
    const struct {
        const char* thread;
        const char* id;
    } cases[] = {{"2", "2"},     {"TIMER 1S", "3"}, {"+1", "1"},
                 {"0", nullptr}, {"4", nullptr},    {"", nullptr}};
    for (const auto& c : cases) {
        project = QvnProject(QvnProject::newProjectRoot(std::nullopt));
        // The thread goes in as a JSON string even when it is a number, so "+1" tests the parsing
        // of text and not a JSON number.
        const std::string plan = std::string(R"({"blocks": [{"id": "g", "type": "PulseGen", )") +
                                 R"("thread": ")" + c.thread + R"("}], "wires": []})";
        const PlanBuilder::Result result = build(plan);
        const QvnModule gen = module(result, "g");
        if (c.id) {
            EXPECT_EQ(gen.node->attribute("THREAD_ID"), c.id) << c.thread;
            EXPECT_TRUE(result.warnings.empty()) << c.thread;
        } else {
            EXPECT_EQ(result.warnings.size(), 1U) << c.thread;
        }
    }
}

TEST_F(PageBuilderFixture, DisplayAliasesAndTheZariZezAddress) {
    // The plan's "Clr" has to reach the third input of OledConfig (index 2) without an error.
    const PlanBuilder::Result oled =
        build(R"({"blocks": [{"id": "o", "type": "OledConfig", "set": {"Clr": 1}}], "wires": []})",
              "ESP32-DevKit");
    EXPECT_TRUE(oled.errors.empty());
    EXPECT_EQ(values(module(oled, "o").inputPins(), "VALUE")[2], "1");

    const char* lcd =
        R"({"blocks": [{"id": "l", "type": "LcdConfig", "set": {"Addr": 40}}], "wires": []})";
    // Built into the project that already holds the OLED page. The plan's address 40 is dropped on
    // this profile without an error, so the parameter must hold something other than 40.
    const PlanBuilder::Result zari = build(lcd, "Tarvik ZariZez");
    EXPECT_TRUE(zari.errors.empty());
    EXPECT_NE(values(module(zari, "l").paramPins(), "VALUE")[2], "40");
    // Starts again only after the pins of zari were read, as its module ids belong to the project
    // being replaced.
    project = QvnProject(QvnProject::newProjectRoot(std::nullopt));
    const PlanBuilder::Result uno = build(lcd, "Tarvik Uno");
    EXPECT_EQ(values(module(uno, "l").paramPins(), "VALUE")[2], "40");
}

TEST_F(PageBuilderFixture, PinDirectionsOnlyOnTheSchoolBoardAndNotTwice) {
    // Two 8xDI blocks show that used channels are collected over the whole page: DI1 comes from i
    // and DI3 from j, and DI3 clashes with DO3 of a third block. The mask is 112 + 2 + 8 = 122:
    // pin 3 stays an input despite the clash, and DO2 has no bit to clear.
    const char* plan = R"({"blocks": [{"id": "i", "type": "8xDI"}, {"id": "j", "type": "8xDI"},
        {"id": "o", "type": "8xDO"}], "wires": [["i.DI1", "o.DO3"], ["j.DI3", "o.DO2"]]})";
    const PlanBuilder::Result school = build(plan);
    EXPECT_EQ(school.errors,
              std::vector<std::string>{"Piny DIO3 jsou zároveň vstup (8xDI) i výstup (8xDO)."});
    EXPECT_EQ(school.warnings,
              std::vector<std::string>{"Přidán SystemCmd 0x302 (směr pinů, Tris = 122)."});

    // The same clashing plan gives no message at all once the directions are switched off or the
    // profile is another board, so the clash check belongs to the direction step.
    for (const auto& [profile, directions] : std::vector<std::pair<const char*, bool>>{
             {"Braxo-P", false}, {"Tarvik Uno", true}, {"Siemens LOGO! 8", true}}) {
        project = QvnProject(QvnProject::newProjectRoot(std::nullopt));
        const PlanBuilder::Result result = build(plan, profile, directions);
        EXPECT_TRUE(result.errors.empty()) << profile;
        EXPECT_TRUE(result.warnings.empty()) << profile;
        EXPECT_FALSE(result.moduleIDs.contains("_pins")) << profile;
    }
    project = QvnProject(QvnProject::newProjectRoot(std::nullopt));
    // A SystemCmd with command 0x302 in the plan takes the place of the added one, so no "Přidán"
    // warning may appear.
    const PlanBuilder::Result own = build(R"({"blocks": [{"id": "o", "type": "8xDO"},
        {"id": "c", "type": "SystemCmd", "set": {"Cmd": "0x302"}}], "wires": []})");
    EXPECT_TRUE(own.warnings.empty());
}

TEST_F(PageBuilderFixture, DeferredWires) {
    project.root()->setAttribute(std::string("Braxo-P"), "PROFILE");
    // Calls buildPage directly, because build() has no way to pass "later" as a name that is known
    // outside this page.
    const PlanBuilder::Result result =
        PlanBuilder::buildPage(ProjectPlan::decode(R"({"blocks": [{"id": "g", "type": "PulseGen"}],
            "wires": [["g.Out", "later.X"], ["later.Q", "g.Act"], ["other.Q", "later.X"]]})"),
                               project, "Plán", catalog, {}, {"later"}, true);
    // A wire is put off when one end is on this page and the other is a deferred name, in either
    // direction. It comes back as the plan's pair of strings, ready to be connected later.
    EXPECT_EQ(result.deferred,
              (std::vector<std::vector<std::string>>{{"g.Out", "later.X"}, {"later.Q", "g.Act"}}));
    // A deferred target does not excuse an unknown source: "other" is neither on the page nor in
    // the deferred set, so its wire is an error and is not put off.
    EXPECT_EQ(result.errors, std::vector<std::string>{"Spoj z neznámého bloku \"other\"."});
    const PlanBuilder::Result unknownSource = PlanBuilder::buildPage(
        ProjectPlan::decode(R"({"blocks": [], "wires": [["x.Q", "later.X"]]})"), project, "B",
        catalog, {}, {"later"}, true);
    EXPECT_EQ(unknownSource.errors, std::vector<std::string>{"Spoj z neznámého bloku \"x\"."});
}

TEST_F(PageBuilderFixture, LayoutInColumns) {
    // A block's column follows from the wires that lead into it: a, b and c form a chain, while d
    // and e have no source and share column 0 with a. The wire from c to itself must not push c
    // further right.
    const PlanBuilder::Result chain = build(R"({"blocks": [{"id": "a", "type": "Not"},
        {"id": "b", "type": "Not"}, {"id": "c", "type": "Not"}, {"id": "d", "type": "RS"},
        {"id": "e", "type": "Not"}],
        "wires": [["a.Q", "b.X"], ["b.Q", "c.X"], ["c.Q", "c.En"]]})");
    const auto at = [&](const char* id) {
        const QvnModule block = module(chain, id);
        return std::pair(block.node->intAttribute("X"), block.node->intAttribute("Y"));
    };
    // Columns start at X 40 and lie 260 apart, which gives 40, 300 and 560 for the chain.
    EXPECT_EQ(at("a"), std::pair(std::optional<std::int64_t>(40), std::optional<std::int64_t>(40)));
    EXPECT_EQ(at("b").first, 300);
    EXPECT_EQ(at("c").first, 560);
    // Column 0 after a Not (2 inputs, 1 output: 50 + 36) and an RS (3 inputs: 50 + 54).
    EXPECT_EQ(at("d"),
              std::pair(std::optional<std::int64_t>(40), std::optional<std::int64_t>(126)));
    // 126 + 104 = 230: e goes below d, whose height is 50 plus 18 for each of its three inputs.
    EXPECT_EQ(at("e").second, 230);

    project = QvnProject(QvnProject::newProjectRoot(std::nullopt));
    // Neither block of a loop comes first, so the layout must stop by itself instead of moving
    // both on for ever. The plan's order settles it: b lands one column after the start and a one
    // column after b.
    const PlanBuilder::Result loop = build(R"({"blocks": [{"id": "a", "type": "Not"},
        {"id": "b", "type": "Not"}], "wires": [["a.Q", "b.X"], ["b.Q", "a.X"]]})");
    EXPECT_EQ(module(loop, "b").node->intAttribute("X"), 300);
    EXPECT_EQ(module(loop, "a").node->intAttribute("X"), 560);
}

TEST_F(PageBuilderFixture, ReplacePageKeepsPlacesByName) {
    build(R"({"blocks": [{"id": "t1", "type": "Not"}, {"id": "k1", "type": "Not"}],
              "wires": []})");
    // The loop copies each QvnModule, yet the project changes, because the copy's node refers to
    // the project's own XML element.
    for (QvnModule block : project.modules()) {
        block.node->setAttribute(block.name() == "t1" ? "100" : "400", "X");
        block.node->setAttribute(std::string("200"), "Y");
    }
    // k1 is missing from the new plan and x is new, so the page ends with two blocks again. Only
    // t1 has an old place to keep.
    const PlanBuilder::Result result =
        PlanBuilder::replacePage(ProjectPlan::decode(R"({"blocks": [{"id": "t1", "type": "Not"},
            {"id": "x", "type": "Not"}], "wires": [["t1.Q", "x.X"]]})"),
                                 project, "Plán", catalog);
    EXPECT_TRUE(result.errors.empty());
    EXPECT_EQ(project.modules().size(), 2U);
    EXPECT_EQ(module(result, "t1").node->intAttribute("X"), 100);
    EXPECT_EQ(module(result, "t1").node->intAttribute("Y"), 200);
    // The wire from t1 puts x in the second column, X 300. The further 660 moves it to 960, right
    // of both old places at 100 and 400.
    EXPECT_EQ(module(result, "x").node->intAttribute("X"), 300 + 660);
}

} // namespace
} // namespace tarvik

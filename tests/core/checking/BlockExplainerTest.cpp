/*
 * Checks the Czech explanation of a single block: title, summary, inputs, outputs, timing and live
 * values. Each test builds a small project in a fixture, wires blocks together by id and pin
 * position, and compares whole sentences, so a changed word in the explainer shows up here. A
 * wired pin is described by its source and an unwired one by its fixed value. The wording also
 * depends on the block's attributes, on the thread it runs in and on the sheet it stands on.
 */
#include "checking/BlockExplainer.h"

#include "CheckFixture.h"
#include "catalog/BlockCatalog.h"
#include "checking/ExplainContext.h"
#include "comm/LiveValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace tarvik {
namespace {

using testing::CheckFixture;
using Lines = std::vector<std::string>;

BlockExplanation explained(CheckFixture& f, std::int64_t id = 1, const LiveValues* live = nullptr) {
    const std::optional<BlockExplanation> explanation =
        BlockExplainer::explain(id, f.project, live);
    // A check that ends the function cannot be used in one that returns a value. The empty
    // explanation returned below lets the caller go on and fail on its own comparison.
    EXPECT_TRUE(explanation.has_value());
    return explanation.value_or(BlockExplanation{});
}

TEST(BlockExplainerTest, EachBlockTypeSaysWhatItDoesWithWhatItIsGiven) {
    struct Case {
        const char* what;
        const char* type;
        // Runs after the block under test has been added with id 1; further blocks take id 2.
        std::function<void(CheckFixture&)> build;
        Lines summary;
    };
    // Follows each time worked out for the Idle thread, because its 50 ms cycle holds just in the
    // simulation.
    const std::string idleNote = " v simulaci; na Braxu běží Idle mnohem rychleji";
    // Numbers may use a decimal comma and are cut to whole ones where the text needs an integer: a
    // hysteresis of 2,5 is shown as ±2, and command 770,9 is looked up as 770, which is 0x0302. A
    // Timer without a wired or set delay counts 10 cycles, so in a thread of 100 ms it shows 1000
    // ms as "1.0 s".
    const Case cases[] = {
        {"three unwired inputs",
         "And",
         [](CheckFixture& f) { f.inputs(1, 4, "1"); },
         {"Výstup je 1 jen tehdy, když jsou současně 1 všechny vstupy: (nic není připojeno – "
          "všechny vstupy mají pevnou hodnotu)."}},
        {"two unwired inputs",
         "And",
         [](CheckFixture& f) {
             // Pin 0 is En, so the first signal of the block is pin 1. En itself is not listed
             // among the inputs in the sentence.
             f.value(1, 1, "1");
             f.value(1, 2, "0");
         },
         {"Výstup je 1 jen tehdy, když jsou současně 1 všechny vstupy: 1, 0."}},
        {"a wired input",
         "Or",
         [](CheckFixture& f) {
             // SimulMode chooses the noun for a variable: 1 is a switch, 2 a button and 5 a
             // slider. Without it the text just says variable.
             f.add("BoolVar", 2, "S")->setAttribute("1", "SimulMode");
             // The arguments are source block, source output, target block and target input.
             f.wire(2, 0, 1, 1);
         },
         {"Výstup je 1, když je 1 alespoň jeden ze vstupů: přepínač „S“, 0."}},
        {"", "Xor", [](CheckFixture&) {}, {"Výstup je 1, když je 1 lichý počet vstupů: 0, 0."}},
        {"",
         "Not",
         [](CheckFixture& f) {
             f.add("BoolVar", 2, "S");
             f.wire(2, 0, 1, 1);
         },
         {"Neguje signál proměnná „S“: když je 1, výstup je 0, a naopak."}},
        {"",
         "Yes",
         [](CheckFixture& f) { f.value(1, 0, "5"); },
         {"Kopíruje hodnotu 5 na výstup beze změny."}},
        {"reset wins",
         "RS",
         [](CheckFixture& f) {
             f.add("BoolVar", 2, "Start")->setAttribute("2", "SimulMode");
             f.wire(2, 0, 1, 1);
             // Decides which input wins when both are 1: "True" lets R win, and "0" in the next
             // case lets S win.
             f.module(1)->setAttribute("True", "PRIORITY_R");
         },
         {"Paměťový klopný obvod: výstup se nastaví na 1, když je 1 vstup S (tlačítko „Start“), "
          "a vynuluje se, když je 1 vstup R (0).",
          "Výstup si hodnotu pamatuje i potom, co se S a R vrátí na 0. Když jsou oba 1 současně, "
          "vyhrává nulování (R)."}},
        {"set wins",
         "RS",
         [](CheckFixture& f) { f.module(1)->setAttribute("0", "PRIORITY_R"); },
         {"Paměťový klopný obvod: výstup se nastaví na 1, když je 1 vstup S (0), a vynuluje se, "
          "když je 1 vstup R (0).",
          "Výstup si hodnotu pamatuje i potom, co se S a R vrátí na 0. Když jsou oba 1 současně, "
          "vyhrává nastavení (S)."}},
        {"a step beyond every integer",
         "Counter",
         [](CheckFixture& f) {
             f.add("8xDI", 2, "DI");
             // The source is a PLC input block, so the text names the channel DI0 and leaves out
             // the block's own name.
             f.wire(2, 0, 1, 1);
             // Far beyond a 64-bit integer, so the number is written in exponent form instead of
             // being cut.
             f.value(1, 2, "1e300");
         },
         {"Čítač: při každé náběžné hraně (změně 0→1) signálu digitální vstup PLC DI0 přičte "
          "1e+300.",
          "Na nulu se vrátí, když je 1 vstup Rst (0)."}},
        {"a thread of 100 ms",
         "PulseGen",
         [](CheckFixture& f) {
             // Thread 0 has a cycle of 100 ms: 5 cycles are 500 ms, and 15 are 1500 ms, shown as
             // 1.5 s. Times from one second up are given in seconds with one decimal.
             f.module(1)->setAttribute("0", "THREAD_ID");
             f.value(1, 2, "5");
             f.value(1, 3, "15");
         },
         {"Generátor pulzů: dokud je zapnutý vstup Act (0), střídá 5 cyklů 1 (≈ 500 ms) a 15 "
          "cyklů 0 (≈ 1.5 s).",
          "Výstup Cnt ukazuje, kolikátý cyklus aktuální fáze běží."}},
        {"the Idle thread",
         "PulseGen",
         [](CheckFixture& f) {
             // No thread is set, so the block runs in Idle at 50 ms: 5 cycles are 250 ms and 30
             // are 1.5 s. Both times carry the note about the real device.
             f.value(1, 2, "5");
             f.value(1, 3, "30");
         },
         {"Generátor pulzů: dokud je zapnutý vstup Act (0), střídá 5 cyklů 1 (≈ 250 ms" + idleNote +
              ") a 30 cyklů 0 (≈ 1.5 s" + idleNote + ").",
          "Výstup Cnt ukazuje, kolikátý cyklus aktuální fáze běží."}},
        {"a halfway time rounds to even",
         "SinglePulse",
         [](CheckFixture& f) {
             f.module(1)->setAttribute("3", "THREAD_ID");
             // The cycle count is cut to 1, but the time is worked out from the full 1.25 cycles
             // of one second. 1.25 lies exactly halfway and rounds to the even digit, giving 1.2
             // and not 1.3.
             f.value(1, 2, "1,25");
         },
         {"Jednorázový pulz: při náběžné hraně 0 dá výstup na 1 cyklů do 1 (≈ 1.2 s), pak se "
          "vrátí na 0."}},
        {"on delay",
         "Timer",
         [](CheckFixture& f) { f.module(1)->setAttribute("0", "THREAD_ID"); },
         {"Zpožděné zapnutí: když je vstup In (0) 1 nepřetržitě po dobu 10 cyklů (≈ 1.0 s), "
          "výstup se zapne. Když In spadne na 0, výstup hned vypne.",
          "Vstup Rst (0) časovač vynuluje."}},
        {"a wired delay",
         "Timer",
         [](CheckFixture& f) {
             f.module(1)->setAttribute("2", "MODE");
             f.add("IAdd", 2, "K");
             // Pin 3 is the delay. Its value is not known while it is wired, so the text names the
             // source K and gives no time.
             f.wire(2, 0, 1, 3);
         },
         {"Pulz pevné délky: při náběžné hraně In (0) zapne výstup na K cyklů.",
          "Vstup Rst (0) časovač vynuluje."}},
        {"accumulating",
         "Timer",
         [](CheckFixture& f) {
             f.module(1)->setAttribute("1", "MODE");
             // Four Idle cycles of 50 ms make 200 ms.
             f.value(1, 3, "4");
         },
         {"Zpožděné zapnutí se sčítáním: počítá dobu, kdy je In (0) 1, i s přerušeními; po 4 "
          "cyklů (≈ 200 ms" +
              idleNote + ") zapne výstup.",
          "Vstup Rst (0) časovač vynuluje."}},
        {"any other mode",
         "Timer",
         [](CheckFixture& f) {
             // Mode 9 has no text of its own and falls to the shortened pulse, the last of the
             // descriptions.
             f.module(1)->setAttribute("9", "MODE");
             f.value(1, 3, "4");
         },
         {"Zkrácený pulz: při náběžné hraně In (0) zapne výstup na nejvýše 4 cyklů (≈ 200 ms" +
              idleNote + "), dříve vypne, když In spadne na 0.",
          "Vstup Rst (0) časovač vynuluje."}},
        {"",
         "Comparator",
         [](CheckFixture& f) {
             f.add("IntVar", 2, "T");
             f.wire(2, 0, 1, 1);
             f.value(1, 2, "25");
         },
         {"Porovnává A = proměnná „T“ s B = 25.",
          "AGtB je 1, když A > B; AEqB, když A = B; ALtB, když A < B."}},
        {"",
         "HystComparator",
         [](CheckFixture& f) { f.value(1, 3, "2,5"); },
         {"Porovnává A = 0 s B = 0 s hysterezí ±2 – výstupy se přepnou až po překročení pásma, "
          "takže necvakají."}},
        {"a table",
         "ISwitch",
         [](CheckFixture& f) {
             // Five inputs are En, Sw and X0 to X2, and here they start out as 0.
             f.inputs(1, 5, "0");
             // Sets En back to 1. A fixed 0 there would add the line saying that the block never
             // runs.
             f.value(1, 0, "1");
             f.value(1, 2, "10");
             f.value(1, 3, "20");
             f.value(1, 4, "30");
         },
         {"Přepínač: podle hodnoty Sw (0) pošle na výstup jeden ze vstupů X0…X2 (Sw = 0 → X0, "
          "Sw = 1 → X1, …).",
          "Funguje tu jako tabulka: X0 = 10, X1 = 20, X2 = 30."}},
        {"a wired choice is no table",
         "ISwitch",
         [](CheckFixture& f) {
             f.add("IntVar", 2, "V");
             // Pin 3 is X1. With one choice wired, the values are no longer all fixed, so the
             // sentence about a table is left out.
             f.wire(2, 0, 1, 3);
         },
         {"Přepínač: podle hodnoty Sw (0) pošle na výstup jeden ze vstupů X0…X1 (Sw = 0 → X0, "
          "Sw = 1 → X1, …)."}},
        {"",
         "Int2Bits",
         [](CheckFixture& f) { f.value(1, 0, "7"); },
         {"Rozloží číslo 7 na jednotlivé bity B0, B1, … (B0 je nejnižší bit)."}},
        {"", "IAdd", [](CheckFixture&) {}, {"Sčítá: 0, 0."}},
        {"",
         "ISub",
         [](CheckFixture& f) {
             f.value(1, 1, "5");
             f.value(1, 2, "2");
         },
         {"Odečítá: od 5 odečte 2."}},
        {"a fixed zero divisor",
         "Div",
         [](CheckFixture& f) { f.value(1, 2, "0"); },
         {"Dělí A = 0 číslem B = 0. Y je výsledek (celá část), Mod zbytek po dělení.",
          "⚠︎ Dělitel je pevně 0 – blok bude hlásit chybu dělení nulou."}},
        {"",
         "Move",
         [](CheckFixture&) {},
         {"Při náběžné hraně Tr (0) zkopíruje hodnotu X (0) na výstup a drží ji."}},
        {"",
         "Ramp",
         [](CheckFixture&) {},
         {"Plynule (po rampě) dotahuje výstup k hodnotě X (0): nahoru nejvýše o 1, dolů o 1 za "
          "cyklus."}},
        {"",
         "SetIdx",
         [](CheckFixture&) {},
         {"Zapíše hodnotu X (0) do proměnných připojených na piny P."}},
        {"",
         "IDemux",
         [](CheckFixture&) {},
         {"Pošle hodnotu X (0) na výstup číslo Idx (0); ostatní výstupy si nechají poslední "
          "hodnotu."}},
        {"",
         "8xDI",
         [](CheckFixture&) {},
         {"Čte digitální vstupy PLC a dává je k dispozici jako výstupy DI0, DI1, DI2, DI3, DI4, "
          "DI5, DI6, DI7."}},
        {"",
         "8xAI",
         [](CheckFixture&) {},
         {"Čte analogové vstupy PLC (např. napětí ze senzorů) jako čísla."}},
        {"one output wired",
         "8xDO",
         [](CheckFixture& f) {
             f.add("BoolVar", 2, "S");
             // Input 0 is En and input 1 is DO0, so input 2 is DO1. Just the wired channels are
             // listed.
             f.wire(2, 0, 1, 2);
         },
         {"Posílá signály na digitální výstupy PLC (relé, LED…): DO1 ← proměnná „S“."}},
        {"nothing wired",
         "8xDO",
         [](CheckFixture&) {},
         {"Posílá signály na digitální výstupy PLC (relé, LED…): zatím nic není připojeno."}},
        {"a button",
         "BoolVar",
         [](CheckFixture& f) { f.module(1)->setAttribute("2", "SimulMode"); },
         {"Proměnná, kterou ovládá uživatel (v simulaci: tlačítko – drží 1, jen dokud ho "
          "držíš). V PLC ji lze měnit přes sledování nebo vizualizaci."}},
        {"a slider",
         "FloatVar",
         [](CheckFixture& f) { f.module(1)->setAttribute("5", "SimulMode"); },
         {"Proměnná, kterou ovládá uživatel (v simulaci: posuvník). V PLC ji lze měnit přes "
          "sledování nebo vizualizaci."}},
        {"", "Value", [](CheckFixture&) {}, {"Zobrazuje hodnotu 0 přímo na listu."}},
        {"a known command",
         "SystemCmd",
         [](CheckFixture& f) { f.value(1, 1, "770,9"); },
         {"Systémový příkaz PLC: Směr pinů (Tris) (0x0302). Nastavuje funkce samotného PLC, "
          "např. směr pinů nebo časovače."}},
        {"no such command",
         "SystemCmd",
         [](CheckFixture& f) { f.value(1, 1, "12345"); },
         {"Systémový příkaz PLC 12345. Nastavuje funkce samotného PLC, např. směr pinů nebo "
          "časovače."}},
        {"a code beyond every integer",
         "SystemCmd",
         [](CheckFixture& f) { f.value(1, 1, "1e300"); },
         {"Systémový příkaz PLC 1e300. Nastavuje funkce samotného PLC, např. směr pinů nebo "
          "časovače."}},
        {"",
         "Macro",
         [](CheckFixture& f) { f.module(1)->setAttribute("Mix", "MACRO_NAME"); },
         {"Makro „Mix“ – skupina bloků uložená na samostatném listu. Dvojklikem nebo přes menu "
          "bloku do něj vstoupíš."}},
        {"a fixed zero condition",
         "If",
         [](CheckFixture& f) { f.value(1, 0, "0"); },
         {"Bloky mezi tímto If a EndIf se provedou jen tehdy, když je podmínka En (0) 1."}},
        {"",
         "Switch",
         [](CheckFixture&) {},
         {"Podle hodnoty Sw (0) se provede jen jedna větev Case (nebo Default)."}},
        {"no definition", "Tajný", [](CheckFixture&) {}, {"Blok ?."}},
    };
    for (const Case& c : cases) {
        // A new project for each case keeps blocks and wires of one case out of the next.
        CheckFixture f;
        f.add(c.type, 1, "B");
        // The block has to exist before this call, because the builders change module 1 or wire to
        // it.
        c.build(f);
        // Compares the whole list, so an unexpected extra line, such as one about En, fails as
        // well.
        EXPECT_EQ(explained(f).summary, c.summary) << c.type << " " << c.what;
    }
}

TEST(BlockExplainerTest, TypesWithoutARowTakeTheirDefinitionsText) {
    CheckFixture f;
    f.add("FMod", 1, "M");
    // The expected text is taken from the catalog, so editing the definition of FMod does not
    // break this test.
    const BlockDef* def = BlockCatalog::shared().blockOfType("FMod");
    ASSERT_NE(def, nullptr);
    const BlockExplanation explanation = explained(f);
    EXPECT_EQ(explanation.summary, Lines{def->title + ". " + def->description});
    EXPECT_EQ(explanation.title, "M – " + def->title);

    CheckFixture unknown;
    unknown.add("Tajný", 1, "U");
    // A type the catalog does not know still gets an explanation, with a question mark for its
    // title. An id that is not in the project gives none at all.
    EXPECT_EQ(explained(unknown).title, "U – ?");
    EXPECT_FALSE(BlockExplainer::explain(99, unknown.project));
}

// There are three outcomes: a fixed 0 gives a warning, a wired En names its source, and another
// fixed value adds nothing. The If block above is an exception, since its summary already speaks
// about En and gets no warning at 0.
TEST(BlockExplainerTest, TheEnableLineFollowsTheSummary) {
    CheckFixture f;
    f.add("And", 1, "A");
    f.value(1, 0, "0");
    f.add("And", 2, "B");
    f.add("BoolVar", 3, "S");
    f.wire(3, 0, 2, 0);
    f.add("And", 4, "C");
    // A constant other than zero counts as switched on, even when it is not 1.
    f.value(4, 0, "2");
    EXPECT_EQ(explained(f, 1).summary.back(),
              "⚠︎ Vstup En je pevně 0 – blok se nikdy neprovede.");
    EXPECT_EQ(explained(f, 2).summary.back(), "Provádí se jen když je En = 1 (proměnná „S“).");
    // The summary of an And is one line, so a size of 1 means that no line about En was added.
    EXPECT_EQ(explained(f, 4).summary.size(), 1u);
}

TEST(BlockExplainerTest, PinsNameTheirSourcesAndTargets) {
    CheckFixture f;
    f.add("And", 1, "A");
    f.add("8xDO", 2, "Relé");
    f.add("Or", 3, "O");
    // One output feeds two targets, and each is written in its own way: input 2 of the output
    // block becomes the PLC channel DO1, while input 1 of the Or becomes block and pin, O.X0.
    f.wire(1, 0, 2, 2);
    f.wire(1, 0, 3, 1);
    f.add("BoolVar", 4, "S");
    f.wire(4, 0, 1, 1);
    f.add("SystemCmd", 5, "C");
    f.value(5, 1, "0", true);
    const BlockExplanation a = explained(f, 1);
    EXPECT_EQ(a.inputs, (std::vector<BlockExplanation::Input>{
                            {"En", "1"}, {"X0", "proměnná „S“"}, {"X1", "0"}}));
    EXPECT_EQ(a.outputs,
              (std::vector<BlockExplanation::Output>{{"Q", {"výstup PLC DO1 (Relé)", "O.X0"}}}));
    // An output without wires stays in the list with no targets.
    EXPECT_EQ(explained(f, 3).outputs, (std::vector<BlockExplanation::Output>{{"Q", {}}}));
    const BlockExplanation command = explained(f, 5);
    // Inputs and parameters share one list, so entry 2 below is already a parameter. The size is
    // checked first because that entry is then read.
    ASSERT_EQ(command.inputs.size(), 4u) << "inputs, then parameters";
    EXPECT_EQ(command.inputs[2].from, "0");
}

TEST(BlockExplainerTest, TimingNamesTheThreadOrTheMacro) {
    CheckFixture f;
    // No thread is set here, so the block belongs to Idle; just the order is given.
    f.add("And", 1, "A")->setAttribute("35", "ORDER");
    f.add("And", 2, "B")->setAttribute("2", "THREAD_ID");
    // The sheet name makes this block part of a macro. Its own thread is then ignored, because it
    // runs wherever the macro is placed.
    f.add("And", 3, "C", "*M")->setAttribute("2", "THREAD_ID");
    // Thread numbers start at 1 for the named threads, so 2 is "Tick". Number 0 has no name in the
    // profile and is shown by its number, with a cycle of 100 ms.
    f.add("And", 4, "D")->setAttribute("0", "THREAD_ID");
    // Passing no value removes the attribute, and a block without ORDER is reported with order 0.
    f.module(4)->setAttribute(std::nullopt, "ORDER");
    EXPECT_EQ(explained(f, 1).timing,
              "Vlákno „Idle“ (v simulaci každých 50 ms, na skutečném Braxu co nejrychleji), "
              "pořadí 35.");
    EXPECT_EQ(explained(f, 2).timing, "Vlákno „Tick“ (každých 71 ms), pořadí 20.");
    EXPECT_EQ(explained(f, 3).timing, "Je součástí makra – provádí se tam, kde je makro vloženo.");
    EXPECT_EQ(explained(f, 4).timing, "Vlákno „vlákno 0“ (každých 100 ms), pořadí 0.");
}

/// Live values from a table.
class TableValues : public LiveValues {
public:
    // The key is the module id and the position of the output. An output that is not in the map
    // has no live value.
    std::map<std::pair<std::int64_t, int>, PinState> outputs;

    std::optional<PinState> outputValue(std::int64_t module, int output) const override {
        const auto found = outputs.find({module, output});
        return found != outputs.end() ? std::optional(found->second) : std::nullopt;
    }
    // Inputs have no values here, so the live lines can come just from the outputs.
    std::optional<PinState> inputValue(std::int64_t, int, bool) const override {
        return std::nullopt;
    }
    const SimDisplays* displays() const override { return nullptr; }
};

TEST(BlockExplainerTest, LiveValuesListTheOutputsThatHaveOne) {
    CheckFixture f;
    f.add("Comparator", 1, "K");
    TableValues live;
    // The second field is an error number. It is added in brackets when it is not zero, and left
    // out otherwise.
    live.outputs[{1, 0}] = PinState{SimValue(true), 3};
    live.outputs[{1, 2}] = PinState{SimValue(2.5f), 0};
    // Belongs to another block and must not appear for block 1, which has no value for its own
    // output 1.
    live.outputs[{2, 1}] = PinState{SimValue(true), 0};
    EXPECT_EQ(explained(f, 1, &live).live, (Lines{"AGtB = 1 (chyba 3)", "ALtB = 2.5"}));
    EXPECT_TRUE(explained(f, 1).live.empty());
}

// Values are cut toward zero, and -0.5 gives "0" without a minus sign. The limit is 2^63, about
// 9.223e18: 9.2e18 still fits and is written out in full, while 9.3e18 keeps its exponent form.
// -2^63 is itself a valid 64-bit integer, so it is written as one. Infinity and NaN have no
// integer form and are written by name.
TEST(BlockExplainerTest, NumbersBeyondTheIntegerRangeAreWrittenAsTheyAre) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {2.9, "2"},
        {-2.9, "-2"},
        {-0.5, "0"},
        {9.2e18, "9200000000000000000"},
        {9.3e18, "9.3e+18"},
        {-9223372036854775808.0, "-9223372036854775808"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {std::nan(""), "nan"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExplainContext::integerText(c.value), c.text) << c.value;
    }
}

} // namespace
} // namespace tarvik

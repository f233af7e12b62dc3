/*
 * Builds small projects in memory, runs the checker over them and compares its findings with the
 * exact Czech text shown to the user. The main test is a table pairing mistakes with near misses:
 * a case fills a fresh fixture, the whole project is checked, and the findings for block 1 are
 * compared as plain text. The other tests cover macro pages, repeated names, the order of compiler
 * findings and memory limits. The compiler-order and memory tests skip the full check and pass a
 * hand-filled CompiledProgram to one checker step with its own IssueList. Severity, titles,
 * details and advice are all part of what is tested, so rewording a message means editing this
 * file too.
 */
#include "checking/ProjectChecker.h"

#include "CheckFixture.h"
#include "catalog/PlcProfiles.h"
#include "checking/IssueList.h"
#include "compiler/CompiledProgram.h"
#include "compiler/PlcCompiler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tarvik {
namespace {

using testing::CheckFixture;
using Severity = ProjectIssue::Severity;

/// A finding as the user reads it.
struct Text {
    Severity severity;
    std::string title;
    std::string detail;
    std::string advice;

    // Compares all four fields, which std::find relies on in the table test: a finding with the
    // right title but a changed detail, advice or severity does not count as present.
    bool operator==(const Text&) const = default;
};

// Lets a failed expectation stream the finding it was looking for. Severity is printed as its
// numeric value.
std::ostream& operator<<(std::ostream& out, const Text& text) {
    return out << static_cast<int>(text.severity) << " " << text.title << " | " << text.detail
               << " | " << text.advice;
}

// Keeps the findings of one block in the order the checker returned them. Findings tied to no
// block have an empty moduleID, which never equals a number, so they are dropped here.
std::vector<Text> textsFor(const std::vector<ProjectIssue>& issues, std::int64_t moduleID) {
    std::vector<Text> texts;
    for (const ProjectIssue& issue : issues) {
        if (issue.moduleID == moduleID) {
            texts.push_back({issue.severity, issue.title, issue.detail, issue.advice});
        }
    }
    return texts;
}

// Looks at the title alone, so an absence check holds whatever the detail or advice would be. If a
// title changes in the checker, change it in the absent lists as well, otherwise those cases keep
// passing without testing anything.
bool hasTitle(const std::vector<Text>& texts, const std::string& title) {
    return std::any_of(texts.begin(), texts.end(),
                       [&](const Text& text) { return text.title == title; });
}

constexpr const char* enableAdvice =
    "Nastav En na 1 (změnit hodnotu) nebo na něj připoj podmínku, kdy má blok pracovat.";

TEST(ProjectCheckerTest, EachBlockCheckFiresAndItsNearMissDoesNot) {
    struct Case {
        const char* what;
        std::function<void(CheckFixture&)> build;
        /// Findings of block 1 that must be there, word for word.
        std::vector<Text> present;
        /// Titles block 1 must not get.
        std::vector<std::string> absent;
    };
    // In every case block 1 is the one under test and the higher ids only feed it. Pin indexes
    // count from the block's first input, which is En on And, so X0 is pin 1, X1 is pin 2 and X2
    // is pin 3.
    const Case cases[] = {
        {"enable fixed to minus zero",
         [](CheckFixture& f) {
             f.add("And", 1, "A");
             // The value has to be judged as a number: "-0" differs from "0" as text but still
             // disables the block.
             f.value(1, 0, "-0");
         },
         {{Severity::error, "Blok „A“ se nikdy neprovede", "Vstup En má pevně hodnotu 0.",
           enableAdvice}},
         {}},
        {"an If may have En fixed to 0",
         [](CheckFixture& f) {
             f.add("If", 1, "A");
             // The same fixed zero on En that is an error on And is accepted on an If.
             f.value(1, 0, "0");
         },
         {},
         {"Blok „A“ se nikdy neprovede"}},
        {"division by a fixed zero",
         [](CheckFixture& f) {
             f.add("Div", 1, "D");
             // Pin 2 is the divisor B. A decimal comma is used on purpose, since "0,0" must be
             // read as zero too.
             f.value(1, 2, "0,0");
         },
         {{Severity::error, "Dělení nulou v bloku „D“", "Dělitel B je pevně 0.",
           "Nastav B na nenulovou hodnotu nebo připoj správný signál."}},
         {}},
        {"a wired divisor",
         [](CheckFixture& f) {
             f.add("Div", 1, "D");
             f.value(1, 2, "0");
             f.add("IntVar", 2);
             // The wire ends on the pin that holds the fixed 0. A connected pin takes its value
             // from the wire, so the stored 0 no longer counts.
             f.wire(2, 0, 1, 2);
         },
         {},
         {"Dělení nulou v bloku „D“"}},
        {"an And with a fixed zero beside an inverted one",
         [](CheckFixture& f) {
             f.add("And", 1, "A");
             // Replaces the inputs with four pins of value 1: En, X0, X1 and X2. X0 then becomes
             // an inverted 0, which acts as 1, and X2 a plain 0. The finding must therefore name
             // X2 and not the first zero it meets.
             f.inputs(1, 4, "1");
             f.value(1, 1, "0");
             f.pin(1, 1)->setAttribute("True", "INVERTED");
             f.value(1, 3, "0");
         },
         {{Severity::error, "Výstup „A“ bude vždy 0",
           "Vstup X2 není připojený a má hodnotu 0 – And pak nikdy nesepne.",
           "Připoj na X2 signál, nebo zmenši počet vstupů bloku (Upravit vstupy)."}},
         {}},
        {"an And whose only zero input is inverted",
         [](CheckFixture& f) {
             f.add("And", 1, "A");
             f.value(1, 1, "1");
             f.value(1, 2, "0");
             // Inversion turns the fixed 0 on X1 into 1, and X0 is already 1, so nothing holds the
             // output at 0.
             f.pin(1, 2)->setAttribute("True", "INVERTED");
         },
         {},
         {"Výstup „A“ bude vždy 0"}},
        {"an Or with a fixed 2",
         [](CheckFixture& f) {
             f.add("Or", 1, "O");
             f.value(1, 1, "0");
             // Any nonzero constant counts as true for Or. The stored value is 2, yet the expected
             // detail speaks of the value 1.
             f.value(1, 2, "2");
         },
         {{Severity::warning, "Výstup „O“ bude vždy 1", "Vstup X1 má pevnou hodnotu 1.",
           "Zkontroluj, jestli tam nemá být připojený signál."}},
         {}},
        {"nothing connected",
         [](CheckFixture& f) { f.add("IAdd", 1, "S"); },
         {{Severity::warning, "Blok „S“ nemá připojené žádné vstupy",
           "Pracuje jen s pevnými hodnotami, takže jeho výsledek se nikdy nezmění.",
           "Připoj vstupy, nebo blok smaž, pokud není potřeba."}},
         {}},
        {"one input connected",
         [](CheckFixture& f) {
             f.add("IAdd", 1, "S");
             f.add("IntVar", 2);
             // One wire is enough to silence the finding, even though the other inputs stay
             // constant.
             f.wire(2, 0, 1, 2);
         },
         {},
         {"Blok „S“ nemá připojené žádné vstupy"}},
        {"a flip-flop with a fixed S",
         [](CheckFixture& f) {
             f.add("RS", 1, "K");
             // A constant 1 on S is not a connection, so S is still reported, and R gets its own
             // finding beside it.
             f.value(1, 1, "1");
         },
         {{Severity::warning, "Klopný obvod „K“ nemá připojený vstup S",
           "Bez S se výstup nikdy nenastaví na 1.", "Připoj na S signál (tlačítko, vstup PLC…)."},
          {Severity::warning, "Klopný obvod „K“ nemá připojený vstup R",
           "Bez R se výstup po nastavení už nikdy nevynuluje.",
           "Připoj na R signál (tlačítko, vstup PLC…)."}},
         {}},
        {"a flip-flop with a wired S",
         [](CheckFixture& f) {
             f.add("RS", 1, "K");
             f.add("BoolVar", 2);
             // Pin 1 is S. Only the S finding is ruled out here; R stays unwired and may still be
             // reported.
             f.wire(2, 0, 1, 1);
         },
         {},
         {"Klopný obvod „K“ nemá připojený vstup S"}},
        {"a counter never reset",
         [](CheckFixture& f) { f.add("Counter", 1, "C"); },
         {{Severity::info, "Čítač „C“ se nikdy nevynuluje",
           "Vstup Rst není připojený – počítá do nekonečna (po 32767 přeteče do záporných čísel).",
           "Pokud má počítat jen do určité hodnoty, připoj Rst např. na komparátor."}},
         {}},
        {"only Counter is told about its reset",
         [](CheckFixture& f) { f.add("AdvCounter", 1, "C"); },
         {},
         {"Čítač „C“ se nikdy nevynuluje"}},
        {"a wired TOn beside a zero TOff",
         [](CheckFixture& f) {
             f.add("PulseGen", 1, "P");
             f.value(1, 2, "0");
             // Pins 2 and 3 are TOn and TOff, both stored as 0. The wire below goes to TOn only,
             // so just TOff is reported: each time is judged by its own pin.
             f.value(1, 3, "0");
             f.add("IntVar", 2);
             f.wire(2, 0, 1, 2);
         },
         {{Severity::warning, "Čas TOff v bloku „P“ je 0",
           "Blok pak nemá žádné zpoždění ani délku pulzu.",
           "Nastav TOff na počet cyklů vlákna (např. 10)."}},
         {"Čas TOn v bloku „P“ je 0"}},
        {"a zero delay",
         [](CheckFixture& f) {
             f.add("Timer", 1, "T");
             // The delay Dly is pin 3 on this block, and the message takes the pin's name.
             f.value(1, 3, "0");
         },
         {{Severity::warning, "Čas Dly v bloku „T“ je 0",
           "Blok pak nemá žádné zpoždění ani délku pulzu.",
           "Nastav Dly na počet cyklů vlákna (např. 10)."}},
         {}},
        {"a comparator of two constants",
         [](CheckFixture& f) { f.add("Comparator", 1, "K"); },
         {{Severity::warning, "Komparátor „K“ porovnává dvě pevná čísla",
           "Výsledek je pořád stejný.", "Připoj alespoň jeden vstup na měnící se hodnotu."}},
         {}},
        {"a comparator with B wired",
         [](CheckFixture& f) {
             f.add("Comparator", 1, "K");
             f.add("IntVar", 2);
             // Wiring B alone lets the result change, so a comparator is reported only while both
             // sides are constants.
             f.wire(2, 0, 1, 2);
         },
         {},
         {"Komparátor „K“ porovnává dvě pevná čísla"}},
        {"a result never used",
         [](CheckFixture& f) { f.add("And", 1, "A"); },
         {{Severity::info, "Výsledek bloku „A“ se nikde nepoužívá",
           "Žádný jeho výstup není připojený ani zobrazený.",
           "Připoj výstup tam, kde ho potřebuješ, nebo blok smaž."}},
         {}},
        {"a result shown by a drawing object's INPUT",
         [](CheckFixture& f) {
             f.add("And", 1, "A");
             // In a drawing object IN_MODULE_ID and IN_PIN_ID name the block and output being
             // shown, here output 0 of block 1. In a CONNECTION the same attributes name the
             // receiving end.
             f.project.graphicsSection()->append(XmlNode::make(
                 "GRAPHICS", {},
                 {XmlNode::make("INPUT", {{"IN_MODULE_ID", "1"}, {"IN_PIN_ID", "0"}})}));
         },
         {},
         {"Výsledek bloku „A“ se nikde nepoužívá"}},
        {"a result shown by a drawing object's VALUE",
         [](CheckFixture& f) {
             f.add("And", 1, "A");
             // The same reference under a VALUE element has to count as a use just like INPUT
             // does.
             f.project.graphicsSection()->append(XmlNode::make(
                 "GRAPHICS", {},
                 {XmlNode::make("VALUE", {{"IN_MODULE_ID", "1"}, {"IN_PIN_ID", "0"}})}));
         },
         {},
         {"Výsledek bloku „A“ se nikde nepoužívá"}},
        {"a variable never used, although drawn",
         [](CheckFixture& f) {
             f.add("BoolVar", 1, "V");
             // For a variable, being drawn is not a use: only a wire to a block is. It gets the
             // variable's own message and must not get the general one about an unused result as
             // well.
             f.project.graphicsSection()->append(XmlNode::make(
                 "GRAPHICS", {},
                 {XmlNode::make("INPUT", {{"IN_MODULE_ID", "1"}, {"IN_PIN_ID", "0"}})}));
         },
         {{Severity::info, "Proměnná „V“ se nikde nepoužívá",
           "Její výstup není připojený k žádnému bloku.", "Připoj ji, nebo ji smaž."}},
         {"Výsledek bloku „V“ se nikde nepoužívá"}},
        {"a counter of another thread",
         [](CheckFixture& f) {
             // Thread 2 is shown as "Tick" and thread 1, which the fixture gives the counter, as
             // "Idle". The detail must name both threads and the input that crosses between them.
             f.add("Or", 1, "O")->setAttribute("2", "THREAD_ID");
             f.add("Counter", 2, "C");
             f.wire(2, 0, 1, 1);
         },
         {{Severity::info, "„O“ čte výsledek z jiného vlákna",
           "X0 bere hodnotu z „C“, který běží ve vlákně „Idle“, kdežto tento blok ve vlákně "
           "„Tick“.",
           "To je v pořádku, jen počítej s tím, že se hodnota mění v jiném rytmu."}},
         {}},
        {"a variable of another thread",
         [](CheckFixture& f) {
             // Same threads as in the counter case, but the source is a variable, and reading one
             // across threads is not reported.
             f.add("Or", 1, "O")->setAttribute("2", "THREAD_ID");
             f.add("BoolVar", 2, "V");
             f.wire(2, 0, 1, 1);
         },
         {},
         {"„O“ čte výsledek z jiného vlákna"}},
        {"a read from a block placed later",
         [](CheckFixture& f) {
             // Block 1 runs at 5 and reads block 2, which runs at 7, so it sees the value from the
             // previous cycle. Both orders are quoted in the detail.
             f.add("Or", 1, "A")->setAttribute("5", "ORDER");
             f.add("Or", 2, "B")->setAttribute("7", "ORDER");
             f.wire(2, 0, 1, 1);
         },
         {{Severity::warning, "„A“ se provádí dřív než „B“, ze kterého čte",
           "Pořadí 5 < 7: blok dostane hodnotu až v dalším cyklu (zpoždění o jeden cyklus).",
           "Projekt ▸ Pořadí bloků ▸ Přeřadit bloky (podle toku dat) to srovná."}},
         {}},
        {"a read from a block of the same order",
         [](CheckFixture& f) {
             // Equal orders are not reported; the reader's order must be strictly lower than the
             // source's.
             f.add("Or", 1, "A")->setAttribute("5", "ORDER");
             f.add("Or", 2, "B")->setAttribute("5", "ORDER");
             f.wire(2, 0, 1, 1);
         },
         {},
         {"„A“ se provádí dřív než „B“, ze kterého čte"}},
        {"a later pulse generator still delays",
         [](CheckFixture& f) {
             f.add("Or", 1, "A");
             f.add("PulseGen", 2, "P");
             // Reads output 1 of the generator. The orders are the fixture's defaults, id × 10,
             // hence 10 < 20 in the expected detail.
             f.wire(2, 1, 1, 1);
         },
         {{Severity::warning, "„A“ se provádí dřív než „P“, ze kterého čte",
           "Pořadí 10 < 20: blok dostane hodnotu až v dalším cyklu (zpoždění o jeden cyklus).",
           "Projekt ▸ Pořadí bloků ▸ Přeřadit bloky (podle toku dat) to srovná."}},
         {}},
        {"a later input block is no delay",
         [](CheckFixture& f) {
             f.add("Or", 1, "A");
             f.add("8xDI", 2, "DI");
             // The orders are again 10 and 20, but a source that is an input block is exempt from
             // the finding.
             f.wire(2, 0, 1, 1);
         },
         {},
         {"„A“ se provádí dřív než „DI“, ze kterého čte"}},
        {"a feedback loop through another block",
         [](CheckFixture& f) {
             f.add("Or", 1, "A");
             f.add("Or", 2, "B");
             f.add("Or", 3, "C");
             // The three wires make a ring: B feeds A, A feeds C and C feeds B. No ordering puts
             // every source before its reader, so the advice to reorder would not help and A must
             // not be reported against B.
             f.wire(2, 0, 1, 1);
             f.wire(1, 0, 3, 1);
             f.wire(3, 0, 2, 1);
         },
         {},
         {"„A“ se provádí dřív než „B“, ze kterého čte"}},
        {"a block on a macro page is not checked",
         [](CheckFixture& f) {
             // A page name starting with an asterisk is a macro page here. En is fixed to 0 and
             // the output is unused, so both findings would appear on an ordinary page.
             f.add("And", 1, "A", "*M");
             f.value(1, 0, "0");
         },
         {},
         {"Blok „A“ se nikdy neprovede", "Výsledek bloku „A“ se nikde nepoužívá"}},
    };
    for (const Case& c : cases) {
        // A new fixture for each case, so that blocks and wires do not carry over to the next one.
        CheckFixture f;
        c.build(f);
        const std::vector<Text> texts = textsFor(ProjectChecker::check(f.project), 1);
        // Only the listed findings are required. A block may have others, for example an unused
        // result, without failing the case.
        for (const Text& expected : c.present) {
            EXPECT_NE(std::find(texts.begin(), texts.end(), expected), texts.end())
                << c.what << ": missing " << expected;
        }
        for (const std::string& title : c.absent) {
            EXPECT_FALSE(hasTitle(texts, title)) << c.what << ": " << title;
        }
    }
}

TEST(ProjectCheckerTest, MacroPageBlocksStillDriveTheBlocksOutside) {
    CheckFixture f;
    f.add("BoolVar", 1, "V", "*M");
    f.add("Or", 2, "O");
    f.wire(1, 0, 2, 1);
    const std::vector<ProjectIssue> issues = ProjectChecker::check(f.project);
    // A macro block gets no findings of its own, but the wire from it still counts as a connected
    // input of the Or block outside.
    EXPECT_TRUE(textsFor(issues, 1).empty());
    EXPECT_FALSE(hasTitle(textsFor(issues, 2), "Blok „O“ nemá připojené žádné vstupy"));
}

TEST(ProjectCheckerTest, RepeatedNamesAndProductBlocksAreReportedOnce) {
    CheckFixture f;
    f.add("BoolVar", 1, "X", "P1");
    f.add("BoolVar", 2, "X", "P2");
    f.add("BoolVar", 3, "X", "P3");
    f.add("DS18B20", 4, "T1");
    f.add("DS18B20", 5, "T2");
    const std::vector<ProjectIssue> issues = ProjectChecker::check(f.project);
    const std::string advice = "Přejmenuj jeden z nich – proměnné v PLC a export by se pletly.";
    EXPECT_FALSE(hasTitle(textsFor(issues, 1), "Dva bloky se jmenují „X“"));
    // The first block of a name is left alone. Each later one points to the block just before it
    // with that name: block 2 on P2 names P1, and block 3 on P3 names P2 rather than P1.
    for (const auto& [id, page] : {std::pair{2, "P1"}, std::pair{3, "P2"}}) {
        const std::vector<Text> texts = textsFor(issues, id);
        const Text expected{Severity::warning, "Dva bloky se jmenují „X“",
                            std::string("Stejné jméno má i blok na listu „") + page + "“.", advice};
        EXPECT_NE(std::find(texts.begin(), texts.end(), expected), texts.end()) << id;
    }
    // Both DS18B20 blocks share one finding that carries their count in the title. It is attached
    // to the first of them, block 4, and to that block's page.
    const auto product = std::find_if(issues.begin(), issues.end(), [](const ProjectIssue& i) {
        return i.title == "Projekt používá bloky Tarviku (2×)";
    });
    ASSERT_NE(product, issues.end());
    EXPECT_EQ(product->severity, Severity::info);
    EXPECT_EQ(product->moduleID, 4);
    EXPECT_EQ(product->page, "List 1");
    EXPECT_EQ(product->detail, "Bloky jako DS18B20 zná jen Tarvik a firmware TarvikPLC; jiné "
                               "editory .qvn takový projekt neotevřou.");
    EXPECT_EQ(product->advice,
              "Ukládej ho jako Projekt Tarvik (.jzt) a nahrávej do desky s firmwarem TarvikPLC.");
}

TEST(ProjectCheckerTest, CompilerFindingsComeFirstInTheCompilersOrder) {
    CompiledProgram program;
    // The texts run against alphabetical order, so sorting them by detail would give e1 before e2
    // and fail the test.
    program.errors = {"e2", "e1"};
    program.warnings = {"w1", "w0"};
    IssueList issues;
    // This block finding is added before the compiler's, so its last place after sorting comes
    // from the sort and not from the order of adding.
    issues.add(Severity::error, "A", "", "",
               QvnModule{XmlNode::make("MODULE", {{"ID", "3"}, {"PAGE", "P"}})});
    ProjectChecker::addCompilerIssues(program, issues);
    std::vector<ProjectIssue> sorted = issues.take();
    ProjectIssue::sort(sorted);
    std::vector<std::string> details;
    for (const ProjectIssue& issue : sorted) {
        details.push_back(issue.detail);
    }
    EXPECT_EQ(details, (std::vector<std::string>{"e2", "e1", "w1", "w0", ""}));
    EXPECT_EQ(sorted[0].title, "Blok nejde v tomto PLC použít");
    EXPECT_EQ(sorted[0].advice, "Zvol profil PLC, který blok podporuje (např. ESP32-DevKit nebo "
                                "Tarvik micro:bit), nebo blok nahraď.");
    EXPECT_EQ(sorted[2].title, "Chyba při kompilaci");
    EXPECT_EQ(sorted[2].advice, "Oprav uvedený blok, jinak program do PLC nepůjde nahrát správně.");
    // Compiler findings belong to the project as a whole and carry neither a block nor a page.
    EXPECT_EQ(sorted[0].moduleID, std::nullopt);
    EXPECT_EQ(sorted[0].page, std::nullopt);
    // Both errors share a title and have no block, so something else has to tell their ids apart.
    EXPECT_NE(sorted[0].id, sorted[1].id);
}

TEST(ProjectCheckerTest, TheCheckReportsWhatTheCompilerFinds) {
    CheckFixture f;
    f.add("MicrobitSound", 1, "Zvuk");
    const CompiledProgram program = PlcCompiler(f.project, BlockCatalog::shared()).compile();
    // Without at least one compiler error the loop below would run zero times and prove nothing.
    ASSERT_FALSE(program.errors.empty()) << "a micro:bit block on the school board";
    const std::vector<ProjectIssue> issues = ProjectChecker::check(f.project);
    // Must stop the test on failure, because the loop indexes issues up to the number of errors.
    ASSERT_GE(issues.size(), program.errors.size());
    for (std::size_t i = 0; i < program.errors.size(); ++i) {
        EXPECT_EQ(issues[i].title, "Blok nejde v tomto PLC použít");
        EXPECT_EQ(issues[i].detail, program.errors[i]);
    }

    // With no blocks there is nothing to point at. Findings about the project are allowed, but
    // none may name a block.
    CheckFixture empty;
    for (const ProjectIssue& issue : ProjectChecker::check(empty.project)) {
        EXPECT_EQ(issue.moduleID, std::nullopt) << issue.title;
    }
}

TEST(ProjectCheckerTest, MemoryBeyondTheProfilesLimitIsAnError) {
    // The limits cover the forms a profile may take: a signed number (+8 is 8), a zero, which sets
    // no limit, a value that is not a number, which sets none either, and a section reached
    // through its alias.
    const PlcProfiles profiles = PlcProfiles::fromBytes(
        "[Braxo-P]\nProgramDataSize=100\nIntRamDataSize=64\nLongRamDataSize=0\n"
        "FloatRamDataSize=+8\n"
        "[Tarvik Uno]\nAlias=Arduino UNO\nProgramDataSize=100\n"
        "[Siemens LOGO! 8]\nProgramDataSize=100\n[Bez limitu]\nProgramDataSize=x\n",
        "test.ini");
    struct Case {
        const char* profile;
        std::size_t imageBytes;
        int intWords;
        int longs;
        int floats;
        std::vector<std::string> titles;
    };
    // The first profile counts its program in two-byte words, rounded down: 200 and 201 bytes make
    // 100 words and fit, while 202 make 101 and do not. The next two count bytes, so 101 bytes
    // already exceed 100. A limit may be reached exactly: 64 integers and 8 floats pass, 65 and 9
    // fail. The 1000 longs pass because their limit is 0.
    const Case cases[] = {
        {"Braxo-P", 200, 64, 1000, 8, {}},
        {"Braxo-P",
         202,
         65,
         1000,
         9,
         {"Program se nevejde do PLC (program)", "Program se nevejde do PLC (RAM Int)",
          "Program se nevejde do PLC (RAM Float)"}},
        {"Braxo-P", 201, 0, 0, 0, {}},
        {"Arduino UNO", 101, 0, 0, 0, {"Program se nevejde do PLC (program)"}},
        {"Siemens LOGO! 8", 101, 0, 0, 0, {"Program se nevejde do PLC (program)"}},
        {"Bez limitu", 100000, 0, 0, 0, {}},
    };
    for (const Case& c : cases) {
        CompiledProgram program;
        // Only the size of the image is set; its contents stay zero-filled.
        program.image.resize(c.imageBytes);
        program.intWords = c.intWords;
        program.longCount = c.longs;
        program.floatCount = c.floats;
        IssueList issues;
        ProjectChecker::addMemoryIssues(program, c.profile, profiles, issues);
        const std::vector<ProjectIssue> found = issues.take();
        std::vector<std::string> titles;
        for (const ProjectIssue& issue : found) {
            titles.push_back(issue.title);
            EXPECT_EQ(issue.severity, Severity::error);
            EXPECT_EQ(issue.advice, "Zmenši projekt nebo zvol profil PLC s větší pamětí.");
        }
        // Compares the whole list, so an extra finding fails the test, and so does any order other
        // than program, integers, floats.
        EXPECT_EQ(titles, c.titles) << c.profile << " " << c.imageBytes;
        // The message repeats the name that was asked for, here the alias, and not the section
        // that supplied the limit.
        if (!found.empty() && std::string(c.profile) == "Arduino UNO") {
            EXPECT_EQ(found[0].detail, "Potřebuje 101, profil Arduino UNO má jen 100.");
        }
        // Only the second row gives three findings. Its 202 bytes are quoted as 101, in the same
        // unit as the limit.
        if (found.size() == 3) {
            EXPECT_EQ(found[0].detail, "Potřebuje 101, profil Braxo-P má jen 100.");
            EXPECT_EQ(found[1].detail, "Potřebuje 65, profil Braxo-P má jen 64.");
        }
    }
}

} // namespace
} // namespace tarvik

/*
 * Pins down the text that goes into the assistant's prompt. The catalog text is compared in full
 * against a small catalog built by the helpers here, so changes to the real catalog cannot break
 * it. The complete prompt, which takes no catalog argument, is checked only by its sections: which
 * appear, which are left out and what stands at the very start and end.
 */
#include "ai/AIKnowledge.h"

#include "catalog/BlockCatalog.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

// The trailing defaults describe a plain pin without default value, help or variable count, so
// rows name only what they test.
PinDef pin(std::string abbr, PinKind kind, PinDataType type, std::string defaultValue = "",
           std::string help = "", bool variable = false) {
    PinDef def;
    def.abbr = std::move(abbr);
    def.kind = kind;
    def.type = type;
    def.defaultValue = std::move(defaultValue);
    def.help = std::move(help);
    def.variable = variable;
    return def;
}

BlockDef block(std::string type, std::string category, std::string title, std::vector<PinDef> pins,
               std::string description = "") {
    BlockDef def;
    // Has to come before the type is moved away in the next statement.
    def.guid = "{" + type + "}";
    def.type = std::move(type);
    def.category = std::move(category);
    def.title = std::move(title);
    def.description = std::move(description);
    def.pins = std::move(pins);
    return def;
}

// The static catalog is built on the first call and lives until the program ends, so the returned
// reference stays valid. "Gates" holds the pins that test grouping, "Zeta" lacks category and
// title, and the last three blocks are there to be left out of the text.
const BlockCatalog& fixtureCatalog() {
    using K = PinKind;
    using T = PinDataType;
    static const BlockCatalog catalog({
        block("PulseGen", "Časovače", "Generátor",
              {pin("En", K::input, T::boolean, "1", "Povolení"),
               pin("TOn", K::input, T::integer, " 5 ", std::string(70, 'h')),
               pin("Out", K::output, T::boolean)}),
        block("Zeta", "", "", {}, "Jen popis"),
        block("Gates", "Bool", "Hradla",
              {pin("X0", K::input, T::boolean), pin("X1", K::input, T::boolean),
               pin("Y2", K::input, T::boolean, "abc"), pin("Z0", K::input, T::boolean),
               pin("Z1", K::input, T::integer), pin("V", K::input, T::integer, "", "", true),
               pin("Pin", K::parameter, T::integer, "3"), pin("Q", K::output, T::boolean)}),
        block("And", "Bool", "A", {pin("Q", K::output, T::boolean)}),
        block("IIC_8xDO", "I/O", "I2C", {}),
        block("Q7NRead", "I/O", "Q7", {}),
        block("Macro", "", "Makro", {}),
    });
    return catalog;
}

// The catalog text of a small fixture catalog, byte for byte: groups by category code points
// ("Bool" < "Ostatní" < "Časovače"), runs of numbered pins, defaults, cut help and hints.
TEST(PromptKnowledgeTest, CatalogTextGolden) {
    // X0 and X1 join into one run, but Z0 and Z1 stay apart because their types differ, and the
    // variable pin V becomes "V0…Vn". The default " 5 " is trimmed to 5, while "abc" on a boolean
    // pin gives 0. Help of 70 characters is cut to 60 with no ellipsis. "And" precedes "Gates"
    // although it was added later, and "Zeta" uses its description as title.
    EXPECT_EQ(AIKnowledge::blockCatalogText("Braxo-P", fixtureCatalog()),
              "## Bool\n"
              "And – A; out: Q:B\n"
              "Gates – Hradla; in: X0…X1:B=0, Y2:B=0, Z0:B=0, Z1:I=0, V0…Vn:I=0; par: Pin:I=3; "
              "out: Q:B\n"
              "## Ostatní\n"
              "Zeta – Jen popis\n"
              "## Časovače\n"
              "PulseGen – Generátor; in: En:B=1, TOn:I=5 (" +
                  std::string(60, 'h') +
                  "); out: Out:B ⟶ TOn/TOff jsou v cyklech vlákna bloku: Tick (71 ms) 7 + 7 ≈ "
                  "1 s; Idle běží na Braxu co nejrychleji – jen na multiplex displeje.");
    // With no blocks there is not even a heading.
    EXPECT_EQ(AIKnowledge::blockCatalogText("Braxo-P", BlockCatalog({})), "");
}

TEST(PromptKnowledgeTest, ThreadsOfAProfile) {
    EXPECT_EQ(AIKnowledge::threadSummary("Braxo-P"),
              "Idle (50 ms), Tick (71 ms), Timer 1s (1000 ms)");
    // Thread 9 is not in the summary above but still gets a name and a period.
    EXPECT_EQ(AIKnowledge::threadDescription(9, "Braxo-P"), "Thread 9 (100 ms)");
}

TEST(PromptKnowledgeTest, SystemPromptSections) {
    ProjectPlan page;
    page.blocks.push_back({"g", "PulseGen", {}, {}, {}, {}, {}});
    // Passes both a page and a project plan to show which one wins: the prompt ends with the
    // page's JSON. The profile is empty, yet the threads are still listed.
    const std::string prompt = AIKnowledge::systemPrompt("", "blikač", page, ProjectPlanSet{}, 3);
    EXPECT_TRUE(prompt.starts_with(
        "Jsi asistent v aplikaci Tarvik pro programování PLC funkčními bloky. Píšeš česky, "
        "stručně, pro středoškoláka u maturity z PLC.\nProgram je sada bloků"));
    EXPECT_NE(
        prompt.find("\n\nProfil PLC: . Vlákna: Idle (50 ms), Tick (71 ms), Timer 1s (1000 ms)."
                    "\n\nDeska: Braxo-P se školním shieldem (profil ). Piny"),
        std::string::npos);
    EXPECT_NE(prompt.find("\n\n# Katalog bloků (zkratka:typ=výchozí (popis))\n## "),
              std::string::npos);
    // The section on physical pin labels is missing for the empty profile and present for the
    // named one below.
    EXPECT_EQ(prompt.find("# Fyzické označení pinů"), std::string::npos);
    EXPECT_NE(prompt.find(
                  "\n\n# Vzorové projekty (maturitní úlohy uživatele, profil Braxo).\n## Blikač\n"),
              std::string::npos);
    // The plan's JSON has to be the very last thing, without a newline after it.
    EXPECT_TRUE(prompt.ends_with("\n\n# Aktuální projekt uživatele\n" + page.jsonText()));
    EXPECT_FALSE(prompt.ends_with("\n"));

    // With no plans, no question and a sample count of 0, the optional sections must vanish
    // together with their headings.
    const std::string plain =
        AIKnowledge::systemPrompt("Tarvik Uno", "", std::nullopt, std::nullopt, 0);
    EXPECT_NE(plain.find("\n\n# Fyzické označení pinů a kanály projektu\n"), std::string::npos);
    EXPECT_EQ(plain.find("# Vzorové projekty"), std::string::npos);
    EXPECT_EQ(plain.find("# Aktuální projekt"), std::string::npos);
    // The leading newline ties each pattern to the start of a catalog line, so a mention of the
    // same word within other text does not count.
    for (const char* hidden : {"\nMacro –", "\nIIC_", "\nQ7N", "\nLogger –"}) {
        EXPECT_EQ(plain.find(hidden), std::string::npos) << hidden;
    }
}

} // namespace
} // namespace tarvik

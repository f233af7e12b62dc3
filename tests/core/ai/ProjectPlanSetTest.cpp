/*
 * Checks the JSON form of a plan for a whole project: what may be left out, how errors name the
 * faulty place, and that written text decodes to an equal plan. Two smaller tests cover the
 * mapping between pin type names and one-character codes, and the block total over pages and
 * macros.
 */
#include "ai/ProjectPlanSet.h"

#include "ai/PlanFormatError.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using Pin = ProjectPlanSet::Pin;

// Unlike a plan for one page, which must have both its lists, a project plan decodes even from an
// empty object. The longer example is wrapped in prose, which the decoder has to cut away.
TEST(ProjectPlanSetTest, ListsMayBeLeftOut) {
    EXPECT_EQ(ProjectPlanSet::decode("{\"pages\": []}"), ProjectPlanSet{});
    EXPECT_EQ(ProjectPlanSet::decode("{}"), ProjectPlanSet{});

    const ProjectPlanSet plan = ProjectPlanSet::decode(
        R"(Plán: {"pages": [{"name": "Hlavní"}], "macros": [{"name": "M", "outputs": null,
            "params": [{"name": "T", "type": "int"}]}], "remove": ["Starý"]} konec)");
    ASSERT_EQ(plan.pages.size(), 1U);
    EXPECT_EQ(plan.pages[0], (ProjectPlanSet::Page{"Hlavní", {}, {}}));
    ASSERT_TRUE(plan.macros);
    const ProjectPlanSet::Macro& macro = plan.macros->at(0);
    // A missing key and an explicit null both leave the optional list without a value.
    EXPECT_FALSE(macro.inputs);
    EXPECT_FALSE(macro.outputs);
    EXPECT_EQ(macro.params, (std::vector<Pin>{{"T", "int"}}));
    EXPECT_EQ(plan.remove, std::vector<std::string>{"Starý"});

    const std::string written = plan.jsonText();
    // Keys come out sorted. Absent pin lists are omitted, while empty "blocks" and "wires" are
    // written as [], so the text shows which lists are optional.
    EXPECT_EQ(written, R"({"macros":[{"blocks":[],"name":"M","params":[{"name":"T","type":"int"}],)"
                       R"("wires":[]}],"pages":[{"blocks":[],"name":"Hlavní","wires":[]}],)"
                       R"("remove":["Starý"]})");
    EXPECT_EQ(ProjectPlanSet::decode(written), plan);
}

// Messages give the full path to the fault with indexes from zero, as in
// "macros[0].inputs[0].name". Only a part of the message is compared, so text around it may
// change.
TEST(ProjectPlanSetTest, UndecodablePlans) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {R"({"pages": [{"blocks": []}]})", "chybí klíč \"pages[0].name\""},
        {R"({"macros": [{"inputs": []}]})", "chybí klíč \"macros[0].name\""},
        {R"({"macros": [{"name": "M", "inputs": [{"type": "int"}]}]})",
         "chybí klíč \"macros[0].inputs[0].name\""},
        {R"({"pages": [{"name": "A", "blocks": [{"id": "x"}]}]})",
         "chybí klíč \"pages[0].blocks[0].type\""},
        {R"({"pages": {}})", "\"pages\" má chybný typ"},
        {R"({"remove": "A"})", "\"remove\" má chybný typ"},
        {R"({"name": 3})", "\"name\" má chybný typ"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            (void)ProjectPlanSet::decode(c.text);
            // Reached only if decoding did not throw. The failure is not fatal, so the remaining
            // rows still run.
            ADD_FAILURE() << "decoded";
        } catch (const PlanFormatError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
    }
}

TEST(ProjectPlanSetTest, PinTypeNames) {
    // Letter case does not matter: "INT" and "Int16" both give "I", while "INT32" gives "L". An
    // absent type and an unknown one such as "word" both fall back to "1".
    const struct {
        std::optional<std::string> name;
        const char* code;
    } cases[] = {{"INT", "I"},  {"Int16", "I"},      {"integer", "I"}, {"i", "I"},
                 {"long", "L"}, {"INT32", "L"},      {"double", "F"},  {"real", "F"},
                 {"f", "F"},    {std::nullopt, "1"}, {"bool", "1"},    {"word", "1"}};
    for (const auto& c : cases) {
        EXPECT_EQ(ProjectPlanSet::dataTypeCode(c.name), c.code) << c.name.value_or("(none)");
    }
    // The way back does not restore the original word: "double" becomes "F" and then "float". The
    // code "B" reads as "bool", just like "1".
    EXPECT_EQ(ProjectPlanSet::typeName("I"), "int");
    EXPECT_EQ(ProjectPlanSet::typeName("L"), "long");
    EXPECT_EQ(ProjectPlanSet::typeName("F"), "float");
    EXPECT_EQ(ProjectPlanSet::typeName("1"), "bool");
    EXPECT_EQ(ProjectPlanSet::typeName("B"), "bool");
}

TEST(ProjectPlanSetTest, BlockCount) {
    // All blocks share one id, so the totals show that entries are counted, not distinct ids: 3 +
    // 4 = 7, and 9 with the macro's two.
    const auto blocks = [](int n) {
        return std::vector<ProjectPlan::Block>(static_cast<std::size_t>(n),
                                               ProjectPlan::Block{"a", "And", {}, {}, {}, {}, {}});
    };
    ProjectPlanSet plan;
    plan.pages = {{"A", blocks(3), {}}, {"B", blocks(4), {}}};
    EXPECT_EQ(plan.blockCount(), 7U);
    plan.macros = std::vector<ProjectPlanSet::Macro>{{"M", {}, {}, {}, blocks(2), {}}};
    EXPECT_EQ(plan.blockCount(), 9U);
}

} // namespace
} // namespace tarvik

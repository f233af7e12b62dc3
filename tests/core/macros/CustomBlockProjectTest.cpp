/*
 * Runs small textual programs through the custom block functions and checks the macro pages that
 * result. check validates a name, pins and code without a project; apply does the same and then
 * writes a page with blocks and a text graphic holding the code. source, spec, codeGraphic and
 * codeBlockNames read a block back from such a page. Rejected saves are tested by comparing the
 * serialized project before and after.
 */
#include "macros/CustomBlock.h"

#include "CustomBlockFixture.h"
#include "project/GraphicKind.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvik::CustomBlock {
namespace {

using testing::blocksOnPage;
using testing::describePage;
using testing::emptyProject;
using testing::findPage;
using testing::makeSpec;
using testing::shippedCatalog;

// Comparing the serialized text catches a change wherever the format writes one, without listing
// pages, blocks, wires and graphics separately.
std::string snapshot(const QvnProject& project) {
    return project.data(QvnProject::FileFormat::tarvikXML);
}

TEST(CustomBlockProject, NameAndPinMessages) {
    struct Case {
        const char* name;
        const char* inputs;
        const char* outputs;
        const char* code;
        // The complete list in the expected order; empty means the input is accepted.
        std::vector<std::string> errors;
    };
    // Starts with the closing quote, so a case puts the opening quote and the pin name in front:
    // „1a plus this text is the whole message.
    const std::string invalid = "“ není platné jméno pinu (písmena, číslice, _ a nezačíná číslicí)";
    const Case cases[] = {
        {"  Motor\t", "x:I", "y:I", "y = x;", {}},
        {"a.b", "1a:I", "", "y = (", {"Zadej název bloku (bez * a teček)."}},
        {"*x", "x:I", "y:I", "y = x;", {"Zadej název bloku (bez * a teček)."}},
        {" \u00a0", "x:I", "y:I", "y = x;", {"Zadej název bloku (bez * a teček)."}},
        {"Blok",
         "1a:I 1a:I",
         "y:I",
         "y = 1;",
         {"„1a" + invalid, "„1a" + invalid, "Pin „1a“ je definovaný dvakrát"}},
        {"Blok", "x:I", "static:I", "", {"„static“ je klíčové slovo, zvol jiné jméno"}},
        {"Blok", "x:I", "Static:I", "Static = x;", {}},
        {"Blok", "x:I", "y:I", "y = x;", {}},
        {"Blok", "čas:I c\u030Cítač:I _x2:1", "y:I", "y = čas + c\u030Cítač + _x2;", {}},
        {"Blok", "x-y:I", "y:I", "y = 1;", {"„x-y" + invalid}},
        {"Blok",
         "x:I",
         "",
         "y = (",
         {"Blok potřebuje aspoň jeden výstup", "Řádek 1: nečekané „konec kódu“"}},
        {"Blok", "x:I", "y:I", "y = x\n+ (", {"Řádek 2: nečekané „konec kódu“"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(check(c.name, makeSpec(c.inputs, c.outputs, c.code), shippedCatalog()).errors,
                  c.errors)
            << c.name << " / " << c.code;
    }
}

TEST(CustomBlockProject, CheckWithAnEmptyNameChecksAsBlok) {
    // The empty string passes here, whereas the name made of a space and a no-break space above is
    // refused.
    Result result = check("", makeSpec("x:I", "y:I", "y = x + 1;"), shippedCatalog());
    EXPECT_EQ(result.errors, std::vector<std::string>{});
    EXPECT_EQ(result.blocks, 1);
}

TEST(CustomBlockProject, ApplyStoresTheSourceWithThePage) {
    QvnProject project = emptyProject();
    // Mixed line endings and a non-ASCII comment make the comparisons below show that the code is
    // kept byte for byte.
    const std::string code = "// počítá\r\ny = x + 1;\n";
    Result result =
        apply("  Motor ", makeSpec("x:I", "y:I", code, "k:1"), project, shippedCatalog());
    ASSERT_EQ(result.errors, std::vector<std::string>{});
    EXPECT_EQ(result.blocks, 1);
    auto page = findPage(project, "*Motor");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->node->attribute("TARVIK_CODE"), code);
    EXPECT_EQ(source("Motor", project), code);
    auto note = codeGraphic("Motor", project);
    ASSERT_TRUE(note);
    EXPECT_EQ(note->node->attribute("TEXT"), "// Tarvik: vlastní blok (kód)\n" + code);
    ASSERT_EQ(note->nodes().size(), 1u);
    EXPECT_EQ(note->nodes()[0].x, 40);
    // The code never mentions k, so the page must keep that part of the spec by itself for it to
    // come back.
    EXPECT_EQ(spec("Motor", project, shippedCatalog()), makeSpec("x:I", "y:I", code, "k:1"));
    EXPECT_EQ(codeBlockNames(project), std::vector<std::string>{"Motor"});
    // The constant sits on pin X1 of the adder, so x + 1 takes one block; y comes from output 0 of
    // block 1.
    EXPECT_EQ(describePage(project, "Motor"), "1:IAdd(X0=in.0 X1=1) | y=1.0");
}

TEST(CustomBlockProject, FailedApplyLeavesTheProjectUntouched) {
    QvnProject project = emptyProject();
    ASSERT_TRUE(
        apply("Motor", makeSpec("x:I", "y:I", "y = x;"), project, shippedCatalog()).errors.empty());
    // Taken after the first save, so the failing second save must leave the existing page, its
    // code and its note as they were.
    const std::string before = snapshot(project);
    Result result =
        apply("Motor", makeSpec("x:I", "y:I", "y = x + 10000;"), project, shippedCatalog());
    EXPECT_EQ(result.errors, std::vector<std::string>{"Konstanta 10000 je mimo rozsah −8191…8191"});
    EXPECT_EQ(snapshot(project), before);
}

TEST(CustomBlockProject, SavingAgainKeepsTheWiresOfUnchangedPins) {
    QvnProject project = emptyProject();
    const BlockCatalog& catalog = shippedCatalog();
    ASSERT_TRUE(
        apply("Motor", makeSpec("a:I b:I", "y:I", "y = a + b;"), project, catalog).errors.empty());
    auto call = project.addMacroBlock("Motor", "List 1", PagePoint{300, 40}, catalog);
    ASSERT_TRUE(call);
    // The wire goes to input 1, which is b. The second save renames input 0 from a to c and leaves
    // b alone, so this wire has to survive.
    QvnModule source = project.addModule(*catalog.blockOfType("IAdd"), "List 1", {40, 40});
    project.addConnection({source.id(), PinRef::Side::output, 0},
                          {call->id(), PinRef::Side::input, 1});
    project.graphicsSection();
    // A hand-written note on the macro page without the code header, so saving must not take it
    // for the code note.
    project.newGraphic(GraphicKind::text, "*Motor", {PagePoint{500, 500}}, std::string("pozn."));

    ASSERT_TRUE(
        apply("Motor", makeSpec("c:I b:I", "y:I", "y = c - b;"), project, catalog).errors.empty());
    std::vector<std::string> pinNames;
    // The placed call is fetched again by ID: saving the macro must also update the pins of blocks
    // that already call it.
    for (const QvnPin& pin : project.module(call->id())->inputPins()) {
        pinNames.push_back(pin.pinName().value_or(""));
    }
    EXPECT_EQ(pinNames, (std::vector<std::string>{"c", "b"}));
    bool wired = false;
    for (const QvnConnection& wire : project.inputConnections()) {
        wired = wired || (wire.inModuleID() == call->id() && wire.inPinID() == 1 &&
                          wire.outModuleID() == source.id());
    }
    EXPECT_TRUE(wired);
    EXPECT_EQ(describePage(project, "Motor"), "1:ISub(X0=in.0 X1=in.1) | y=1.0");
    int notes = 0;
    for (const QvnGraphic& graphic : project.graphics()) {
        notes += graphic.node->attribute("PAGE") == "*Motor";
    }
    EXPECT_EQ(notes, 2) << "the other note stays, the code note is replaced";
}

TEST(CustomBlockProject, NeverOverwritesAHandMadeMacro) {
    QvnProject project = emptyProject();
    // This page has blocks but neither stored code nor a code note, so apply must refuse it. The
    // leading blank in " Ruční" is trimmed before the name is looked up.
    project.addPage(std::string("*Ruční"));
    project.addMacroIOBlock("*Ruční", {0, 0}, shippedCatalog());
    project.addModule(*shippedCatalog().blockOfType("IAdd"), "*Ruční", {200, 40});
    const std::string before = snapshot(project);
    Result result = apply(" Ruční", makeSpec("x:I", "y:I", "y = x;"), project, shippedCatalog());
    EXPECT_EQ(result.errors, std::vector<std::string>{
                                 "Blok nebo makro „Ruční“ už v projektu je – zvol jiný název."});
    EXPECT_EQ(snapshot(project), before);
}

TEST(CustomBlockProject, APageWithACodeNoteIsACustomBlock) {
    QvnProject project = emptyProject();
    for (const char* caption : {"*Zeta", "*Čas", "*Ruční", "List 2"}) {
        project.addPage(std::string(caption));
    }
    // The header line alone makes this page a custom block. Its text uses CR LF, but source is
    // expected to return plain LF, unlike code stored in TARVIK_CODE.
    project.newGraphic(GraphicKind::text, "*Zeta", {PagePoint{40, 40}},
                       std::string("// Tarvik: vlastní blok (kód)\r\ny = x;\r\nz = 1;"));
    project.newGraphic(GraphicKind::text, "*Ruční", {PagePoint{40, 40}}, std::string("text"));
    ASSERT_TRUE(
        apply("Alfa", makeSpec("x:I", "y:I", "y = x;"), project, shippedCatalog()).errors.empty());
    ASSERT_TRUE(apply("C\u030Cas", makeSpec("x:I", "y:I", "y = x;"), project, shippedCatalog())
                    .errors.empty());
    EXPECT_EQ(source("Zeta", project), "y = x;\nz = 1;");
    EXPECT_EQ(source("Ruční", project), std::nullopt);
    EXPECT_EQ(spec("Ruční", project, shippedCatalog()), std::nullopt);
    // Page order would put Zeta first, and byte order would put C plus a combining caron before
    // Zeta. The expected order fits comparing the composed letter Č, U+010C, which follows Z.
    EXPECT_EQ(codeBlockNames(project), (std::vector<std::string>{"Alfa", "Zeta", "C\u030Cas"}));

    // Saving over the note's block regenerates its page.
    Result result =
        apply("Zeta", makeSpec("x:I", "y:I", "y = x;\nz = 1;"), project, shippedCatalog());
    EXPECT_EQ(result.errors,
              std::vector<std::string>{
                  "Řádek 2: do „z“ nejde zapisovat – není to výstup ani deklarovaná proměnná"});
    EXPECT_TRUE(
        apply("Zeta", makeSpec("x:I", "y:I z:I", "y = x;\nz = 1;"), project, shippedCatalog())
            .errors.empty());
    // Nothing stands before the bar because no blocks are needed: y is wired straight to input 0
    // and z holds a constant.
    EXPECT_EQ(describePage(project, "Zeta"), " | y=in.0 z=1");
}

TEST(CustomBlockProject, PinsFromMacroPins) {
    // Type 1 is kept while F and L both become I, and the value 2 of pin b has no counterpart in
    // the result.
    EXPECT_EQ(pins({{"a", "1", std::nullopt}, {"b", "F", 2}, {"c", "L", std::nullopt}}),
              (std::vector<Pin>{{"a", "1"}, {"b", "I"}, {"c", "I"}}));
}

} // namespace
} // namespace tarvik::CustomBlock

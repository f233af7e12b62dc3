/*
 * Checks BuiltinMacros::materialize, which replaces instances of built-in and extension templates
 * by calls of ordinary macro pages. It works on a copy and hands back the same project when there
 * is nothing to replace. Pages built in one round may hold new instances, which the next round
 * expands; the TARVIK_MACRO attribute lets a later instance reuse a page. A page comes from the
 * template's build procedure or from an imported library project. Tests with their own templates
 * must both install them through ScopedExtensions and add their definitions to the catalog.
 */
#include "macros/BuiltinMacros.h"

#include "MacroFixture.h"
#include "macros/MacroBuilder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvik {
namespace {

using testing::blocksOnPage;
using testing::builtin;
using testing::FakeExtensions;
using testing::findPage;
using testing::pageCaptions;
using testing::placeInstance;
using testing::ScopedExtensions;
using testing::shippedCatalog;
using Texts = std::vector<std::string>;

// GUID of the shipped Macro block, which an instance takes on once it is expanded.
const std::string& macroGUID() {
    static const std::string guid = shippedCatalog().blockOfType("Macro")->guid;
    return guid;
}

/// "PIN_NAME/TYPE", plus "=VALUE" when there is one, of each pin.
Texts pinTexts(const std::vector<QvnPin>& pins) {
    Texts texts;
    for (const auto& pin : pins) {
        auto value = pin.value();
        // A missing name or type prints as a question mark, so it cannot pass for an empty one.
        texts.push_back(pin.pinName().value_or("?") + "/" +
                        pin.node->attribute("TYPE").value_or("?") +
                        (value ? "=" + *value : std::string()));
    }
    return texts;
}

std::string text(const QvnProject& project) {
    return project.data(QvnProject::FileFormat::tarvikXML);
}

TEST(MaterializeTest, ProjectWithoutInstancesIsReturnedItselfUntouched) {
    QvnProject bare(XmlNode::make("QVN_PROJ"));
    QvnProject result = BuiltinMacros::materialize(bare, shippedCatalog());
    // Compares the root pointers, so an equal copy would fail: the very same tree has to come
    // back.
    EXPECT_EQ(result.root(), bare.root());
    // Looking for instances adds no MODULES section.
    EXPECT_TRUE(bare.root()->children.empty());

    QvnProject project = testing::emptyProject();
    project.addModule(*shippedCatalog().blockOfType("And"), "List 1", {0, 0});
    EXPECT_EQ(BuiltinMacros::materialize(project, shippedCatalog()).root(), project.root());
}

TEST(MaterializeTest, WithoutAMacroDefinitionNothingIsDone) {
    std::vector<BlockDef> blocks;
    for (const BlockDef& def : shippedCatalog().baseBlocks()) {
        // Only the Macro definition is dropped. The project does hold a Dice instance, so the
        // missing definition is what leaves the root unchanged.
        if (def.type != "Macro") {
            blocks.push_back(def);
        }
    }
    BlockCatalog noMacro(std::move(blocks));
    QvnProject project = testing::emptyProject();
    placeInstance(project, "Dice");
    EXPECT_EQ(BuiltinMacros::materialize(project, noMacro).root(), project.root());
}

TEST(MaterializeTest, InstanceBecomesAMacroBlockKeepingValuesAndWires) {
    QvnProject project = testing::emptyProject();
    QvnModule source = project.addModule(*shippedCatalog().blockOfType("Not"), "List 1", {0, 0});
    QvnModule flipFlop = placeInstance(project, "DFlipFlop", {200, 0});
    QvnModule sink = project.addModule(*shippedCatalog().blockOfType("Not"), "List 1", {400, 0});
    // Sets R to 1 while D and C stay at 0, so a value reset to its default during the replacement
    // shows up in the pin texts below.
    flipFlop.inputPins()[2].node->setAttribute(std::string("1"), "VALUE");
    // Both wires use pin 1 of the flip-flop, C on the way in and nQ on the way out, so a mix-up
    // with pin 0 would be noticed.
    project.addConnection({source.id(), PinRef::Side::output, 0},
                          {flipFlop.id(), PinRef::Side::input, 1});
    project.addConnection({flipFlop.id(), PinRef::Side::output, 1},
                          {sink.id(), PinRef::Side::input, 1});
    const std::string before = text(project);

    QvnProject result = BuiltinMacros::materialize(project, shippedCatalog());
    ASSERT_NE(result.root(), project.root());
    // The instance is replaced in a copy; the project passed in must still serialize to the same
    // text.
    EXPECT_EQ(text(project), before);

    auto page = findPage(result, "*DFlipFlop");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->node->attribute("TARVIK_MACRO"), "DFlipFlop");
    // The replaced block keeps its module ID. Wires refer to modules by ID, so they stay attached
    // without being rewritten.
    auto block = result.module(flipFlop.id());
    ASSERT_TRUE(block);
    EXPECT_EQ(block->guid(), macroGUID());
    EXPECT_EQ(block->node->attribute("MACRO_NAME"), "DFlipFlop");
    EXPECT_TRUE(block->hasBlockType("Macro", shippedCatalog()));
    EXPECT_EQ(pinTexts(block->inputPins()), (Texts{"D/1=0", "C/1=0", "R/1=1"}));
    EXPECT_EQ(pinTexts(block->paramPins()), Texts{});
    EXPECT_EQ(pinTexts(block->outputPins()), (Texts{"Q/1", "nQ/1"}));
    bool intoC = false;
    bool fromNQ = false;
    for (const auto& wire : result.inputConnections()) {
        intoC = intoC || (wire.inModuleID() == flipFlop.id() && wire.inPinID() == 1 &&
                          wire.outModuleID() == source.id());
        fromNQ = fromNQ || (wire.outModuleID() == flipFlop.id() && wire.outPinID() == 1 &&
                            wire.inModuleID() == sink.id());
    }
    EXPECT_TRUE(intoC);
    EXPECT_TRUE(fromNQ);
    // The instance's interface is the one its page declares.
    MacroInterface interface = result.macroPins("DFlipFlop", shippedCatalog());
    EXPECT_EQ(interface.inputs.size(), 3u);
    EXPECT_EQ(interface.outputs.size(), 2u);
}

TEST(MaterializeTest, InstancesShareAPageAndAMarkedPageIsReused) {
    QvnProject project = testing::emptyProject();
    placeInstance(project, "PID");
    placeInstance(project, "PID");
    placeInstance(project, "FLimiter");
    QvnProject once = BuiltinMacros::materialize(project, shippedCatalog());
    // Two PID instances give one page, and the new pages follow in the order in which their
    // templates first appear.
    EXPECT_EQ(pageCaptions(once), (Texts{"List 1", "*PID", "*FLimiter"}));
    for (const auto& block : blocksOnPage(once, "List 1")) {
        EXPECT_EQ(block.guid(), macroGUID());
    }
    // The page's block count is remembered because building into the existing page a second time
    // would leave the captions alone but add blocks.
    std::size_t pidBlocks = blocksOnPage(once, "*PID").size();

    // A further instance in a project that has the marked page is not built again.
    placeInstance(once, "PID");
    QvnProject twice = BuiltinMacros::materialize(once, shippedCatalog());
    EXPECT_EQ(pageCaptions(twice), (Texts{"List 1", "*PID", "*FLimiter"}));
    EXPECT_EQ(blocksOnPage(twice, "*PID").size(), pidBlocks);
    // blocksOnPage sorts by ID, so the last block is the instance placed just before the second
    // run.
    EXPECT_EQ(blocksOnPage(twice, "List 1").back().node->attribute("MACRO_NAME"), "PID");
}

TEST(MaterializeTest, UnmarkedPageOfTheSameNameGetsTheNextFreeName) {
    struct Case {
        Texts existing;
        const char* expected;
    };
    // Macro pages have a caption starting with an asterisk. A page "*Dice" without the mark
    // belongs to the user and takes the name, so the template moves on to Dice2, then Dice3. A
    // plain page "Dice" is no macro page and does not clash.
    const Case cases[] = {
        {{"*Dice"}, "Dice2"},
        {{"*Dice", "*Dice2"}, "Dice3"},
        {{"Dice"}, "Dice"},
    };
    for (const Case& c : cases) {
        QvnProject project = testing::emptyProject();
        for (const auto& caption : c.existing) {
            project.addPage(caption);
        }
        QvnModule dice = placeInstance(project, "Dice");
        QvnProject result = BuiltinMacros::materialize(project, shippedCatalog());
        auto page = findPage(result, std::string("*") + c.expected);
        ASSERT_TRUE(page) << c.expected;
        // The mark holds the template's name and not the page's: page "*Dice2" is still marked
        // Dice, which is how a later instance can find it.
        EXPECT_EQ(page->node->attribute("TARVIK_MACRO"), "Dice");
        EXPECT_EQ(result.module(dice.id())->node->attribute("MACRO_NAME"), c.expected);
        EXPECT_EQ(pageCaptions(result).size(), pageCaptions(project).size() + 1);
    }
}

/// An extension template with one bool input and output whose network places an instance of
/// another template (none for an empty name) on its page.
BuiltinMacros::Template nesting(const std::string& name, const std::string& guid,
                                const std::string& inner) {
    BuiltinMacros::Template t;
    t.name = name;
    t.guid = guid;
    t.inputs = {{"A", "1", {}}};
    t.outputs = {{"Q", "1", {}}};
    // inner is captured by value because the procedure runs long after nesting has returned.
    t.build = [inner](MacroBuilder& builder) {
        QvnModule gate = builder.place("Not", 1, 0);
        builder.connect({builder.inputs(), 0}, gate, 1);
        builder.connect({gate, 0}, builder.outputs(), 0);
        if (!inner.empty()) {
            // The lookup happens when the page is built, not when the template is made. That lets
            // Ping and Pong name each other, but the extensions must be installed by then.
            auto found = BuiltinMacros::templateNamed(inner);
            // A failed ASSERT returns from this lambda only, and it compiles here because the
            // lambda returns nothing.
            ASSERT_TRUE(found);
            builder.project().addModule(found->blockDef(), builder.page(), {300, 300});
        }
    };
    return t;
}

/// The shipped catalog with the definitions of extension templates added.
BlockCatalog catalogWith(const std::vector<BuiltinMacros::Template>& extra) {
    std::vector<BlockDef> templates;
    for (const auto& t : BuiltinMacros::templates()) {
        templates.push_back(t.blockDef());
    }
    for (const auto& t : extra) {
        templates.push_back(t.blockDef());
    }
    // The base blocks of the shipped catalog end with the built-in template definitions, as the
    // lengths used here require. They are cut off because the templates vector already holds them;
    // changing that order in shippedCatalog would drop the wrong blocks.
    std::vector<BlockDef> base(shippedCatalog().baseBlocks().begin(),
                               shippedCatalog().baseBlocks().end() -
                                   static_cast<std::ptrdiff_t>(BuiltinMacros::templates().size()));
    return BlockCatalog(std::move(base), std::move(templates));
}

TEST(MaterializeTest, NestedAndMutuallyContainingTemplatesEndWithEveryInstanceExpanded) {
    FakeExtensions fake;
    // Outer leads through Inner to the built-in DFlipFlop, a chain that ends. Ping and Pong
    // contain each other, so expansion ends only if their marked pages are reused.
    fake.list = {nesting("Outer", "{E0000000-0000-0000-0000-000000000001}", "Inner"),
                 nesting("Inner", "{E0000000-0000-0000-0000-000000000002}", "DFlipFlop"),
                 nesting("Ping", "{E0000000-0000-0000-0000-000000000003}", "Pong"),
                 nesting("Pong", "{E0000000-0000-0000-0000-000000000004}", "Ping")};
    // Declared after fake, so it is destroyed first and the extension pointer is cleared before
    // the object it points to goes away.
    ScopedExtensions installed(fake);
    BlockCatalog catalog = catalogWith(fake.list);

    QvnProject project = testing::emptyProject();
    for (const char* name : {"Outer", "Ping"}) {
        BuiltinMacros::addInstance(*BuiltinMacros::templateNamed(name), project, "List 1", {0, 0},
                                   catalog);
    }
    QvnProject result = BuiltinMacros::materialize(project, catalog);
    // The page order shows the rounds: Outer and Ping come from List 1, Inner and Pong from those
    // pages, and DFlipFlop from Inner.
    EXPECT_EQ(pageCaptions(result),
              (Texts{"List 1", "*Outer", "*Ping", "*Inner", "*Pong", "*DFlipFlop"}));
    // Ping and Pong call each other: each page was built once and is reused after.
    auto callOn = [&](const std::string& page) {
        for (const auto& block : blocksOnPage(result, page)) {
            // Interface blocks are passed over, so what is left is the page's call of another
            // macro.
            if (block.guid() == macroGUID() && !macroIOKind(block, catalog)) {
                return block.node->attribute("MACRO_NAME").value_or("?");
            }
        }
        return std::string("-");
    };
    EXPECT_EQ(callOn("*Outer"), "Inner");
    EXPECT_EQ(callOn("*Inner"), "DFlipFlop");
    EXPECT_EQ(callOn("*Ping"), "Pong");
    EXPECT_EQ(callOn("*Pong"), "Ping");
    // No block on any page may still carry the GUID of a template, including those that were
    // placed while a page was being built.
    for (const auto& block : result.modules()) {
        EXPECT_FALSE(BuiltinMacros::templateWithGUID(block.guid())) << block.name();
    }
}

TEST(MaterializeTest, EndlessNestingStopsAfterSixteenRounds) {
    // Each round builds a page under a new name that holds a fresh instance of a template
    // whose page is never reused: the copy comes back with one instance left.
    FakeExtensions fake;
    BuiltinMacros::Template grower =
        nesting("Grower", "{E0000000-0000-0000-0000-000000000005}", "Grower");
    fake.list = {grower};
    ScopedExtensions installed(fake);
    BlockCatalog catalog = catalogWith(fake.list);
    QvnProject project = testing::emptyProject();
    BuiltinMacros::addInstance(grower, project, "List 1", {0, 0}, catalog);
    // Unmarking every page after it is built keeps the next round from reusing it.
    fake.list[0].build = [inner = grower.build](MacroBuilder& builder) {
        inner(builder);
        for (auto& page : builder.project().pages()) {
            // This works only if the mark is already on the page while the procedure runs; a mark
            // set afterwards would survive and the next round would reuse the page.
            page.node->removeAttribute("TARVIK_MACRO");
        }
    };
    QvnProject result = BuiltinMacros::materialize(project, catalog);
    // One page at the start plus one for each of the sixteen rounds. Round 1 expands the instance
    // on List 1 and leaves one on the new page, and so on, until the one left by round 16 stays
    // unexpanded.
    EXPECT_EQ(pageCaptions(result).size(), 1u + 16u);
    int instances = 0;
    for (const auto& block : result.modules()) {
        instances += BuiltinMacros::templateWithGUID(block.guid()).has_value();
    }
    EXPECT_EQ(instances, 1);
}

/// Project bytes of a library: page "*Lib" calling "Helper", which calls "Leaf".
std::vector<std::uint8_t> libraryBytes() {
    QvnProject library = testing::emptyProject();
    for (const char* name : {"Lib", "Helper", "Leaf"}) {
        std::string caption = std::string("*") + name;
        library.addPage(caption);
        // Each page gets one interface block and one Not gate; with the call added below that
        // makes three blocks a page.
        library.addMacroIOBlock(caption, {40, 40}, shippedCatalog());
        library.addModule(*shippedCatalog().blockOfType("Not"), caption, {200, 40});
    }
    library.addMacroBlock("Helper", "*Lib", {400, 40}, shippedCatalog());
    library.addMacroBlock("Leaf", "*Helper", {400, 40}, shippedCatalog());
    // Leaf calls Helper back: the walk over the macros it needs must still end.
    library.addMacroBlock("Helper", "*Leaf", {400, 40}, shippedCatalog());
    std::string bytes = library.data(QvnProject::FileFormat::tarvik);
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

TEST(MaterializeTest, LibraryPagesAreImportedUnderFreeNamesAndMarked) {
    FakeExtensions fake;
    BuiltinMacros::Template lib = nesting("Lib", "{E0000000-0000-0000-0000-000000000006}", "");
    // The template now has both a library and a build procedure, and the library is expected to
    // win.
    lib.library = libraryBytes();
    fake.list = {lib};
    ScopedExtensions installed(fake);
    BlockCatalog catalog = catalogWith(fake.list);

    QvnProject project = testing::emptyProject();
    // These unmarked pages occupy two of the library's three names. The template's own page
    // becomes Lib2, the helper becomes "Helper 2" with a space, and Leaf keeps its name.
    project.addPage("*Lib");
    project.addPage("*Helper");
    QvnModule instance = *BuiltinMacros::addInstance(lib, project, "List 1", {0, 0}, catalog);
    QvnProject result = BuiltinMacros::materialize(project, catalog);

    EXPECT_EQ(result.module(instance.id())->node->attribute("MACRO_NAME"), "Lib2");
    // Joins the two marks with a bar: "Lib|" is the template's own page, "|Lib" a page imported
    // along with it, and "|" an unmarked page of the user.
    auto marks = [&](const std::string& caption) {
        auto page = findPage(result, caption);
        if (!page) {
            return std::string("missing");
        }
        return page->node->attribute("TARVIK_MACRO").value_or("") + "|" +
               page->node->attribute("TARVIK_MACRO_PART").value_or("");
    };
    EXPECT_EQ(marks("*Lib"), "|");
    EXPECT_EQ(marks("*Helper"), "|");
    EXPECT_EQ(marks("*Lib2"), "Lib|");
    EXPECT_EQ(marks("*Helper 2"), "|Lib");
    EXPECT_EQ(marks("*Leaf"), "|Lib");
    // The imported pages call each other by their new names.
    auto calls = [&](const std::string& page) {
        Texts names;
        for (const auto& block : blocksOnPage(result, page)) {
            if (block.guid() == macroGUID()) {
                names.push_back(block.node->attribute("MACRO_NAME").value_or("?"));
            }
        }
        return names;
    };
    EXPECT_EQ(calls("*Lib2"), Texts{"Helper 2"});
    // The call from Leaf back to Helper must be renamed too; keeping the old name would make it
    // call the user's own Helper page.
    EXPECT_EQ(calls("*Leaf"), Texts{"Helper 2"});
    // The library page was imported, not built: its network has no wires from the builder.
    EXPECT_EQ(blocksOnPage(result, "*Lib2").size(), 3u);
}

TEST(MaterializeTest, UnreadableLibraryOrOneWithoutThePageFallsBackToTheNetwork) {
    // A readable project that lacks the page "*Lib", so the import fails at a later point than it
    // does for bytes that are no project.
    const std::string wrongPage = [] {
        QvnProject other = testing::emptyProject();
        other.addPage("*Other");
        return other.data(QvnProject::FileFormat::tarvik);
    }();
    for (const std::string& bytes : {std::string("not a project"), wrongPage}) {
        FakeExtensions fake;
        BuiltinMacros::Template lib = nesting("Lib", "{E0000000-0000-0000-0000-000000000007}", "");
        lib.library = std::vector<std::uint8_t>(bytes.begin(), bytes.end());
        fake.list = {lib};
        ScopedExtensions installed(fake);
        BlockCatalog catalog = catalogWith(fake.list);
        QvnProject project = testing::emptyProject();
        BuiltinMacros::addInstance(lib, project, "List 1", {0, 0}, catalog);
        QvnProject result = BuiltinMacros::materialize(project, catalog);
        EXPECT_EQ(pageCaptions(result), (Texts{"List 1", "*Lib"}));
        // Built by its procedure: three interface blocks and the Not gate.
        EXPECT_EQ(blocksOnPage(result, "*Lib").size(), 4u);
        // The page built as a fallback carries the usual mark, so later instances can reuse it
        // like any other template page.
        EXPECT_EQ(findPage(result, "*Lib")->node->attribute("TARVIK_MACRO"), "Lib");
    }
}

} // namespace
} // namespace tarvik

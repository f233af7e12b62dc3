/*
 * Flattens small projects and checks the list of blocks that replaces the nested macro pages. A
 * ModuleKey is the path of IDs from the top level down, so {10, 21} is block 21 inside macro block
 * 10. The tests look at three things: the order and threads of the flat blocks, where an input pin
 * gets its value once macro borders are crossed, and the aliases that give macro outputs a name.
 * The helper keys serves the first and resolve the second.
 */
#include "compiler/ProjectFlattener.h"

#include "CompilerFixture.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using testing::flattened;
using testing::profilesWith;
using testing::ProjectBuilder;

// Keys are listed in flat order, so one comparison checks both which blocks are present and how
// they are sorted.
std::vector<ModuleKey> keys(const CompileContext& context) {
    std::vector<ModuleKey> list;
    for (const FlatModule& module : context.flat) {
        list.push_back(module.key());
    }
    return list;
}

// The key must name a block of the flat list, because the pointer from flatModule is used at once.
// Macro blocks themselves are not in that list. An empty result means the pin has no source.
std::optional<Resolved> resolve(const CompileContext& context, const ModuleKey& key, int pin,
                                bool isParam = false) {
    return context.flatModule(key)->resolve(pin, isParam);
}

class ProjectFlattenerTest : public ::testing::Test {
protected:
    // As a member the table outlives the contexts that the test bodies build from it.
    PlcProfiles profiles = profilesWith("[Plain]\n");
};

TEST_F(ProjectFlattenerTest, TopLevelBlocksInOrder) {
    ProjectBuilder builder;
    builder.add("IAdd", 3);
    // This ties with block 3, whose ORDER is also 30. Block 3 was added first, so the expected
    // result shows that the ID decides and not the order of adding.
    builder.add("IAdd", 1).node->setAttribute("30", "ORDER");
    // A block without a PAGE attribute still counts as top level.
    builder.add("IAdd", 2).node->removeAttribute("PAGE");
    builder.add("IAdd", 4, 0, 0, 0, "*Unused");
    builder.add("Mystery", 5).node->setAttribute("2", "THREAD_ID");
    // This is 2^32 + 1, which would turn into 1 if it were cut to 32 bits.
    builder.add("IAdd", 6).node->setAttribute("4294967297", "THREAD_ID");
    const CompileContext context = flattened(builder, profiles, false);
    EXPECT_EQ(keys(context), (std::vector<ModuleKey>{{2}, {1}, {3}, {5}, {6}}))
        << "ORDER 20, 30 (ID 1 before ID 3), 50, 60; the unnamed macro page adds nothing";
    const FlatModule& unknown = context.flat[3];
    // A block of unknown type stays in the list with a null def, so code that walks the list has
    // to check def before using it.
    EXPECT_EQ(unknown.type(), "?");
    EXPECT_EQ(unknown.def, nullptr);
    EXPECT_EQ(unknown.thread(), 2);
    EXPECT_EQ(context.flat[4].thread(), 0) << "a thread beyond 32 bits is none, not thread 1";
    EXPECT_EQ(unknown.prefix(), "");
}

/// Top level: block 1 -> macro 10 ("Inner" page) -> block 3; inside: Macro IO inputs 20 feeds
/// block 21, whose output feeds the outputs block 22.
ProjectBuilder macroProject() {
    ProjectBuilder builder;
    builder.add("IAdd", 1, 0, 0, 1);
    builder.macro(10, "Inner", 2, 1).node->setAttribute("3", "THREAD_ID");
    builder.add("IAdd", 30, 1, 0, 1);
    // Kind "0" has outputs only: its output n stands for input n of the macro block. Kind "1"
    // below is the reverse, with inputs that stand for the macro's outputs.
    builder.macroIO(20, "0", 0, 2, "*Inner");
    builder.add("IAdd", 21, 2, 0, 1, "*Inner").node->setAttribute("9", "THREAD_ID");
    builder.macroIO(22, "1", 1, 0, "*Inner");
    // Input 1 of the macro block is left unwired so that a test can give it a value.
    builder.wire(1, 0, 10, 0);
    builder.wire(20, 0, 21, 0);
    builder.wire(20, 1, 21, 1);
    builder.wire(21, 0, 22, 0);
    builder.wire(10, 0, 30, 0);
    return builder;
}

TEST_F(ProjectFlattenerTest, MacroIsReplacedInPlace) {
    ProjectBuilder builder = macroProject();
    // ORDER 15 places the macro between block 1 and block 30, and its inner block must appear at
    // that same place.
    builder.project.module(10)->node->setAttribute("15", "ORDER");
    builder.project.module(10)->inputPins()[1].node->setAttribute("7", "VALUE");
    const CompileContext context = flattened(builder, profiles, false);
    EXPECT_EQ(keys(context), (std::vector<ModuleKey>{{1}, {10, 21}, {30}}));
    // These are indexes into flat; index 1 is missing because that block came out of the macro.
    EXPECT_EQ(context.topBlocks, (std::vector<std::size_t>{0, 2})) << "the page's own blocks";
    EXPECT_EQ(context.blockThreads().size(), context.flat.size());
    const FlatModule& inner = *context.flatModule({10, 21});
    EXPECT_EQ(inner.prefix(), "M10.");
    EXPECT_EQ(inner.thread(), 3) << "the macro block's thread, not the page block's own";
    EXPECT_EQ(inner.label(), "M10.IAdd21");

    // Input 0 of the inner block comes from outside; input 1 is the macro block's own pin.
    const auto outside = resolve(context, {10, 21}, 0);
    // The path runs from input 0 of block 21 to output 0 of block 20, then to input 0 of macro
    // block 10, and from there along the outer wire to block 1.
    ASSERT_TRUE(outside && outside->isWire());
    EXPECT_EQ(outside->wire, (OutputAddress{{1}, "v0"}));
    const auto own = resolve(context, {10, 21}, 1);
    ASSERT_TRUE(own && !own->isWire());
    // The value is a pointer, so it is checked before the next line reads it.
    ASSERT_NE(own->constant->value, nullptr);
    EXPECT_EQ(*own->constant->value, "7");

    // The wire from the macro's output reaches the block inside.
    const auto fromMacro = resolve(context, {30}, 0);
    ASSERT_TRUE(fromMacro && fromMacro->isWire());
    EXPECT_EQ(fromMacro->wire, (OutputAddress{{10, 21}, "v0"}));
    // An alias is the macro's prefix followed by the output pin's name, or by its index when the
    // pin has no name.
    EXPECT_EQ(context.aliases.at("M10.0"), (OutputAddress{{10, 21}, "v0"}));
}

TEST_F(ProjectFlattenerTest, NestedMacros) {
    ProjectBuilder builder;
    builder.macro(1, "Outer", 0, 1).node->setAttribute("2", "THREAD_ID");
    builder.macro(5, "Inner", 0, 1, "*Outer").node->setAttribute("4", "THREAD_ID");
    builder.macroIO(6, "1", 1, 0, "*Outer");
    builder.add("IAdd", 7, 0, 0, 1, "*Inner");
    builder.macroIO(8, "1", 1, 0, "*Inner");
    // Naming this pin makes its alias end in Y instead of 0.
    builder.project.module(5)->outputPins()[0].node->setAttribute("Y", "PIN_NAME");
    builder.wire(7, 0, 8, 0);
    builder.wire(5, 0, 6, 0);
    const CompileContext context = flattened(builder, profiles, false);
    ASSERT_EQ(keys(context), (std::vector<ModuleKey>{{1, 5, 7}}));
    EXPECT_TRUE(context.topBlocks.empty());
    EXPECT_EQ(context.flat[0].prefix(), "M1.M5.");
    // The outermost macro block decides the thread: 2 from block 1 wins over 4 from block 5.
    EXPECT_EQ(context.flat[0].thread(), 2);
    EXPECT_EQ(context.blockThreads()[0], 2);
    EXPECT_EQ(context.aliases.at("M1.M5.Y"), (OutputAddress{{1, 5, 7}, "v0"}));
    // The outer output passes through both macros: Macro IO 6 leads to block 5, whose own outputs
    // block 8 leads to block 7. The alias names that real block, not the macro in between.
    EXPECT_EQ(context.aliases.at("M1.0"), (OutputAddress{{1, 5, 7}, "v0"}));
}

TEST_F(ProjectFlattenerTest, MacroIOResolution) {
    ProjectBuilder builder;
    builder.add("IAdd", 1, 0, 0, 1);
    QvnModule macro = builder.add("Macro", 10, 1, 2, 0);
    macro.node->setAttribute("P", "MACRO_NAME");
    // Kind "2" works like kind "0" but stands for the parameter pins of the macro block.
    builder.macroIO(20, "2", 0, 2, "*P");
    builder.add("IAdd", 21, 3, 0, 1, "*P");
    // The last argument makes this a wire into parameter pin 0, not input pin 0.
    builder.wire(1, 0, 10, 0, true);
    builder.wire(20, 0, 21, 0);
    builder.wire(20, 1, 21, 1);
    // The macro block has two parameter pins, so output 5 has no counterpart and the pin it feeds
    // gets no source.
    builder.wire(20, 5, 21, 2);
    // A "Macro IO" block used at top level gives nothing.
    builder.macroIO(30, "0", 0, 1, "List 1");
    builder.add("IAdd", 31, 1, 0, 1);
    builder.wire(30, 0, 31, 0);
    macro.paramPins()[1].node->setAttribute("9", "VALUE");
    const CompileContext context = flattened(builder, profiles, false);
    const auto wired = resolve(context, {10, 21}, 0);
    ASSERT_TRUE(wired && wired->isWire());
    EXPECT_EQ(wired->wire, (OutputAddress{{1}, "v0"}));
    const auto own = resolve(context, {10, 21}, 1);
    ASSERT_TRUE(own && !own->isWire());
    ASSERT_NE(own->constant->value, nullptr);
    EXPECT_EQ(*own->constant->value, "9");
    EXPECT_FALSE(resolve(context, {10, 21}, 2)) << "no parameter pin 5 on the macro block";
    EXPECT_FALSE(resolve(context, {31}, 0));
    EXPECT_FALSE(resolve(context, {31}, 1)) << "unwired";
}

TEST_F(ProjectFlattenerTest, MacroWithoutOutputsBlockHasNoOutputs) {
    ProjectBuilder builder;
    builder.macro(1, "Empty", 0, 1);
    builder.add("IAdd", 2, 1, 0, 1);
    // Block 2 is wired to the macro's output, but no block on the page provides that output, so
    // the wire leads nowhere.
    builder.wire(1, 0, 2, 0);
    const CompileContext context = flattened(builder, profiles, false);
    EXPECT_FALSE(resolve(context, {2}, 0));
    EXPECT_TRUE(context.aliases.empty());
}

TEST_F(ProjectFlattenerTest, MacroContainingItselfIsAnError) {
    // A calls B, B calls A again; C calls itself directly.
    ProjectBuilder builder;
    builder.macro(1, "A", 0, 0);
    builder.macro(2, "B", 0, 0, "*A");
    builder.add("IAdd", 3, 0, 0, 1, "*A");
    // By the time this block is reached, page A is already being expanded through blocks 1 and 2.
    builder.macro(4, "A", 0, 0, "*B");
    builder.macro(5, "C", 0, 0);
    builder.macro(6, "C", 0, 0, "*C");
    const CompileContext context = flattened(builder, profiles);
    // Only the repeated call is dropped. The rest of page A is still expanded, so block 3 remains.
    EXPECT_EQ(keys(context), (std::vector<ModuleKey>{{1, 3}}));
    EXPECT_EQ(context.errors,
              (std::vector<std::string>{
                  "Blok M1.M2.M4: makro A obsahuje samo sebe (přímo nebo přes jiná makra)",
                  "Blok M5.M6: makro C obsahuje samo sebe (přímo nebo přes jiná makra)"}));
}

TEST_F(ProjectFlattenerTest, WiresFindTheirSourceLikeTheirKey) {
    // Through a macro, from two blocks with one ID, and from a block of another page.
    ProjectBuilder builder = macroProject();
    builder.add("IAdd", 40, 1, 0, 1);
    // ORDER 5 sorts this duplicate ahead of the first block 40, so the key {40} fits two entries
    // of the flat list.
    builder.add("IAdd", 40, 1, 0, 1).node->setAttribute("5", "ORDER");
    builder.add("IAdd", 41, 2, 0, 1);
    builder.wire(40, 0, 41, 0);
    builder.wire(21, 0, 41, 1);
    const CompileContext context = flattened(builder, profiles);
    int wires = 0;
    for (const FlatModule& module : context.flat) {
        for (int pin = 0; pin < static_cast<int>(module.pinCount(PinKind::input)); ++pin) {
            const std::optional<Resolved> source = module.resolve(pin, false);
            // Unconnected pins and constants have no source block to look up.
            if (!source || !source->isWire()) {
                continue;
            }
            ++wires;
            const OutputAddress& wire = source->wire;
            // Pointers are compared, so both lookups must return the very same entry, which
            // matters for the two blocks with ID 40.
            EXPECT_EQ(context.addressedModule(wire), context.flatModule(wire.key))
                << module.label() << " pin " << pin;
            EXPECT_EQ(context.variable(wire), context.variable(wire.key, wire.out))
                << module.label() << " pin " << pin;
        }
    }
    // The count keeps the loop from passing without having checked anything. The four are input 0
    // of {10, 21}, input 0 of block 30 and both inputs of block 41.
    EXPECT_EQ(wires, 4);
}

TEST_F(ProjectFlattenerTest, LaterWireIntoThePinReplacesTheEarlier) {
    ProjectBuilder builder;
    builder.add("IAdd", 1, 0, 0, 1);
    builder.add("IAdd", 2, 0, 0, 1);
    builder.add("IAdd", 3, 1, 0, 1);
    builder.wire(1, 0, 3, 0);
    builder.wire(2, 0, 3, 0);
    const CompileContext context = flattened(builder, profiles, false);
    EXPECT_EQ(resolve(context, {3}, 0)->wire, (OutputAddress{{2}, "v0"}));
    EXPECT_FALSE(resolve(context, {3}, 0, true)) << "parameter wires are separate";
}

} // namespace
} // namespace tarvik

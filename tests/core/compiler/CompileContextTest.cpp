/*
 * Checks how CompileContext finds flattened blocks, their variables and their pins. A key is the
 * list of module ids from the outermost macro down to the block, so {100, 3} is block 3 inside
 * macro 100. Most tests flatten a small project, which also allocates variables, and then query
 * the context by key, by block or by definition.
 */
#include "compiler/CompileContext.h"

#include "CompilerFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace tarvik {
namespace {

using testing::flattened;
using testing::profilesWith;
using testing::ProjectBuilder;

TEST(CompileContextTest, EveryFlatBlockIsFoundByItsKeyAndNoOtherKeyIs) {
    // Enough blocks, nested keys among them, that the key index has to probe past collisions.
    ProjectBuilder builder;
    builder.macroIO(2, "0", 0, 1, "*Inner");
    builder.add("And", 3, 1, 0, 1, "*Inner");
    builder.add("IAdd", 4, 2, 0, 1, "*Inner");
    builder.macroIO(5, "1", 1, 0, "*Inner");
    builder.wire(3, 0, 5, 0);
    for (int i = 0; i < 300; ++i) {
        const std::int64_t id = 100 + i;
        if (i % 3 == 0) {
            builder.macro(id, "Inner", 1, 1);
        } else {
            builder.add("And", id, 2, 0, 1);
        }
    }
    const PlcProfiles profiles = profilesWith("[Plain]\n");
    const CompileContext context = flattened(builder, profiles);
    // Of the 300 ids, 100 are macros and 200 are And blocks. A macro adds only its And 3 and IAdd
    // 4, because neither the macro block nor its Macro IO blocks become flat blocks.
    ASSERT_EQ(context.flat.size(), 200u + 100u * 2u);
    for (const FlatModule& module : context.flat) {
        EXPECT_EQ(context.flatModule(module.key()), &module) << module.label();
    }
    // Near misses of real keys: the empty key, an unused id, an inner id without its macro, a
    // macro itself, a Macro IO, a key one id too long, the id after the last one, and an inner id
    // under 101, which is an And and not a macro.
    const ModuleKey missing[] = {{}, {1}, {3}, {100}, {100, 2}, {100, 3, 3}, {400}, {101, 3}};
    for (const ModuleKey& key : missing) {
        EXPECT_EQ(context.flatModule(key), nullptr) << key.size() << " ids";
        EXPECT_EQ(context.findOutputVars(key), nullptr) << key.size() << " ids";
    }
}

// Both blocks stay in the program, but the key leads to the first one and to a single set of
// variables. The IAdd therefore reports v0 as bit 0 of word 0, which is where the And's boolean
// output was placed.
TEST(CompileContextTest, BlocksWithOneKeyShareTheirVariables) {
    ProjectBuilder builder;
    builder.add("And", 5, 2, 0, 1);
    builder.add("IAdd", 5, 2, 0, 1);
    const PlcProfiles profiles = profilesWith("[Plain]\n");
    const CompileContext context = flattened(builder, profiles);
    ASSERT_EQ(context.flat.size(), 2u);
    EXPECT_EQ(context.flatModule({5}), &context.flat[0]) << "the first block with the key";
    const CompileContext::OutputVars* shared = context.findOutputVars({5});
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(context.findOutputVars(context.flat[0]), shared);
    EXPECT_EQ(context.findOutputVars(context.flat[1]), shared);
    EXPECT_EQ(context.variable(context.flat[1], "v0"), VarRef::bitOf(0, 0));
}

TEST(CompileContextTest, AKeyOutsideTheBlocksKeepsItsOwnVariables) {
    ProjectBuilder builder;
    builder.add("IAdd", 1, 2, 0, 1);
    const PlcProfiles profiles = profilesWith("[Plain]\n");
    CompileContext context = flattened(builder, profiles);
    // outputVars makes the entry when the key has none, whereas findOutputVars only looks. The key
    // ends in 1 like the real block's, so the whole path has to be compared for the two to stay
    // apart.
    context.outputVars(ModuleKey{7, 1}).try_emplace("v0", VarRef::intWord(9));
    EXPECT_EQ(context.variable({7, 1}, "v0"), VarRef::intWord(9));
    EXPECT_EQ(context.flatModule({7, 1}), nullptr);
    EXPECT_EQ(context.variable({1}, "v0"), VarRef::intWord(0)) << "the block's own are untouched";
}

// The filter is asked about definitions, and the blocks of the accepted ones are then visited in
// program order, even when several types are accepted together. For a block the catalog does not
// know the filter gets null, so it must not dereference its argument unchecked.
TEST(CompileContextTest, PassesByDefinitionVisitTheirBlocksInProgramOrder) {
    ProjectBuilder builder;
    builder.add("And", 1, 2, 0, 1);
    builder.add("IAdd", 2, 2, 0, 1);
    builder.add("NoSuchBlock", 3);
    builder.add("And", 4, 3, 0, 1);
    builder.add("Timer", 5, 2, 0, 1);
    const PlcProfiles profiles = profilesWith("[Plain]\n");
    const CompileContext context = flattened(builder, profiles);
    const auto visited = [&](auto wanted) {
        std::vector<std::int64_t> ids;
        // The last id of the key is enough to tell the blocks apart, as all of them are at the top
        // level.
        context.forEachBlockOf(wanted, [&](const FlatModule& m) { ids.push_back(m.key().back()); });
        return ids;
    };
    EXPECT_EQ(visited([](const BlockDef* def) { return blockType(def) == "And"; }),
              (std::vector<std::int64_t>{1, 4}));
    EXPECT_EQ(visited([](const BlockDef* def) { return def == nullptr; }),
              (std::vector<std::int64_t>{3}))
        << "a block the catalog does not know";
    EXPECT_EQ(visited([](const BlockDef* def) { return blockType(def) != "IAdd"; }),
              (std::vector<std::int64_t>{1, 3, 4, 5}));
    EXPECT_TRUE(visited([](const BlockDef*) { return false; }).empty());
    std::vector<std::string> types;
    // The filter keeps null definitions away from the callback, which reads def->type. And is
    // reported twice, at the places of blocks 1 and 4, so a callback must not expect each type
    // only once.
    context.forEachDefinitionOf([](const BlockDef* def) { return def != nullptr; },
                                [&](const BlockDef* def) { types.push_back(def->type); });
    EXPECT_EQ(types, (std::vector<std::string>{"And", "IAdd", "And", "Timer"}));
}

TEST(CompileContextTest, EachBlockHasThePinsOfItsOwnElement) {
    // Blocks of one type share equal pin lists; a block with other pins must not get theirs.
    ProjectBuilder builder;
    builder.add("And", 1, 2, 0, 1);
    builder.add("And", 2, 3, 0, 1);
    builder.add("And", 3, 2, 0, 1);
    builder.add("IAdd", 4, 2, 0, 1);
    const PlcProfiles profiles = profilesWith("[Plain]\n");
    CompileContext context = flattened(builder, profiles);
    ASSERT_EQ(context.flat.size(), 4u);
    std::vector<ResolvedPins> expected;
    for (const FlatModule& module : context.flat) {
        // Resolved directly from the catalog for each block, so the expected pins do not depend on
        // the sharing inside the context.
        expected.push_back(context.catalog.resolvedPins(module.module(), context.profile));
    }
    // Blocks 1 and 2 have the same type and must differ in pins here, or a wrongly shared list
    // would go unnoticed.
    ASSERT_NE(expected[0].inputs.size(), expected[1].inputs.size());
    for (std::size_t i = 0; i < context.flat.size(); ++i) {
        const ResolvedPins& pins = context.resolvedPins(context.flat[i].module());
        // The pointers to members let one loop compare inputs, parameters and outputs alike.
        for (auto side : {&ResolvedPins::inputs, &ResolvedPins::params, &ResolvedPins::outputs}) {
            ASSERT_EQ((pins.*side).size(), (expected[i].*side).size()) << context.flat[i].label();
            for (std::size_t p = 0; p < (pins.*side).size(); ++p) {
                const ResolvedPin& got = (pins.*side)[p];
                const ResolvedPin& want = (expected[i].*side)[p];
                EXPECT_EQ(std::tie(got.label, got.kind, got.type, got.index),
                          std::tie(want.label, want.kind, want.type, want.index))
                    << context.flat[i].label() << " pin " << p;
            }
        }
    }
}

} // namespace
} // namespace tarvik

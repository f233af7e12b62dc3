/*
 * Checks which block pins are offered for a new variable, and what creating one does to the
 * project. A single add() places a variable block of the type the pin needs, wires it to the pin
 * and writes its binding into the matching elements of the document, so the tests look at the
 * block, the wires and the document text together. The catalog is made of test definitions, with
 * FloatVar supplied by an extension only. When add() has to refuse, the saved project must stay
 * the same byte for byte.
 */
#include "visualisation/OrvaneVariables.h"

#include "catalog/BlockCatalog.h"
#include "catalog/ExtensionSource.h"
#include "core/support/TestProjectBuilder.h"
#include "project/QvnProject.h"

#include <gtest/gtest.h>

#include <mutex>

namespace tarvik {
namespace {

using testing::makeTestDef;

constexpr std::string_view prefix = "ORVANE-VAR-";

// The only FloatVar comes from an installed extension.
class Extensions : public ExtensionSource {
public:
    const std::vector<BlockDef>& defs() const override { return m_defs; }
    // Compares the text exactly, so the case of the letters matters. The pointer leads into m_defs
    // and is valid as long as this object lives.
    const BlockDef* definition(std::string_view guid) const override {
        return guid == m_defs[0].guid ? &m_defs[0] : nullptr;
    }

private:
    static BlockDef floatVariable() {
        BlockDef def = makeTestDef("FloatVar", {"O:Y:F"}, "ORVANE-EXT-");
        def.guid = "{ORVANE-EXT-FLOATVAR}"; // upper-case, as the catalog asks for it
        return def;
    }

    // Holds one entry from construction on, which definition() counts on when it reads m_defs[0].
    std::vector<BlockDef> m_defs{floatVariable()};
};

class OrvaneVariablesTest : public ::testing::Test {
protected:
    OrvaneVariablesTest()
        : catalog({makeTestDef("Mix", {"I:En:B", "I:a", "I:b:A", "P:p0:L", "P:p1", "P:k:F", "O:y"},
                               prefix),
                   makeTestDef("IntVar", {"O:Y"}, prefix),
                   makeTestDef("BoolVar", {"O:Y:B"}, prefix),
                   makeTestDef("Macro IO", {"I:x"}, prefix)},
                  {}, &extensions) {}

    std::string document() {
        const auto raw = builder.project.orvaneDocument();
        return raw ? std::string(raw->begin(), raw->end()) : std::string();
    }
    void setDocument(std::string_view text) {
        builder.project.setOrvaneDocument(std::vector<std::uint8_t>(text.begin(), text.end()));
    }

    // Declared before the catalog, which receives its address in the constructor, and the catalog
    // before the builder that uses it. Members are destroyed in reverse, so each outlives its
    // user.
    Extensions extensions;
    BlockCatalog catalog;
    testing::TestProjectBuilder builder{catalog, "Braxo-P"};
    QvnProject& project = builder.project;
};

TEST_F(OrvaneVariablesTest, OnlyFreeValuePinsOfOrdinaryBlocksAreListed) {
    builder.add("Mix", 1, 3, 3, 1);
    builder.add("Mix", 2, 3, 3, 1, "*Makro");
    builder.add("IntVar", 3, 0, 0, 1);
    builder.add("Macro IO", 4, 1, 0, 0);
    // These two wires take input a and parameter k. With the pin En not offered either, b, p0 and
    // p1 are what remains of block 1.
    builder.wire(3, 0, 1, 1);
    builder.wire(3, 0, 1, 2, true);

    const nlohmann::json inputs = OrvaneVariables::inputs(project, catalog);
    EXPECT_EQ(inputs, nlohmann::json::parse(R"([
        {"module":1,"pin":2,"param":false,"name":"Mix1.b","type":"int"},
        {"module":1,"pin":0,"param":true,"name":"Mix1.p0","type":"long"},
        {"module":1,"pin":1,"param":true,"name":"Mix1.p1","type":"int"}])"))
        << "input 2 stays listed although parameter 2 is wired";
}

TEST_F(OrvaneVariablesTest, AVariableIsPlacedWiredAndBoundToEveryElementOfThatId) {
    QvnModule mix = builder.add("Mix", 1, 3, 3, 1);
    mix.node->setAttribute("100", "X");
    mix.node->setAttribute("40", "Y");
    mix.node->setAttribute("3", "THREAD_ID");
    // The id e1 appears at the top of a page, nested in a group and on a second page where it
    // already has a binding. All three must end up bound to the new variable.
    setDocument(R"({"pages":[
        {"id":"p1","elements":[{"id":"e1","type":"slider"},
                               {"id":"g","children":[{"id":"e1","props":{"a":1}}]}]},
        {"id":"p2","elements":[{"id":"e1","binding":{"tag":"x"}},{"id":"e2"},7]}],
        "template":{"name":"t"},"version":1})");

    const std::optional<QvnModule> added = OrvaneVariables::add(project, 1, 2, true, "e1", catalog);
    ASSERT_TRUE(added);
    EXPECT_TRUE(added->hasBlockType("FloatVar", catalog)) << "found among the extensions";
    // The variable goes 160 to the left of its block but not below 10: 100 - 160 = -60 is held at
    // 10. In the last test 500 gives 340.
    EXPECT_EQ(added->node->intAttribute("X"), 10);
    EXPECT_EQ(added->node->intAttribute("Y"), 92);
    EXPECT_EQ(added->page(), "List 1");
    EXPECT_EQ(added->node->attribute("THREAD_ID"), "3");
    const auto wires = project.paramConnections();
    ASSERT_EQ(wires.size(), 1u);
    EXPECT_EQ(wires[0].outModuleID(), added->id());
    EXPECT_EQ(wires[0].outPinID(), 0);
    EXPECT_EQ(wires[0].inModuleID(), 1);
    EXPECT_EQ(wires[0].inPinID(), 2);

    const std::string id = std::to_string(added->id());
    const std::string bound = R"("binding":{"module":)" + id + R"(,"pin":0})";
    // nlohmann::json sorts object keys, so the rewritten text has "binding" first and "version"
    // last. The old tag binding is replaced, the stray 7 survives, and the template gains an empty
    // elements list.
    EXPECT_EQ(document(), R"({"pages":[{"elements":[{)" + bound +
                              R"(,"id":"e1","type":"slider"},{"children":[{)" + bound +
                              R"(,"id":"e1","props":{"a":1}}],"id":"g"}],"id":"p1"},)"
                              R"({"elements":[{)" +
                              bound +
                              R"(,"id":"e1"},{"id":"e2"},7],"id":"p2"}],)"
                              R"("template":{"elements":[],"name":"t"},"version":1})");
}

TEST_F(OrvaneVariablesTest, NothingChangesWithoutTheBlockThePinOrAVariableType) {
    builder.add("Mix", 1, 3, 3, 1);
    setDocument(R"({"pages":[]})");
    // The serialized project covers blocks, wires and document at once, so a variable that was
    // placed before a later check failed would show up as a difference.
    const std::string before = project.data(QvnProject::FileFormat::tarvik);
    EXPECT_FALSE(OrvaneVariables::add(project, 9, 0, false, "e1", catalog)) << "no block";
    EXPECT_FALSE(OrvaneVariables::add(project, 1, 3, true, "e1", catalog)) << "no parameter 3";
    // Cut down to 32 bits this number is 1, a parameter that exists, so the range must be checked
    // before the number is narrowed.
    EXPECT_FALSE(OrvaneVariables::add(project, 1, (std::int64_t{1} << 32) + 1, true, "e1", catalog))
        << "no parameter beyond the range of pins";
    BlockCatalog withoutLong({makeTestDef("Mix", {"I:En:B", "I:a", "I:b:A", "P:p0:L"}, prefix)});
    EXPECT_FALSE(OrvaneVariables::add(project, 1, 0, true, "e1", withoutLong))
        << "no LongVar anywhere";
    EXPECT_EQ(project.data(QvnProject::FileFormat::tarvik), before);
}

TEST_F(OrvaneVariablesTest, AnAnyPinGetsABoolVariableAndADocumentThatIsNoJsonStaysAsItIs) {
    QvnModule mix = builder.add("Mix", 1, 3, 3, 1);
    mix.node->setAttribute("500", "X");
    builder.add("IntVar", 2, 0, 0, 1);
    // Occupies the pin in advance: an input holds one wire, so the new variable has to take the
    // place of this one instead of adding a second.
    builder.wire(2, 0, 1, 2);
    setDocument("not json");

    const auto added = OrvaneVariables::add(project, 1, 2, false, "e1", catalog);
    ASSERT_TRUE(added);
    EXPECT_TRUE(added->hasBlockType("BoolVar", catalog));
    EXPECT_EQ(added->node->intAttribute("X"), 340);
    EXPECT_EQ(added->node->intAttribute("Y"), 52);
    const auto wires = project.inputConnections();
    ASSERT_EQ(wires.size(), 1u) << "the earlier wire into the pin is replaced";
    EXPECT_EQ(wires[0].outModuleID(), added->id());
    // The element cannot be bound in text that does not parse, yet the variable is still placed
    // and wired.
    EXPECT_EQ(document(), "not json");
}

} // namespace
} // namespace tarvik

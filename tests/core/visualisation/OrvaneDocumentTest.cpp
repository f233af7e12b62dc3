/*
 * Stores Orvane documents as text in a project's XML tree and reads them back, then feeds the
 * document readers JSON of good and bad shape. The storage tests go through setOrvaneDocument and
 * look at both the returned bytes and the XML item, whose VERSION attribute is derived from the
 * bytes when they are written. The remaining tests hand bytes straight to the readers, or turn
 * bindings into keys and JSON and back. Wrong input is expected to give a default, an empty list
 * or nullopt. No state is shared: each test builds its own input.
 */
#include "visualisation/OrvaneDocument.h"

#include "project/QvnProject.h"
#include "visualisation/OrvaneJson.h"

#include "DocumentBytes.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace tarvik {
namespace {

using Bytes = std::vector<std::uint8_t>;

using testing_support::bytes;

// Gives the names of the root's direct children in document order, so a comparison catches a moved
// or duplicated item as well as a missing one.
std::vector<std::string> childNames(const QvnProject& project) {
    std::vector<std::string> names;
    for (const auto& child : project.root()->children) {
        names.push_back(child->name);
    }
    return names;
}

TEST(OrvaneDocumentTest, TheEmptyDocumentIsExactlyItsFixedText) {
    const auto empty = OrvaneDocument::empty();
    ASSERT_TRUE(empty);
    // The comparison is byte for byte, so key order counts: the keys of each object stand in
    // alphabetical order and there is no white space.
    EXPECT_EQ(std::string(empty->begin(), empty->end()),
              R"({"designSize":{"height":800,"width":1280},"pages":[{"elements":[],"id":"p1",)"
              R"("name":"Stránka 1"}],"version":1})");
}

TEST(OrvaneDocumentTest, AProjectReadsTheFirstItemAndAWriteLeavesOneAsTheLastChild) {
    QvnProject project =
        QvnProject::read(R"(<QVN_PROJ><TARVIK_ORVANE VERSION="1">{"a":1}</TARVIK_ORVANE><PAGES/>)"
                         R"(<TARVIK_ORVANE>{"b":2}</TARVIK_ORVANE><MODULES/></QVN_PROJ>)");
    EXPECT_EQ(project.orvaneDocument(), bytes(R"({"a":1})"));

    // The write removes both old items, not just the one that was read, and appends a single new
    // one behind MODULES. If the second old item stayed, a later read could return {"b":2}.
    project.setOrvaneDocument(bytes(R"({"version":3})"));
    EXPECT_EQ(childNames(project), (std::vector<std::string>{"PAGES", "MODULES", "TARVIK_ORVANE"}));
    const XmlNodePtr item = project.root()->children.back();
    EXPECT_EQ(item->attributes, (std::vector<XmlAttribute>{{"VERSION", "3"}}));
    // The JSON is held as the item's text, so the item has no child nodes.
    EXPECT_TRUE(item->children.empty());
    EXPECT_EQ(project.orvaneDocument(), bytes(R"({"version":3})"));

    project.setOrvaneDocument(std::nullopt);
    EXPECT_EQ(childNames(project), (std::vector<std::string>{"PAGES", "MODULES"}));
    EXPECT_EQ(project.orvaneDocument(), std::nullopt);
    // Removing a document that is not there must leave the other children as they are.
    project.setOrvaneDocument(std::nullopt);
    EXPECT_EQ(childNames(project), (std::vector<std::string>{"PAGES", "MODULES"}));
}

// Keeps two states apart: an item without text reads as nullopt, while zero bytes that were set
// read back as zero bytes. The latter still gets an item, with version 0 because empty text is no
// JSON.
TEST(OrvaneDocumentTest, AnItemWithoutTextIsNoDocumentButEmptyTextIsAnEmptyOne) {
    QvnProject without = QvnProject::read("<QVN_PROJ><TARVIK_ORVANE/></QVN_PROJ>");
    EXPECT_EQ(without.orvaneDocument(), std::nullopt);
    QvnProject empty{QvnProject::newProjectRoot(std::nullopt)};
    empty.setOrvaneDocument(Bytes{});
    EXPECT_EQ(empty.orvaneDocument(), Bytes{});
    EXPECT_EQ(empty.root()->child("TARVIK_ORVANE")->attribute("VERSION"), "0");
}

TEST(OrvaneDocumentTest, BytesThatAreNotUtf8LeaveTheStoredDocumentInPlace) {
    QvnProject project{QvnProject::newProjectRoot(std::nullopt)};
    project.setOrvaneDocument(bytes(R"({"version":1,"pages":[]})"));
    const std::vector<std::string> before = childNames(project);

    // 0xC3 opens a two-byte UTF-8 sequence and needs a following byte from 0x80 to 0xBF; 0x28 is
    // outside that range. The call is refused before the old item is touched, so its text and its
    // position both stay.
    project.setOrvaneDocument(Bytes{'{', 0xC3, 0x28, '}'});
    EXPECT_EQ(project.orvaneDocument(), bytes(R"({"version":1,"pages":[]})"));
    EXPECT_EQ(childNames(project), before);
}

TEST(OrvaneDocumentTest, TheStoredVersionIsTheIntegerVersionElseZero) {
    // The version must be a number without a fraction at the top level of an object: 3.0 counts as
    // 3, but 1.5, "3" and a nested version give 0. Numbers beyond 64 bits are clamped to the
    // nearest limit, so 99999999999999999999 becomes 9223372036854775807. Text cut off after a
    // readable version still gives 0, since the text has to parse as a whole.
    const struct {
        const char* text;
        const char* version;
    } cases[] = {
        {R"({"version":3})", "3"},
        {R"({"version":3.0})", "3"},
        {R"({"version":1.5})", "0"},
        {R"({"version":"3"})", "0"},
        {R"({"pages":[]})", "0"},
        {R"({"a":{"version":4}})", "0"},
        {R"([{"version":4}])", "0"},
        {R"({"version":99999999999999999999})", "9223372036854775807"},
        {R"({"version":-1e300})", "-9223372036854775808"},
        {R"({"version":3,"pages":[)", "0"},
        {"no json", "0"},
    };
    for (const auto& c : cases) {
        QvnProject project{QvnProject::newProjectRoot(std::nullopt)};
        project.setOrvaneDocument(bytes(c.text));
        EXPECT_EQ(project.root()->child("TARVIK_ORVANE")->attribute("VERSION"), c.version)
            << c.text;
        EXPECT_EQ(project.orvaneDocument(), bytes(c.text)) << "stored unchanged: " << c.text;
        // The static reader and the stored attribute must agree, as both describe the same bytes.
        EXPECT_EQ(std::to_string(OrvaneDocument::version(bytes(c.text))), c.version) << c.text;
    }
}

TEST(OrvaneDocumentTest, TextNestedTooDeeplyCountsAsNoJson) {
    // The object and 600 arrays make 601 levels, which are refused; the 501 levels of the second
    // text pass. The brackets inside the string "y" do not make that text invalid.
    const std::string deep =
        R"({"version":2,"x":)" + std::string(600, '[') + std::string(600, ']') + "}";
    EXPECT_EQ(OrvaneDocument::version(bytes(deep)), 0);
    EXPECT_EQ(OrvaneJson::parse(deep), std::nullopt);
    const std::string fits = R"({"version":2,"x":)" + std::string(500, '[') +
                             std::string(500, ']') + R"(,"y":"[[[[[[["})";
    EXPECT_EQ(OrvaneDocument::version(bytes(fits)), 2);
    EXPECT_TRUE(OrvaneJson::parse(fits));
}

TEST(OrvaneDocumentTest, DesignSizeAndPageIdsReadWhatIsThereWithDefaults) {
    // Width and height fall back separately: 640.5 is no integer and gives 1280, while the height
    // of 480 beside it is kept.
    const struct {
        const char* text;
        OrvaneDocument::DesignSize size;
    } sizes[] = {
        {R"({"designSize":{"width":1024}})", {1024, 800}},
        {R"({"designSize":"big"})", {1280, 800}},
        {R"({"designSize":{"width":640.5,"height":480}})", {1280, 480}},
        {"[]", {1280, 800}},
    };
    for (const auto& c : sizes) {
        EXPECT_EQ(OrvaneDocument::designSize(bytes(c.text)), c.size) << c.text;
    }
    // A page whose id is not a string is skipped, but an entry that is no object at all, such as
    // the 3 below, empties the whole list.
    EXPECT_EQ(OrvaneDocument::pageIDs(bytes(R"({"pages":[{"id":"a"},{"id":5},{"id":"b"}]})")),
              (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(OrvaneDocument::pageIDs(bytes(R"({"pages":[{"id":"a"},3]})")).empty());
}

TEST(OrvaneDocumentTest, BindingsOfThePagesAreCollectedPerOccurrenceWithoutStation) {
    // Two of the bindings count: the first, which loses its station "A", and the one nested in
    // children. Both become {4, 1} and both stay, as duplicates are not merged. A module given as
    // text, a tag binding and a binding under alarms are passed over.
    const auto found = OrvaneDocument::bindings(bytes(R"({"pages":[{"elements":[
        {"binding":{"module":4,"pin":1,"station":"A"}},
        {"children":[{"binding":{"module":4,"pin":1}},{"binding":{"module":"5","pin":0}}]},
        {"binding":{"tag":"x"}}]}],
        "alarms":[{"binding":{"module":9,"pin":0}}]})"));
    EXPECT_EQ(found, (std::vector<OrvaneBinding>{{4, 1}, {4, 1}}));
}

TEST(OrvaneDocumentTest, BlockPinKeysNameABindingOnlyWithExactlyTwoNumbers) {
    // The part behind an optional station is split at the dots, and pieces that are no int are
    // dropped; exactly two numbers must remain. So "5.x.2" gives 5 and 2, and the oversized first
    // piece of "99999999999999999999.5.2" vanishes, but "5.99999999999" keeps one number and
    // fails. A leading colon means an empty station, which differs from none, and a second colon
    // makes the key invalid.
    const struct {
        const char* key;
        std::optional<OrvaneBinding> binding;
    } cases[] = {
        {"5.2", OrvaneBinding(5, 2)},      {"Hala:5.2", OrvaneBinding(5, 2, "Hala")},
        {":5.2", OrvaneBinding(5, 2, "")}, {"5..2", OrvaneBinding(5, 2)},
        {"5.x.2", OrvaneBinding(5, 2)},    {"-1.+3", OrvaneBinding(-1, 3)},
        {"5.2.1", std::nullopt},           {"5", std::nullopt},
        {"a:b:5.2", std::nullopt},         {"99999999999999999999.5.2", OrvaneBinding(5, 2)},
        {"5.99999999999", std::nullopt},   {"tag:Motor", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OrvaneBinding::fromKey(c.key), c.binding) << c.key;
    }
    EXPECT_EQ(OrvaneBinding(12, 0, "A").key(), "A:12.0");
    EXPECT_EQ(OrvaneBinding(12, 0).key(), "12.0");
}

TEST(OrvaneDocumentTest, BindingJsonNeedsModuleAndPinAndWritesTheStationOnlyWhenPresent) {
    EXPECT_EQ(OrvaneBinding(3, 1).toJson().dump(), R"({"module":3,"pin":1})");
    EXPECT_EQ(OrvaneBinding(3, 1, "").toJson().dump(), R"({"module":3,"pin":1,"station":""})");
    const auto read = [](const char* text) {
        return OrvaneBinding::fromJson(nlohmann::json::parse(text));
    };
    EXPECT_EQ(read(R"({"module":3,"pin":1,"station":"A"})"), OrvaneBinding(3, 1, "A"));
    // A station of the wrong type is treated as absent and does not spoil the binding, whereas a
    // missing module or pin does.
    EXPECT_EQ(read(R"({"module":3,"pin":1,"station":7})"), OrvaneBinding(3, 1));
    EXPECT_EQ(read(R"({"module":3})"), std::nullopt);
    EXPECT_EQ(read(R"({"pin":1})"), std::nullopt);
    // JSON numbers are clamped to the int range, unlike the numbers in keys, which are dropped
    // when they do not fit.
    EXPECT_EQ(read(R"({"module":3,"pin":1e12})"), OrvaneBinding(3, 2147483647));
    // An absent and an empty station are different bindings, and here their hashes differ too.
    EXPECT_NE(OrvaneBindingHash{}(OrvaneBinding(3, 1)),
              OrvaneBindingHash{}(OrvaneBinding(3, 1, "")));
}

} // namespace
} // namespace tarvik

/*
 * Checks the JSON form of a project tree: an envelope with format, version and root, where each
 * element is an object with a name and optional attrs, children and text. Trees built with
 * element() go through the writer and are compared as bytes, while JSON texts go through the
 * reader and are compared as trees or must fail with a FormatError. The last tests join both
 * directions, also with XML in between, so a change to the writer's layout has to be matched in
 * the reader. Depth and element limits come from XmlReader.
 */
#include "project/TarvikFileFormat.h"

#include "core/project/TreeEquality.h"
#include "core/project/XmlFixture.h"
#include "project/XmlReader.h"
#include "project/XmlWriter.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <string>

namespace tarvik {
namespace {

using testing::element;
using testing::treeDifference;

// The root is pasted in as raw text, so callers can also pass broken JSON. There is no final line
// break; comparisons with the writer's output add it.
std::string document(const std::string& root) {
    return "{\"format\":\"tarvik-project\",\"version\":1,\"root\":" + root + "}";
}

TEST(TarvikFileFormatTest, WritesTheLayoutCompactly) {
    // Covers what a simpler layout would lose: a repeated attribute name, and an empty text as
    // opposed to none. EMPTY gets "text":"" while ABSENT has no text key; empty attrs and children
    // are left out as well.
    const auto tree = element("QVN_PROJ", {{"NAME", "Semafor"}, {"NAME", "x\r\n\"y\""}},
                              {element("PAGES", {}, {element("PAGE", {{"CAPTION", "List 1"}})}),
                               element("EMPTY", {}, {}, ""), element("ABSENT")},
                              "t");
    EXPECT_EQ(TarvikFileFormat::write(*tree),
              "{\"format\":\"tarvik-project\",\"version\":1,\"root\":{\"name\":\"QVN_PROJ\","
              "\"attrs\":[[\"NAME\",\"Semafor\"],[\"NAME\",\"x\\r\\n\\\"y\\\"\"]],"
              "\"children\":[{\"name\":\"PAGES\",\"children\":[{\"name\":\"PAGE\",\"attrs\":"
              "[[\"CAPTION\",\"List 1\"]]}]},{\"name\":\"EMPTY\",\"text\":\"\"},"
              "{\"name\":\"ABSENT\"}],\"text\":\"t\"}}\n");
}

// Builds the expected JSON a second way, recursively and without the writer. ordered_json dumps
// keys in the order they were inserted, so the order of the steps below is the key order in the
// output.
nlohmann::ordered_json asOrderedJson(const XmlNode& node) {
    nlohmann::ordered_json object;
    object["name"] = node.name;
    if (!node.attributes.empty()) {
        object["attrs"] = nlohmann::ordered_json::array();
        for (const auto& [name, value] : node.attributes) {
            // Attributes are pairs in an array, not members of an object, so repeated names and
            // their order survive.
            object["attrs"].push_back(nlohmann::ordered_json::array({name, value}));
        }
    }
    if (!node.children.empty()) {
        for (const auto& child : node.children) {
            // The new entry starts as null and the first push_back turns it into an array.
            object["children"].push_back(asOrderedJson(*child));
        }
    }
    if (node.text) {
        object["text"] = *node.text;
    }
    return object;
}

// The writer streams the bytes itself; they are those of nlohmann::ordered_json's dump().
TEST(TarvikFileFormatTest, WritesWhatOrderedJsonDumps) {
    // The explicit length of 10 keeps the leading NUL, which would otherwise end the string, and
    // takes in the literal's own terminator as the tenth byte. DEL and the slash are there because
    // they sit next to characters that need escaping.
    const XmlNodePtr trees[] = {
        testing::fixtureProject(),
        element("A", {{"v", std::string("\0\x01\x1F\x7F\b\f\\\"/", 10)}}, {}, ""),
    };
    for (const auto& tree : trees) {
        nlohmann::ordered_json document;
        document["format"] = "tarvik-project";
        document["version"] = 1;
        document["root"] = asOrderedJson(*tree);
        EXPECT_EQ(TarvikFileFormat::write(*tree), document.dump() + "\n");
    }
}

TEST(TarvikFileFormatTest, WritesNonAsciiAsUtf8AndControlsEscaped) {
    // The length counts bytes, not letters: k is 1, ů and ň are 2 each, then tab, 0x01 and NUL,
    // which makes 8.
    const auto tree = element("Č", {{"ž", std::string("kůň\t\x01\0", 8)}});
    EXPECT_EQ(TarvikFileFormat::write(*tree),
              document("{\"name\":\"Č\",\"attrs\":[[\"ž\",\"kůň\\t\\u0001\\u0000\"]]}") + "\n");
}

TEST(TarvikFileFormatTest, RecognisesJsonByItsFirstByte) {
    // A complete byte order mark and then white space may come before the brace. Two of its three
    // bytes are not skipped, and an array does not count because the envelope is an object.
    // Nothing after the brace is examined, so an unfinished document still passes.
    const struct {
        std::string bytes;
        bool json;
    } cases[] = {
        {"{}", true},
        {" \r\n\t{", true},
        {"\xEF\xBB\xBF{", true},
        {"\xEF\xBB\xBF \n{", true},
        {"", false},
        {"   ", false},
        {"<?xml version=\"1.0\"?><QVN_PROJ/>", false},
        {"\xEF\xBB\xBF<QVN_PROJ/>", false},
        {"[{}]", false},
        {"\xEF\xBB{", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TarvikFileFormat::looksLikeJson(c.bytes), c.json) << c.bytes;
    }
}

// The label is shown when a case fails; expected is the tree that the JSON must produce.
struct GoodCase {
    const char* label;
    std::string json;
    XmlNodePtr expected;
};

TEST(TarvikFileFormatTest, ReadsDocuments) {
    const GoodCase cases[] = {
        {"smallest", document("{\"name\":\"A\"}"), element("A")},
        {"BOM, white space and a final line break",
         "\xEF\xBB\xBF\n{ \"format\" : \"tarvik-project\",\r\n \"version\" : 1, \"root\" : "
         "{\"name\":\"A\"} }\n",
         element("A")},
        {"keys in any order",
         "{\"root\":{\"text\":\"t\",\"children\":[{\"name\":\"B\"}],\"attrs\":[[\"x\",\"1\"]],"
         "\"name\":\"A\"},\"version\":1,\"format\":\"tarvik-project\"}",
         element("A", {{"x", "1"}}, {element("B")}, "t")},
        {"empty lists", document("{\"name\":\"A\",\"attrs\":[],\"children\":[]}"), element("A")},
        {"empty versus absent text",
         document(
             "{\"name\":\"A\",\"children\":[{\"name\":\"B\",\"text\":\"\"},{\"name\":\"C\"}]}"),
         element("A", {}, {element("B", {}, {}, ""), element("C")})},
        {"repeated attributes and escapes",
         document(
             "{\"name\":\"A\",\"attrs\":[[\"X\",\"1\"],[\"X\",\"\\r\\n\\u017e\\ud83d\\ude00\"]]}"),
         element("A", {{"X", "1"}, {"X", "\r\nž\xF0\x9F\x98\x80"}})},
        {"NUL in a value", document("{\"name\":\"A\",\"text\":\"a\\u0000b\"}"),
         element("A", {}, {}, std::string("a\0b", 3))},
        {"keys and names written with escapes",
         "{\"form\\u0061t\":\"tarvik\\u002dproject\",\"version\":1,\"root\":{\"n\\u0061me\":"
         "\"\\u0041\",\"attrs\":[[\"\\u0058\",\"\\/\"]],\"children\":[{\"name\":\"B\\u0031\"}]}}",
         element("A", {{"X", "/"}}, {element("B1")})},
        {"white space between every token",
         " { \"format\" : \"tarvik-project\" , \"version\" : 1 , \"root\" : { \"name\" : \"A\" ,"
         " \"attrs\" : [ [ \"x\" , \"1\" ] ] , \"children\" : [ { \"name\" : \"B\" } ] } }\t",
         element("A", {{"x", "1"}}, {element("B")})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        XmlNodePtr tree;
        // The assertion stops the test on an exception, as the tree would be null and the
        // comparison below dereferences it.
        ASSERT_NO_THROW(tree = TarvikFileFormat::read(c.json));
        // The result is empty for equal trees and otherwise describes the difference, so it is
        // dereferenced only in the failure message.
        const auto difference = treeDifference(*c.expected, *tree);
        EXPECT_FALSE(difference) << *difference;
    }
}

// The detail is just a fragment of the expected message, so the wording around it can change
// without touching the table.
struct BadCase {
    const char* label;
    std::string json;
    const char* detail;
};

// Makes a chain of exactly depth elements: the innermost one is written between the loops, and
// each loop runs depth - 1 times. Depth 3 gives two opened parents, one leaf and two closings.
// Built with loops, so 100,000 levels need no recursion here.
std::string nestedChildren(std::size_t depth) {
    std::string root;
    for (std::size_t i = 1; i < depth; ++i) {
        root += "{\"name\":\"a\",\"children\":[";
    }
    root += "{\"name\":\"a\"}";
    for (std::size_t i = 1; i < depth; ++i) {
        root += "]}";
    }
    return document(root);
}

TEST(TarvikFileFormatTest, RefusesBrokenDocumentsWithACzechMessage) {
    const BadCase cases[] = {
        {"empty", "", "neúplný"},
        {"not JSON", "<QVN_PROJ/>", "neplatný zápis JSON na řádku 1, sloupci 1"},
        {"truncated", document("{\"name\":\"A\"").substr(0, 40), "neúplný"},
        {"syntax error on line 3", "{\n\"format\":\"tarvik-project\",\n\"version\":1,,", "řádku 3"},
        {"trailing garbage", document("{\"name\":\"A\"}") + "x", "neplatný zápis JSON"},
        {"two documents", document("{\"name\":\"A\"}") + document("{\"name\":\"A\"}"),
         "neplatný zápis JSON"},
        {"top-level array", "[1]", "není objekt"},
        {"missing format", "{\"version\":1,\"root\":{\"name\":\"A\"}}", "chybí údaj \"format\""},
        {"wrong format", "{\"format\":\"other\",\"version\":1,\"root\":{\"name\":\"A\"}}",
         "není projekt Tarvik"},
        {"format not text", "{\"format\":1}", "\"format\" musí být text"},
        {"missing version", "{\"format\":\"tarvik-project\",\"root\":{\"name\":\"A\"}}",
         "chybí údaj \"version\""},
        {"version 2", "{\"format\":\"tarvik-project\",\"version\":2,\"root\":{\"name\":\"A\"}}",
         "verzi 2"},
        {"negative version", "{\"format\":\"tarvik-project\",\"version\":-1}", "verzi -1"},
        {"huge version", "{\"format\":\"tarvik-project\",\"version\":18446744073709551615}",
         "mimo rozsah"},
        {"version as text", "{\"format\":\"tarvik-project\",\"version\":\"1\"}",
         "\"version\" musí být celé číslo"},
        {"version as a fraction", "{\"format\":\"tarvik-project\",\"version\":1.0}",
         "\"version\" musí být celé číslo"},
        {"version 10", "{\"format\":\"tarvik-project\",\"version\":10,\"root\":{\"name\":\"A\"}}",
         "verzi 10"},
        {"version with an exponent",
         "{\"format\":\"tarvik-project\",\"version\":1e0,\"root\":{\"name\":\"A\"}}",
         "\"version\" musí být celé číslo"},
        {"missing root", "{\"format\":\"tarvik-project\",\"version\":1}", "chybí kořenový prvek"},
        {"root not an object", document("[]"), "\"root\" musí být objekt"},
        {"missing name", document("{\"attrs\":[]}"), "nemá název"},
        {"name not text", document("{\"name\":5}"), "\"name\" musí být text"},
        {"empty name", document("{\"name\":\"\"}"), "neplatný název prvku"},
        {"name with a space", document("{\"name\":\"A B\"}"), "neplatný název prvku \"A B\""},
        {"name with markup", document("{\"name\":\"A><x\"}"), "neplatný název prvku"},
        {"attrs not a list", document("{\"name\":\"A\",\"attrs\":{}}"), "\"attrs\" musí být pole"},
        {"attribute not a pair", document("{\"name\":\"A\",\"attrs\":[\"x\"]}"), "dvojice"},
        {"attribute with one part", document("{\"name\":\"A\",\"attrs\":[[\"x\"]]}"), "dvojice"},
        {"attribute with three parts", document("{\"name\":\"A\",\"attrs\":[[\"x\",\"1\",\"2\"]]}"),
         "dvojice"},
        {"attribute value not text", document("{\"name\":\"A\",\"attrs\":[[\"x\",1]]}"), "dvojice"},
        {"nested attribute", document("{\"name\":\"A\",\"attrs\":[[\"x\",[\"1\"]]]}"), "dvojice"},
        {"attribute name invalid", document("{\"name\":\"A\",\"attrs\":[[\"1x\",\"1\"]]}"),
         "neplatný název atributu"},
        {"children not a list", document("{\"name\":\"A\",\"children\":\"B\"}"),
         "\"children\" musí být pole"},
        {"child not an object", document("{\"name\":\"A\",\"children\":[[]]}"),
         "podřízený prvek musí být objekt"},
        {"child without name", document("{\"name\":\"A\",\"children\":[{}]}"),
         "nemá název (údaj \"name\") (v prvku A/?)"},
        {"text not text", document("{\"name\":\"A\",\"text\":null}"), "\"text\" musí být text"},
        {"unknown key", document("{\"name\":\"A\",\"value\":\"1\"}"), "neznámý údaj \"value\""},
        {"key a known one begins", document("{\"name\":\"A\",\"texts\":\"1\"}"),
         "neznámý údaj \"texts\""},
        {"key that begins a known one", document("{\"nam\":\"A\"}"), "neznámý údaj \"nam\""},
        {"unknown top-level key",
         "{\"format\":\"tarvik-project\",\"version\":1,\"extra\":0,\"root\":{\"name\":\"A\"}}",
         "neznámý údaj \"extra\""},
        {"duplicate key", document("{\"name\":\"A\",\"name\":\"B\"}"), "uveden dvakrát"},
        {"key repeated after another", document("{\"name\":\"A\",\"attrs\":[],\"attrs\":[]}"),
         "uveden dvakrát"},
        {"key repeated out of the written order",
         document("{\"name\":\"A\",\"children\":[],\"attrs\":[],\"children\":[]}"),
         "uveden dvakrát"},
        {"comma before the end of an element", document("{\"name\":\"A\",}"),
         "neplatný zápis JSON"},
        {"comma before the end of the attributes",
         document("{\"name\":\"A\",\"attrs\":[[\"x\",\"1\"],]}"), "neplatný zápis JSON"},
        {"comma before the end of the children",
         document("{\"name\":\"A\",\"children\":[{\"name\":\"B\"},]}"), "neplatný zápis JSON"},
        {"invalid UTF-8", document("{\"name\":\"A\",\"text\":\"\n\xC3\x28\"}"),
         "UTF-8 na řádku 2, sloupci 1"},
        {"encoded surrogate", document("{\"name\":\"A\",\"text\":\"\xED\xA0\x80\"}"), "UTF-8"},
        {"lone surrogate escape", document("{\"name\":\"A\",\"text\":\"\\ud800\"}"),
         "neplatný zápis JSON"},
        {"high surrogate before another escape",
         document("{\"name\":\"A\",\"text\":\"\\ud83d\\u0041\"}"), "neplatný zápis JSON"},
        {"lone low surrogate escape", document("{\"name\":\"A\",\"text\":\"\\udc00\"}"),
         "neplatný zápis JSON"},
        {"unknown escape", document("{\"name\":\"A\",\"attrs\":[[\"x\",\"\\x41\"]]}"),
         "neplatný zápis JSON"},
        {"raw control character in a string", document("{\"name\":\"A\",\"text\":\"\x01\"}"),
         "neplatný zápis JSON"},
        {"nesting beyond the limit", nestedChildren(XmlReader::maxDepth + 1), "příliš hluboko"},
        {"100,000 nested arrays", document(std::string(100000, '[')), "\"root\" musí být objekt"},
        {"100,000 nested arrays as children",
         document("{\"name\":\"A\",\"children\":" + std::string(100000, '[')),
         "podřízený prvek musí být objekt"},
        {"100,000 nested elements", nestedChildren(100000), "příliš hluboko"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        try {
            // Any exception other than FormatError escapes the handler and fails the whole test,
            // so the reader must not leak errors of another type.
            TarvikFileFormat::read(c.json);
            ADD_FAILURE() << "accepted";
        } catch (const TarvikFileFormat::FormatError& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find(c.detail), std::string::npos) << message;
            // Whatever the detail, the message has to speak of the file.
            EXPECT_NE(message.find("Soubor"), std::string::npos) << message;
        }
    }
}

// The limit is inclusive: maxDepth levels are read here, while the table of broken documents
// refuses maxDepth + 1.
TEST(TarvikFileFormatTest, AcceptsNestingUpToTheLimit) {
    const auto tree = TarvikFileFormat::read(nestedChildren(XmlReader::maxDepth));
    // Counting starts at 1 for the root, then each step down to a first child adds one.
    std::size_t depth = 1;
    for (const XmlNode* node = tree.get(); !node->children.empty();
         node = node->children[0].get()) {
        ++depth;
    }
    EXPECT_EQ(depth, XmlReader::maxDepth);
    // The writer must cope with the deepest tree that the reader lets through, and give back the
    // same bytes.
    EXPECT_EQ(TarvikFileFormat::write(*tree), nestedChildren(XmlReader::maxDepth) + "\n");
}

TEST(TarvikFileFormatTest, DeepNestingFailsFast) {
    // A million opening brackets would exhaust the stack of a parser that recursed before checking
    // the type. The text is built before the clock starts, so only the read is timed.
    const std::string json = document(std::string(1000000, '['));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(TarvikFileFormat::read(json), TarvikFileFormat::FormatError);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

TEST(TarvikFileFormatTest, RefusesMoreElementsThanTheLimit) {
    std::string root = "{\"name\":\"R\",\"children\":[";
    // Adds maxElements children under R, which makes maxElements + 1 elements. Since this must
    // fail, the root counts towards the limit.
    for (std::size_t i = 0; i < XmlReader::maxElements; ++i) {
        // The first child takes no comma; a leading one would be a syntax error and hide the limit
        // being tested.
        root += i == 0 ? "{\"name\":\"a\"}" : ",{\"name\":\"a\"}";
    }
    root += "]}";
    try {
        TarvikFileFormat::read(document(root));
        FAIL();
    } catch (const TarvikFileFormat::FormatError& error) {
        EXPECT_NE(std::string(error.what()).find("příliš mnoho prvků"), std::string::npos);
    }
}

TEST(TarvikFileFormatTest, ReadsAFiftyMegabyteAttribute) {
    // 50 shifted left by 20 bits is 52,428,800 bytes, all in one value, so the reader may not put
    // a smaller bound on string length.
    const std::size_t size = 50u << 20;
    std::string json = "{\"format\":\"tarvik-project\",\"version\":1,\"root\":"
                       "{\"name\":\"QVN_PROJ\",\"attrs\":[[\"DESCRIPTION\",\"";
    json.append(size, 'x');
    json += "\"]]}}";
    const auto tree = TarvikFileFormat::read(json);
    // Must hold before the first attribute is indexed below.
    ASSERT_EQ(tree->attributes.size(), 1u);
    EXPECT_EQ(tree->attributes[0].second.size(), size);
}

TEST(TarvikFileFormatTest, EveryTruncationIsRefused) {
    const std::string json = TarvikFileFormat::write(*testing::fixtureProject());
    // The output ends in "}" and a line break. Without the line break it is still a complete
    // document, so the loop stops one byte earlier: the longest prefix tried lacks the final
    // brace.
    for (std::size_t length = 0; length + 1 < json.size(); ++length) {
        // The prefix is a view into the full text, so the reader gets no terminator and has to
        // respect the given length.
        EXPECT_THROW(TarvikFileFormat::read(std::string_view(json).substr(0, length)),
                     TarvikFileFormat::FormatError)
            << "length " << length;
    }
}

TEST(TarvikFileFormatTest, WriterThenReaderIsTheIdentity) {
    // The small trees hold what is easily lost on the way: no text against empty text, control
    // bytes with a NUL in front, and a text of a single space.
    const XmlNodePtr trees[] = {
        testing::fixtureProject(),
        element("A"),
        element("A", {}, {}, ""),
        element("A", {{"v", std::string("\0\x1F\x7F", 3)}}, {element("B")}, " "),
    };
    for (const auto& tree : trees) {
        const std::string json = TarvikFileFormat::write(*tree);
        SCOPED_TRACE(json);
        const auto back = TarvikFileFormat::read(json);
        // Comparing trees as well as bytes matters: a loss made on the first write would give the
        // same bytes again on the second.
        const auto difference = treeDifference(*tree, *back);
        EXPECT_FALSE(difference) << *difference;
        EXPECT_EQ(TarvikFileFormat::write(*back), json);
        // A copy must write the same bytes, so copy() may not drop or reorder anything that the
        // writer outputs.
        EXPECT_EQ(TarvikFileFormat::write(*tree->copy()), json);
    }
}

// JSON -> tree -> XML -> tree -> JSON gives the same bytes, and both trees are the fixture.
TEST(TarvikFileFormatTest, FixtureSurvivesJsonXmlJsonByteForByte) {
    const auto fixture = testing::fixtureProject();
    const std::string json = TarvikFileFormat::write(*fixture);
    const auto fromJson = TarvikFileFormat::read(json);
    // The XML is made from the tree read from JSON, not from the fixture, so a loss in any of the
    // four conversions shows up in the comparisons below.
    const auto fromXml = XmlReader::parse(XmlWriter::write(*fromJson));
    const auto difference = treeDifference(*fixture, *fromXml);
    EXPECT_FALSE(difference) << *difference;
    EXPECT_EQ(TarvikFileFormat::write(*fromXml), json);
}

TEST(TarvikFileFormatTest, InvalidUtf8InATreeIsReplacedSoTheOutputReadsBack) {
    // The literal is split because a hex escape takes every hex digit that follows, and "b" is
    // one: unsplit, \xFFb would be a single oversized escape.
    const auto tree = element("A", {{"v", "a\xFF"
                                          "b"}});
    // Here the round trip changes the tree on purpose: the reader refuses invalid UTF-8, so the
    // writer puts U+FFFD in place of the bad byte. The value grows from 3 bytes to 5, with a and b
    // kept around the replacement.
    const auto back = TarvikFileFormat::read(TarvikFileFormat::write(*tree));
    EXPECT_EQ(back->attributes[0].second, "a\xEF\xBF\xBD"
                                          "b");
}

} // namespace
} // namespace tarvik

/*
 * Builds trees in memory with `element(name, attributes, children, text)` and compares the exact
 * bytes that `XmlWriter::write` returns for them. The first tests fix the layout and the escaping,
 * and the later ones feed the output to `XmlReader::parse` and compare the resulting tree with the
 * original. Writer and reader therefore form a pair here: a change to escaping or indentation on
 * one side has to keep the round trip intact on the other. Malformed UTF-8 and excessive depth are
 * the two inputs where the tree does not come back as it went in.
 */
#include "project/XmlWriter.h"

#include "core/project/TreeEquality.h"
#include "core/project/XmlFixture.h"
#include "project/XmlReader.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvik {
namespace {

using testing::element;
using testing::treeDifference;

TEST(XmlWriterTest, WritesTheDocumentLayout) {
    const auto tree = element(
        "QVN_PROJ", {{"NAME", "Semafor"}, {"PROFILE", "Braxo-P"}},
        {element("PAGES", {}, {element("PAGE", {{"CAPTION", "List 1"}})}), element("MODULES"),
         element("CONNECTIONS", {}, {element("IN_CONNECTIONS"), element("PARAM_CONNECTIONS")}),
         element("NOTE", {{"A", "1"}}, {}, "text"), element("EMPTY", {}, {}, "")});
    // Absent text and empty text are different states and must look different. MODULES has neither
    // text nor children and closes itself, while EMPTY carries an empty string and gets an opening
    // and a closing tag. Each level indents by two spaces, and text such as that of NOTE stays on
    // the line of its tags.
    EXPECT_EQ(XmlWriter::write(*tree), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                       "<QVN_PROJ NAME=\"Semafor\" PROFILE=\"Braxo-P\">\n"
                                       "  <PAGES>\n"
                                       "    <PAGE CAPTION=\"List 1\"/>\n"
                                       "  </PAGES>\n"
                                       "  <MODULES/>\n"
                                       "  <CONNECTIONS>\n"
                                       "    <IN_CONNECTIONS/>\n"
                                       "    <PARAM_CONNECTIONS/>\n"
                                       "  </CONNECTIONS>\n"
                                       "  <NOTE A=\"1\">text</NOTE>\n"
                                       "  <EMPTY></EMPTY>\n"
                                       "</QVN_PROJ>\n");
}

struct EscapeCase {
    const char* label;
    XmlNodePtr tree;
    std::string body; // the document after the declaration line
};

TEST(XmlWriterTest, EscapesAttributesAndText) {
    // Text beside children must not pick up layout white space, so the first child follows the
    // text directly and indentation starts with the second child. Text made of white space alone
    // is written as character references, and empty text as an empty CDATA section, because either
    // would otherwise look like indentation. The explicit length 3 keeps the NUL byte in the
    // string, and the split literal stops the letter b from being read as another hex digit of
    // `\xE8`.
    const EscapeCase cases[] = {
        {"markup characters in an attribute", element("A", {{"v", "<a & \"b\" 'c'>"}}),
         "<A v=\"&lt;a &amp; &quot;b&quot; 'c'&gt;\"/>\n"},
        {"line breaks and tabs in an attribute", element("A", {{"v", "1\r\n2\n3\r4\t5"}}),
         "<A v=\"1&#13;&#10;2&#10;3&#13;4&#9;5\"/>\n"},
        {"control characters", element("A", {{"v", std::string("\x01\x1F\0", 3)}}, {}, "\x02"),
         "<A v=\"&#1;&#31;&#0;\">&#2;</A>\n"},
        {"repeated attributes in order", element("A", {{"X", "1"}, {"Y", "2"}, {"X", "3"}}),
         "<A X=\"1\" Y=\"2\" X=\"3\"/>\n"},
        {"markup characters in text", element("A", {}, {}, "<a & \"b\">"),
         "<A>&lt;a &amp; &quot;b&quot;&gt;</A>\n"},
        {"line breaks in text: CR escaped, LF and TAB literal", element("A", {}, {}, "1\r\n2\t3\r"),
         "<A>1&#13;\n2\t3&#13;</A>\n"},
        {"non-ASCII is written as UTF-8", element("Č", {{"ž", "kůň"}}, {}, "ďábel"),
         "<Č ž=\"kůň\">ďábel</Č>\n"},
        {"bytes that are not UTF-8 become U+FFFD",
         element("A", {{"v", "a\xE8"
                             "b\xC3"}}),
         "<A v=\"a\xEF\xBF\xBD"
         "b\xEF\xBF\xBD\"/>\n"},
        {"text next to children", element("A", {}, {element("B"), element("C")}, "t\n"),
         "<A>t\n<B/>\n  <C/>\n</A>\n"},
        {"white-space text next to children", element("A", {}, {element("B")}, " \t\n"),
         "<A>&#32;&#9;&#10;<B/>\n</A>\n"},
        {"empty text next to children", element("A", {}, {element("B")}, ""),
         "<A><![CDATA[]]><B/>\n</A>\n"},
        {"null children are skipped", element("A", {}, {nullptr, element("B"), nullptr}, "t"),
         "<A>t<B/>\n</A>\n"},
        {"only null children", element("A", {}, {nullptr}), "<A/>\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(XmlWriter::write(*c.tree),
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + c.body);
    }
}

TEST(XmlWriterTest, WriterThenReaderIsTheIdentity) {
    // These trees hold values that plain XML handling would lose: a literal CR becomes LF in a
    // parser, white space in attributes is normalised to spaces, and `&amp;` as text has to
    // survive as five characters. Nested empty or blank text checks the same distinctions below
    // the root.
    const XmlNodePtr trees[] = {
        testing::fixtureProject(),
        element("A"),
        element("A", {}, {}, ""),
        element("A", {}, {}, " "),
        element("A", {}, {}, "\r\n\r"),
        element("A", {{"v", ""}, {"v", " \t\r\n "}, {"w", std::string("a\0b", 3)}}),
        element("A", {}, {element("B", {}, {element("C", {}, {}, "")}, "")}, "\r"),
        element("A", {}, {element("B")}, "  lead and trail  "),
        element("A", {}, {element("B", {}, {element("C")}, "\n")}, "\n"),
        element("A", {}, {element("B", {}, {}, "]]>"), element("C", {}, {}, "&amp;")}),
        element("A", {}, {}, "\xF0\x9F\x98\x80 \xE2\x80\x8B"),
    };
    for (const auto& tree : trees) {
        const std::string xml = XmlWriter::write(*tree);
        SCOPED_TRACE(xml);
        const auto back = XmlReader::parse(xml);
        const auto difference = treeDifference(*tree, *back);
        // The dereference is evaluated when the expectation fails, so an empty `difference` is not
        // read on success.
        EXPECT_FALSE(difference) << *difference;
        EXPECT_EQ(XmlWriter::write(*back), xml);
    }
}

TEST(XmlWriterTest, IsDeterministic) {
    const auto tree = testing::fixtureProject();
    const std::string first = XmlWriter::write(*tree);
    EXPECT_EQ(XmlWriter::write(*tree), first);
    // A deep copy and a reparsed tree must give the same bytes as the original, so the output may
    // depend on content but not on node identity.
    EXPECT_EQ(XmlWriter::write(*tree->copy()), first);
    EXPECT_EQ(XmlWriter::write(*XmlReader::parse(first)), first);
}

TEST(XmlWriterTest, WritesTreesDeeperThanTheReaderAccepts) {
    const std::size_t depth = 3 * XmlReader::maxDepth;
    auto root = element("a");
    XmlNode* bottom = root.get();
    // Counting starts at 1 because the root is already the first level. `bottom` points at the
    // node added last, which gives one chain of `depth` elements.
    for (std::size_t i = 1; i < depth; ++i) {
        bottom = bottom->append(element("a")).get();
    }
    const std::string xml = XmlWriter::write(*root);
    const auto bottomTag = xml.find("<a/>");
    ASSERT_NE(bottomTag, std::string::npos);
    // Measures the spaces between the start of the line and the innermost tag. That element has
    // `depth - 1` ancestors, so a chain of 3 would be indented by 4. The assertion above keeps
    // `npos` out of the subtraction.
    EXPECT_EQ(bottomTag - (xml.rfind('\n', bottomTag) + 1), 2 * (depth - 1));
    EXPECT_THROW(XmlReader::parse(xml), XMLParseError);
}

TEST(XmlWriterTest, InvalidUtf8IsReplacedSoTheOutputReadsBack) {
    // FF can't start a sequence and C3 lacks its continuation byte, so each becomes one U+FFFD
    // while 28, a plain parenthesis, is kept. ED A0 80 encodes a surrogate, which UTF-8 forbids,
    // and gives one replacement per byte, three in total.
    const auto tree = element("A", {{"v", "\xFF\xC3\x28"}}, {}, "\xED\xA0\x80");
    const auto back = XmlReader::parse(XmlWriter::write(*tree));
    EXPECT_EQ(back->attributes[0].second, "\xEF\xBF\xBD\xEF\xBF\xBD(");
    EXPECT_EQ(back->text, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
}

} // namespace
} // namespace tarvik

/*
 * Checks the XML reader against tables of accepted and refused documents, then against its limits
 * and against damaged input. Accepted documents are compared node by node with trees built in
 * code, or with the fixture project after a trip through the writer. Refused ones must throw
 * XMLParseError, and many checks also look at its Czech message, which names the line and column.
 * The remaining tests cover depth, element count, large values, cut documents and random bytes.
 */
#include "project/XmlReader.h"

#include "core/project/TreeEquality.h"
#include "core/project/XmlFixture.h"
#include "project/XmlWriter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <string>

namespace tarvik {
namespace {

using testing::element;
using testing::treeDifference;

// One accepted document and the tree it must give.
struct GoodCase {
    const char* label;
    std::string xml;
    // Compared exactly, so a missing text and an empty one count as different, and so does the
    // order of repeated attributes.
    XmlNodePtr expected;
};

TEST(XmlReaderTest, ReadsWellFormedDocuments) {
    // Text next to children is gathered from its separate runs, and a run of plain white space is
    // dropped: in <A>t<B/>, line break, <C/>u v the runs "t" and "u v" join and the middle one
    // vanishes. A reference or a CDATA section makes a run count as text even if it holds only
    // white space or nothing. A leaf without children keeps its white space.
    const GoodCase cases[] = {
        {"self-closed element has no text", "<A/>", element("A")},
        {"empty element has the empty text", "<A></A>", element("A", {}, {}, "")},
        {"text", "<A>x</A>", element("A", {}, {}, "x")},
        {"white space of a leaf is its text", "<A> \n\t </A>", element("A", {}, {}, " \n\t ")},
        {"BOM and declaration", "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<A/>\n",
         element("A")},
        {"white space before the root", "\n\r\n  \t<A/>", element("A")},
        {"comments and instructions are skipped",
         "<!-- c --><?pi x?>\n<A><!--x--><B/><?p ?></A><!-- end -->\n<?z?>",
         element("A", {}, {element("B")})},
        {"comment inside a leaf keeps the empty text", "<A><!-- nic --></A>",
         element("A", {}, {}, "")},
        {"repeated attribute names in order", "<A X=\"1\" X=\"2\" Y='3' X=\"\"/>",
         element("A", {{"X", "1"}, {"X", "2"}, {"Y", "3"}, {"X", ""}})},
        {"predefined entities and character references",
         "<A v=\"&lt;&gt;&amp;&quot;&apos;&#65;&#x42;&#x10FFFF;&#xe9;\">&lt;t&gt; &amp;</A>",
         element("A", {{"v", "<>&\"'AB\xF4\x8F\xBF\xBF\xC3\xA9"}}, {}, "<t> &")},
        {"literal line breaks and tabs in attributes become spaces", "<A v=\"a\r\nb\rc\nd\te\"/>",
         element("A", {{"v", "a b c d e"}})},
        {"escaped line breaks and tabs in attributes are kept", "<A v=\"a&#13;&#10;b&#9;c&#xA;\"/>",
         element("A", {{"v", "a\r\nb\tc\n"}})},
        {"line ends in text become LF", "<A>a\r\nb\rc\n\r</A>",
         element("A", {}, {}, "a\nb\nc\n\n")},
        {"escaped CR in text is kept", "<A>a&#13;\nb</A>", element("A", {}, {}, "a\r\nb")},
        {"CDATA", "<A><![CDATA[<x> & ]]]]><![CDATA[>\r\n]]></A>",
         element("A", {}, {}, "<x> & ]]>\n")},
        {"indentation between children is not text", "<A>\n  <B/>\r\n  <C>\n  </C>\n</A>",
         element("A", {}, {element("B"), element("C", {}, {}, "\n  ")})},
        {"indentation longer than a block", "<A>\n" + std::string(40, ' ') + "\t<B/>\n</A>",
         element("A", {}, {element("B")})},
        {"a long run of white space before a character is text",
         "<A>\n" + std::string(17, ' ') + "t\t\n<B/></A>",
         element("A", {}, {element("B")}, "\n" + std::string(17, ' ') + "t\t\n")},
        {"a long run of white space and CR is indentation",
         "<A>" + std::string(20, ' ') + "\r\n<B/></A>", element("A", {}, {element("B")})},
        {"mixed content joins the text runs", "<A>t<B/>\n  <C/>u v\n</A>",
         element("A", {}, {element("B"), element("C")}, "tu v\n")},
        {"a white-space reference next to children is text", "<A>&#32;<B/>\n</A>",
         element("A", {}, {element("B")}, " ")},
        {"an empty CDATA section next to children is the empty text", "<A><![CDATA[]]><B/>\n</A>",
         element("A", {}, {element("B")}, "")},
        {"a run with text keeps its white space", "<A>\n  t\n  <B/>\n</A>",
         element("A", {}, {element("B")}, "\n  t\n  ")},
        {"spaces inside tags", "<A  x = \"1\"\n\ty='2' ></A >",
         element("A", {{"x", "1"}, {"y", "2"}}, {}, "")},
        {"non-ASCII names and values", "<Čas ř=\"žluťoučký kůň\">ďábel</Čas>",
         element("Čas", {{"ř", "žluťoučký kůň"}}, {}, "ďábel")},
        {"names with digits, dots, dashes and colons", "<a:b-1.c _x=\"\"/>",
         element("a:b-1.c", {{"_x", ""}})},
        {"decoded and plain values mixed",
         "<A a=\"&amp;\" b=\"x\" c=\"y\tz\" d=\"w\" e=\"&#65;\"/>",
         element("A", {{"a", "&"}, {"b", "x"}, {"c", "y z"}, {"d", "w"}, {"e", "A"}})},
        {"quotes of the other kind inside a value", "<A v='say \"hi\"' w=\"it's\"/>",
         element("A", {{"v", "say \"hi\""}, {"w", "it's"}})},
        {"> in text and attributes", "<A v=\"a>b\">c>d]]>e</A>",
         element("A", {{"v", "a>b"}}, {}, "c>d]]>e")},
        {"unknown elements are kept",
         "<QVN_PROJ><FOO bar=\"1\"><BAZ>t</BAZ></FOO><PAGES/></QVN_PROJ>",
         element(
             "QVN_PROJ", {},
             {element("FOO", {{"bar", "1"}}, {element("BAZ", {}, {}, "t")}), element("PAGES")})},
        {"NUL by reference", "<A v=\"&#0;\"/>", element("A", {{"v", std::string(1, '\0')}})},
    };
    // Every document is named by its label in a failure; a thrown error or a null tree ends the
    // whole test, since there is nothing to compare then.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        XmlNodePtr tree;
        ASSERT_NO_THROW(tree = XmlReader::parse(c.xml));
        ASSERT_TRUE(tree);
        const auto difference = treeDifference(*c.expected, *tree);
        // The part after << is evaluated only when the check fails, so *difference is not read
        // while it is empty.
        EXPECT_FALSE(difference) << *difference;
    }
}

// One refused document with the fault that must be reported.
struct BadCase {
    const char* label;
    // A std::string, because some documents contain NUL bytes: std::string("<A>\0</A>", 8) keeps
    // all eight bytes, where a plain C string would end after <A>.
    std::string xml;
    const char* detail; // a part of the message
    int line;
};

TEST(XmlReaderTest, RefusesMalformedDocumentsWithACzechMessageNamingTheLine) {
    const BadCase cases[] = {
        {"empty", "", "neobsahuje žádný prvek", 1},
        {"only white space and a comment", "  \n<!-- x -->\n", "neobsahuje žádný prvek", 3},
        {"text instead of a root", "ahoj", "kořenový prvek", 1},
        {"end tag first", "</A>", "kořenový prvek", 1},
        {"lone <", "<", "nečekaně končí", 1},
        {"truncated start tag", "<A", "nečekaně končí", 1},
        {"truncated attribute", "<A v=\"1/>", "nečekaně končí", 1},
        {"unclosed root", "<A>\n<B/>\n", "nečekaně končí uvnitř prvku <A>", 3},
        {"unclosed child", "<A>\n  <B>\n</A>", "neodpovídá prvku <B>", 3},
        {"wrong end tag", "<A>\n</B>", "koncová značka </B> neodpovídá prvku <A>", 2},
        {"end tag longer than the open name", "<AB>\n</ABC>",
         "koncová značka </ABC> neodpovídá prvku <AB>", 2},
        {"end tag shorter than the open name", "<ABC>\n</AB>",
         "koncová značka </AB> neodpovídá prvku <ABC>", 2},
        {"end tag name running into the end", "<AB></AB", "uvnitř koncové značky </AB>", 1},
        {"end tag cut inside its name", "<AB></A", "uvnitř koncové značky </A>", 1},
        {"document cut inside the root name", "<QVN_PROJ", "uvnitř značky <QVN_PROJ>", 1},
        {"document cut inside an attribute name", "<A\n NAME", "uvnitř značky <A>", 2},
        {"document cut inside a value", "<A v=\"abc", "uvnitř hodnoty atributu", 1},
        {"document cut inside a value after a line break", "<A v='a\nb", "uvnitř hodnoty atributu",
         2},
        {"end tag without a name", "<AB></ AB>", "za </ chybí název prvku", 1},
        {"end tag with a bad byte after the name", "<AB></AB/>", "</AB> musí končit znakem >", 1},
        {"truncated end tag", "<A></A", "nečekaně končí", 1},
        {"second root", "<A/>\n<B/>", "nesmí být další obsah", 2},
        {"text after the root", "<A/>x", "nesmí být další obsah", 1},
        {"DOCTYPE", "<?xml version=\"1.0\"?>\n<!DOCTYPE A>\n<A/>", "DTD", 2},
        {"billion laughs",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [\n <!ENTITY lol \"lol\">\n"
         " <!ENTITY lol2 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">\n"
         " <!ENTITY lol3 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">\n"
         "]>\n<lolz>&lol3;</lolz>",
         "DTD", 2},
        {"external entity", "<!DOCTYPE A [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><A>&x;</A>",
         "DTD", 1},
        {"DOCTYPE inside the root", "<A><!DOCTYPE A></A>", "DTD", 1},
        {"entity declaration", "<A>\n<!ENTITY x \"y\"></A>", "deklarace entit", 2},
        {"unknown entity", "<A>&nbsp;</A>", "neznámá entita &nbsp;", 1},
        {"unknown entity in an attribute", "<A\n v=\"&foo;\"/>", "neznámá entita &foo;", 2},
        {"bare ampersand", "<A>a & b</A>", "&amp;", 1},
        {"unterminated reference", "<A>&amp</A>", "chybí ;", 1},
        {"reference without a number", "<A>&#;</A>", "bez čísla", 1},
        {"bad digit in a reference", "<A>&#12a;</A>", "číslice", 1},
        {"surrogate reference", "<A>&#xD800;</A>", "náhradních", 1},
        {"reference beyond Unicode", "<A>&#1114112;</A>", "mimo rozsah", 1},
        {"huge reference", "<A>&#99999999999999999999;</A>", "mimo rozsah", 1},
        {"< in an attribute", "<A v=\"<\"/>", "&lt;", 1},
        {"unquoted attribute", "<A v=1/>", "uvozovkách", 1},
        {"attribute without value", "<A v/>", "chybí =", 1},
        {"attributes not separated", "<A v=\"1\"w=\"2\"/>", "mezerou", 1},
        {"bad character in a tag", "<A %/>", "neplatný znak", 1},
        {"slash without >", "<A / >", "musí být >", 1},
        {"name starting with a digit", "<A><1B/></A>", "musí začínat značku", 1},
        {"<! garbage", "<A><!foo></A>", "neplatná značka <!", 1},
        {"unterminated comment", "<A><!-- x", "uvnitř komentáře", 1},
        {"unterminated CDATA", "<A><![CDATA[ x", "CDATA", 1},
        {"unterminated instruction", "<A><?pi", "instrukce", 1},
        {"invalid UTF-8", "<A>\n\xC3\x28</A>", "UTF-8", 2},
        {"overlong UTF-8", "<A>\xC0\xAF</A>", "UTF-8", 1},
        {"encoded surrogate", "<A>\xED\xA0\x80</A>", "UTF-8", 1},
        {"UTF-8 beyond U+10FFFF", "<A>\xF4\x90\x80\x80</A>", "UTF-8", 1},
        {"truncated UTF-8 at the end", "<A/>\xE2\x82", "UTF-8", 1},
        {"Latin-2 bytes", "<A v=\"\xE8\"/>", "UTF-8", 1},
        {"control character", "<A>\x01</A>", "řídicí znak 0x01", 1},
        {"NUL byte", std::string("<A>\0</A>", 8), "řídicí znak 0x00", 1},
        {"binary",
         std::string("\x7F"
                     "ELF\x02\x01\x01\0\0\0",
                     10),
         "řídicí znak", 1},
        {"UTF-16 with BOM", std::string("\xFF\xFE<\0A\0/\0>\0", 10), "UTF-16", 1},
        {"CR LF lines are counted once", "<A>\r\n\r\n<B></C></A>", "neodpovídá", 3},
        {"lone CR lines are counted", "<A>\r\r<B></C></A>", "neodpovídá", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        try {
            XmlReader::parse(c.xml);
            // Does not stop the test, so the remaining cases still run. An exception of another
            // type is not caught here and fails the test.
            ADD_FAILURE() << "accepted";
        } catch (const XMLParseError& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find(c.detail), std::string::npos) << message;
            // rfind with position 0 can match only at the start, so the result 0 means that the
            // message begins with this prefix. The column is left open here; later tests check it.
            EXPECT_EQ(
                message.rfind("Chyba v XML na řádku " + std::to_string(c.line) + ", sloupci ", 0),
                0u)
                << message;
        }
    }
}

// The text is checked many bytes at a time: a fault must be found, and named at its own
// column, wherever it falls in or across those blocks, and whole characters anywhere pass.
TEST(XmlReaderTest, FindsAnEncodingFaultAtEveryPlaceInALongLine) {
    // Bytes that make a document invalid, placed at many offsets in one long line.
    struct Fault {
        const char* label;
        std::string bytes;
        const char* detail;
    };
    // Each fault is followed by plain letters in the document, so a truncated sequence is cut off
    // by a following character and not by the end of the input.
    const Fault faults[] = {
        {"invalid UTF-8", "\xC3\x28", "UTF-8"},
        {"lone continuation byte", "\x80", "UTF-8"},
        {"truncated sequence", "\xE2\x82", "UTF-8"},
        {"control character", "\x1F", "řídicí znak 0x1F"},
        {"NUL byte", std::string(1, '\0'), "řídicí znak 0x00"},
        {"DEL is allowed, then a control character", "\x7F\x0B", "řídicí znak 0x0B"},
    };
    for (const auto& fault : faults) {
        SCOPED_TRACE(fault.label);
        // Moves the fault one byte at a time through 140 successive positions, so it falls at
        // every offset within a block and across the borders between blocks.
        for (std::size_t before = 0; before < 140; ++before) {
            // The filler alternates between letters and spaces, so the fault is met both after
            // ordinary text and after a run of white space.
            const std::string xml = "<A>" + std::string(before, before % 3 == 0 ? 'x' : ' ') +
                                    fault.bytes + std::string(150, 'y') + "</A>";
            // <A> fills columns 1 to 3, so the content starts at column 4. With 10 filler bytes
            // the fault is at column 14, or at 15 when an allowed DEL stands before the control
            // character.
            const std::size_t column = 4 + before + (fault.bytes[0] == '\x7F' ? 1 : 0);
            try {
                XmlReader::parse(xml);
                ADD_FAILURE() << "accepted with the fault after " << before << " bytes";
            } catch (const XMLParseError& error) {
                const std::string message = error.what();
                EXPECT_NE(message.find(fault.detail), std::string::npos) << message;
                EXPECT_EQ(message.rfind(
                              "Chyba v XML na řádku 1, sloupci " + std::to_string(column) + ":", 0),
                          0u)
                    << message;
            }
        }
    }
    for (std::size_t before = 0; before < 140; ++before) {
        // Characters of two, three and four bytes, shifted through the same positions, must pass
        // whole. The tab stays, as this is text and not an attribute.
        const std::string text = std::string(before, 'x') + "\tč\r\n€\n😀" + std::string(70, 'y');
        std::string expected = text;
        // The text has a single CR, the one in CR LF; the reader turns that pair into one LF, so
        // the expected text is one byte shorter.
        expected.replace(expected.find('\r'), 2, "\n");
        EXPECT_EQ(XmlReader::parse("<A>" + text + "</A>")->text, expected) << before;
    }
}

TEST(XmlReaderTest, ErrorNamesLineAndColumnInCharacters) {
    try {
        XmlReader::parse("<A>\n  <Č ž=\"1\"></B>\n</A>");
        // Reached only if the document is accepted.
        FAIL();
    } catch (const XMLParseError& error) {
        EXPECT_STREQ(error.what(), "Chyba v XML na řádku 2, sloupci 12: koncová značka </B> "
                                   "neodpovídá prvku <Č> otevřenému na řádku 2.");
    }
}

TEST(XmlReaderTest, ReadsTheFixtureWrittenByTheWriter) {
    const auto fixture = testing::fixtureProject();
    // The trip works only if the writer escapes what the reader would otherwise change: a plain
    // line break in an attribute is read as a space, and a plain CR in text becomes LF, while both
    // are kept as character references.
    const auto tree = XmlReader::parse(XmlWriter::write(*fixture));
    const auto difference = treeDifference(*fixture, *tree);
    EXPECT_FALSE(difference) << *difference;
}

TEST(XmlReaderTest, AcceptsNestingUpToTheLimitAndRefusesDeeper) {
    // Gives exactly depth elements inside each other, the innermost written as <a/> or <a></a>:
    // for depth 3 and a self-closed bottom, <a><a><a/></a></a>.
    auto nested = [](std::size_t depth, bool selfClosedBottom) {
        std::string xml;
        for (std::size_t i = 1; i < depth; ++i) {
            xml += "<a>";
        }
        xml += selfClosedBottom ? "<a/>" : "<a></a>";
        for (std::size_t i = 1; i < depth; ++i) {
            xml += "</a>";
        }
        return xml;
    };
    // Both forms of the innermost element are tried, so the limit has to count a self-closed
    // element like an opened one.
    for (bool selfClosed : {false, true}) {
        const auto tree = XmlReader::parse(nested(XmlReader::maxDepth, selfClosed));
        std::size_t depth = 1;
        // Walks down in a loop, starting from 1 for the root; every element but the last has one
        // child.
        for (const XmlNode* node = tree.get(); !node->children.empty();
             node = node->children[0].get()) {
            ++depth;
        }
        EXPECT_EQ(depth, XmlReader::maxDepth);
        // One level more than the limit must already fail.
        EXPECT_THROW(XmlReader::parse(nested(XmlReader::maxDepth + 1, selfClosed)), XMLParseError);
    }
}

TEST(XmlReaderTest, HundredThousandNestedElementsFailFast) {
    std::string xml;
    for (int i = 0; i < 100000; ++i) {
        xml += "<MODULE>";
    }
    for (int i = 0; i < 100000; ++i) {
        xml += "</MODULE>";
    }
    // Started after the text is built, so that only the reading is measured.
    const auto start = std::chrono::steady_clock::now();
    try {
        XmlReader::parse(xml);
        FAIL();
    } catch (const XMLParseError& error) {
        // The message must name the depth, so a refusal for some other reason does not pass.
        EXPECT_NE(std::string(error.what()).find("příliš hluboko"), std::string::npos);
    }
    // A wide bound, meant to catch a reader whose time grows out of hand and not to measure its
    // speed.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

TEST(XmlReaderTest, RefusesMoreElementsThanTheLimit) {
    std::string xml = "<R>";
    // With the root R this makes one element more than the limit. They lie side by side, so the
    // depth limit plays no part.
    for (std::size_t i = 0; i < XmlReader::maxElements; ++i) {
        xml += "<a/>";
    }
    xml += "</R>";
    try {
        XmlReader::parse(xml);
        FAIL();
    } catch (const XMLParseError& error) {
        EXPECT_NE(std::string(error.what()).find("příliš mnoho prvků"), std::string::npos);
    }
}

TEST(XmlReaderTest, ReadsAFiftyMegabyteAttribute) {
    const std::size_t size = 50u << 20;
    std::string xml = "<QVN_PROJ><PAGE CAPTION=\"";
    xml.append(size, 'x');
    // The reference at the end makes the first value one that needs decoding, while the second can
    // be taken as it is; both paths thus meet a value of 50 MiB.
    xml += "&amp;\" TEXT=\"";
    xml.append(size, 'y');
    xml += "\"/></QVN_PROJ>";
    const auto tree = XmlReader::parse(xml);
    ASSERT_EQ(tree->children.size(), 1u);
    const auto& attributes = tree->children[0]->attributes;
    ASSERT_EQ(attributes.size(), 2u);
    // The x characters and one more, as the five bytes of &amp; become a single &.
    EXPECT_EQ(attributes[0].second.size(), size + 1);
    EXPECT_EQ(attributes[0].second.back(), '&');
    EXPECT_EQ(attributes[1].second.size(), size);
}

TEST(XmlReaderTest, EveryTruncationOfADocumentIsRefused) {
    const std::string xml = XmlWriter::write(*testing::fixtureProject());
    // Ends at the last >, so white space after the root, if the writer adds some, is left out: a
    // document cut there would still be well formed.
    const std::size_t complete = xml.rfind('>') + 1;
    // Starts from the empty document and stops one byte short of the complete one, whose reading
    // is checked after the loop.
    for (std::size_t length = 0; length < complete; ++length) {
        EXPECT_THROW(XmlReader::parse(std::string_view(xml).substr(0, length)), XMLParseError)
            << "length " << length;
    }
    EXPECT_NO_THROW(XmlReader::parse(std::string_view(xml).substr(0, complete)));
}

TEST(XmlReaderTest, RandomBytesGiveOnlyTheTypedError) {
    // The fixed seed gives the same documents on every run, so a failure can be repeated.
    std::mt19937 random(20240601);
    // Mostly characters that mean something in XML, so random strings get further into the reader
    // than plain noise. The two bytes of é are drawn separately and so also give broken UTF-8.
    const std::string alphabet = "<>/=\"'&;#x!-?[]ABC \n\r\t\xC3\xA9";
    for (int round = 0; round < 3000; ++round) {
        std::string bytes;
        const int length = static_cast<int>(random() % 64);
        for (int i = 0; i < length; ++i) {
            // Even rounds take bytes of any value, odd rounds take them from the alphabet.
            bytes.push_back(round % 2 == 0 ? static_cast<char>(random() & 0xFF)
                                           : alphabet[random() % alphabet.size()]);
        }
        try {
            // Either outcome is accepted, a tree or XMLParseError; an exception of any other type
            // leaves the loop and fails the test.
            XmlReader::parse(bytes);
        } catch (const XMLParseError&) {
        }
    }
}

} // namespace
} // namespace tarvik

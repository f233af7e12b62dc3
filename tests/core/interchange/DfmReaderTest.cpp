/*
 * Checks the reader of Delphi form text: objects with properties and children, each kind of value,
 * and the errors for malformed input. valueOf and errorOf wrap parse so that the tables can hold
 * just a text and its result. Errors are compared by what was expected and on which line, because
 * that is what a user needs to find the spot. Two limits, on nesting and on the number of parts,
 * are probed exactly at the bound and one step past it. The last test covers the decoding of raw
 * bytes to text.
 */
#include "interchange/DfmReader.h"

#include "catalog/Cp1250.h"
#include "interchange/DfmError.h"
#include "interchange/DfmSizeError.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvik {
namespace {

// Sets the text as the single property of a form. A text that swallowed the closing end would make
// parse throw.
DfmValue valueOf(const std::string& text) {
    const auto root = DfmReader::parse("object F: TForm\n  Value = " + text + "\nend\n");
    return root->properties.at("Value");
}

DfmError errorOf(const std::string& text) {
    try {
        DfmReader::parse(text);
    } catch (const DfmError& error) {
        return error;
    }
    ADD_FAILURE() << "read without error: " << text;
    return {"", 0};
}

TEST(DfmReaderTest, ReadsHeadersChildrenAndKeywordsInAnyCase) {
    // Covers the openers object, inherited and inline in mixed case, a position in brackets, and a
    // header with a class but no name. Reading stops at the root's END, so the open parenthesis
    // after it is no error.
    const auto root = DfmReader::parse("OBJECT Form1: TForm1\r\n"
                                       "  Caption = 'Hlavní'\r\n"
                                       "  inherited Panel1: TPanel [2]\r\n"
                                       "    Object TLabel\r\n"
                                       "    End\r\n"
                                       "  end\r\n"
                                       "  inline TBevel\r\n"
                                       "  end\r\n"
                                       "END trailing text that is ignored (");
    EXPECT_EQ(root->name, "Form1");
    EXPECT_EQ(root->className, "TForm1");
    EXPECT_EQ(*root->property("Caption"), DfmValue::string("Hlavní"));
    ASSERT_EQ(root->children.size(), 2U);
    EXPECT_EQ(root->children[0]->name, "Panel1");
    EXPECT_EQ(root->children[0]->className, "TPanel");
    ASSERT_EQ(root->children[0]->children.size(), 1U);
    // A property path spelled as an object keyword opens a child.
    EXPECT_EQ(root->children[0]->children[0]->name, "");
    // With a single word after the keyword, that word is the class and the name stays empty.
    EXPECT_EQ(root->children[0]->children[0]->className, "TLabel");
    EXPECT_EQ(root->children[1]->className, "TBevel");
    EXPECT_TRUE(root->children[1]->name.empty());
}

TEST(DfmReaderTest, ReadsEveryValueKind) {
    struct Case {
        const char* text;
        DfmValue expected;
    };
    // Quoted pieces and #codes join into one string: #49#50 are the characters 1 and 2, and #268
    // is a Unicode code point. A number is an integer unless it has a point or an exponent, so "2"
    // and "2.0" differ. In "3s" the suffix is dropped. Commas in a set may be missing, and in
    // "{ABC}" the odd last digit is ignored. The first item of the last row is empty but still
    // counts.
    const Case cases[] = {
        {"'a' +\n  'b'", DfmValue::string("ab")},
        {"'Cena: '#49#50", DfmValue::string("Cena: 12")},
        {"''", DfmValue::string("")},
        {"'It''s'", DfmValue::string("It's")},
        {"#268'erpadlo'", DfmValue::string("Čerpadlo")},
        {"'line\nbreak'", DfmValue::string("line\nbreak")},
        {"1.5", DfmValue::real(1.5)},
        {"2", DfmValue::integer(2)},
        {"2.0", DfmValue::real(2.0)},
        {"-11", DfmValue::integer(-11)},
        {"+7", DfmValue::integer(7)},
        {"1E-05", DfmValue::real(1e-05)},
        {"3s", DfmValue::integer(3)},
        {"9223372036854775807", DfmValue::integer(9223372036854775807)},
        {"1e999", DfmValue::real(std::numeric_limits<double>::infinity())},
        {"clRed", DfmValue::ident("clRed")},
        {"[a, b,c]", DfmValue::set({"a", "b", "c"})},
        {"[a b]", DfmValue::set({"a", "b"})},
        {"[]", DfmValue::set({})},
        {"(\n 1\n 'x' (y))", DfmValue::list({DfmValue::integer(1), DfmValue::string("x"),
                                             DfmValue::list({DfmValue::ident("y")})})},
        {"{0A 1b\n FF}", DfmValue::binary({0x0A, 0x1B, 0xFF})},
        {"{ABC}", DfmValue::binary({0xAB})},
        {"{}", DfmValue::binary({})},
        {"<>", DfmValue::collection({})},
        {"<ITEM end item Signal = 3 Name = 'a' end>",
         DfmValue::collection(
             {{}, {{"Signal", DfmValue::integer(3)}, {"Name", DfmValue::string("a")}}})},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(valueOf(c.text), c.expected) << c.text;
    }
    // A string never equals an identifier of the same text.
    EXPECT_NE(DfmValue::string("clRed"), DfmValue::ident("clRed"));
}

TEST(DfmReaderTest, LaterPropertyReplacesEarlierOne) {
    // The text has no line break after the last end, which must not matter.
    const auto root = DfmReader::parse("object F: TForm\n Tag = 1\n Tag = 2\nend");
    EXPECT_EQ(*root->property("Tag"), DfmValue::integer(2));
}

TEST(DfmReaderTest, FaultsNameWhatWasExpectedAndTheLine) {
    struct Case {
        const char* text;
        const char* expected;
        int line;
    };
    const Case cases[] = {
        {"form F: TForm\nend", "object", 1},
        {"object F: TForm\n Caption = 'a' 'b'\nend", "identifier", 2},
        {"object F: TForm\n\n Value = 3cm\nend", "=", 4},
        {"object F: TForm\n Value = #55296\nend", "#code", 2},
        {"object F: TForm\n Value = #1114112\nend", "#code", 2},
        {"object F: TForm\n Value = #\nend", "#code", 2},
        {"object F: TForm\n Value = #99999999999\nend", "#code", 2},
        {"object F: TForm\n Value = -\nend", "number", 2},
        {"object F: TForm\n Value = 1.2.3\nend", "number", 2},
        {"object F: TForm\n Value = 9223372036854775808\nend", "number", 2},
        {"object F: TForm\n Value = 'open\n\nend", "'", 2},
        {"object F: TForm\n Value = {00\n11", "}", 3},
        {"object F: TForm\n Value = (1\n", ")", 3},
        {"object F: TForm\n Value = <foo end>\nend", "item", 2},
        {"object F: TForm\n Value = <item\n A = 1\n", "end", 4},
        {"object F: TForm\n Value = [a,\n", "identifier", 3},
        {"object F: TForm\n Value = \n", "value", 3},
        {"object F: TForm\n Value = ?\nend", "value", 2},
        {"object F: TForm\n Left = 1\n", "end", 3},
        {"object F: TForm [1\n Left = 1\nend", "end", 1},
        {"object : TForm\nend", "identifier", 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(errorOf(c.text), DfmError(c.expected, c.line)) << c.text;
    }
    EXPECT_EQ(DfmError("end", 3).describe(), "unexpected(\"end\", line: 3)");
}

// Each object opens on a line of its own, so the line number of an error equals the depth reached.
std::string nestedObjects(int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) {
        text += "object O: T\n";
    }
    for (int i = 0; i < depth; ++i) {
        text += "end\n";
    }
    return text;
}

std::string nestedValues(int depth, char open, char close) {
    std::string text = "object F: TForm\n V = ";
    // Counting starts at 1 because the root object is already the first level: a depth of 3 gives
    // "((0))" inside the form.
    for (int i = 1; i < depth; ++i) {
        // A collection can't hold a bare value, so each level needs an item with a property to
        // carry the next one.
        text += open == '<' ? "<item V = " : std::string(1, open);
    }
    text += "0";
    for (int i = 1; i < depth; ++i) {
        text += close == '>' ? " end>" : std::string(1, close);
    }
    return text + "\nend\n";
}

// Recursion depth is bounded so that a crafted file cannot overflow the stack: the root object
// counts as the first level, every object, list and collection inside it as one more.
TEST(DfmReaderTest, NestingStopsAtTheLimit) {
    const int limit = DfmReader::maxNesting;
    EXPECT_NO_THROW(DfmReader::parse(nestedObjects(limit)));
    // The error is at the header of the first object too many, on line limit + 1.
    EXPECT_EQ(errorOf(nestedObjects(limit + 1)), DfmError("end", limit + 1));
    for (const auto& [open, close] : {std::pair{'(', ')'}, std::pair{'<', '>'}}) {
        EXPECT_NO_THROW(DfmReader::parse(nestedValues(limit, open, close))) << open;
        EXPECT_EQ(errorOf(nestedValues(limit + 1, open, close)).expected(), "end") << open;
    }
    // Far past the limit it still fails cleanly instead of running out of stack.
    EXPECT_EQ(errorOf(std::string(1'000'000, '(').insert(0, "object F: T\n V = ")).expected(),
              "end");
}

// Every object, property and item of a list, collection or set is one part; a text of more parts
// than the limit is refused where the first part too many stands, whatever its kind.
TEST(DfmReaderTest, PartsStopAtTheLimit) {
    // Worked through for the list: the object, the property L, the items 1, 2 and the inner list,
    // then 3 and 4, make 7. For the collection it is the object, C, two items and the property A,
    // which makes 5. Binary data adds nothing beyond its property, so D counts once whatever its
    // length.
    const struct {
        const char* text;
        std::size_t parts;
    } cases[] = {
        {"object F: T\nend\n", 1},
        {"object F: T\n A = 1\n B = 'x'\nend\n", 3},
        {"object F: T\n object G: T\n end\n object H: T\n end\nend\n", 3},
        {"object F: T\n L = (1 2 (3 4))\nend\n", 7},
        {"object F: T\n C = <item A = 1 end item end>\nend\n", 5},
        {"object F: T\n S = [a, b, c]\n D = {00FF}\nend\n", 6},
    };
    for (const auto& c : cases) {
        // A text with exactly as many parts as allowed is read, and with one fewer it is refused.
        EXPECT_NO_THROW(DfmReader::parse(c.text, c.parts)) << c.text;
        try {
            DfmReader::parse(c.text, c.parts - 1);
            ADD_FAILURE() << "read within " << c.parts - 1 << " parts: " << c.text;
        } catch (const DfmSizeError& error) {
            EXPECT_EQ(error.limit(), c.parts - 1);
            EXPECT_GE(error.line(), 1);
        }
    }
}

TEST(DfmReaderTest, TextDecodesUtf8ThenWindows1250ThenReplaces) {
    struct Case {
        std::string bytes;
        std::string text;
    };
    // The second row is not valid UTF-8, because the byte C8 must be followed by a continuation
    // byte and 65 is none. Read as Windows-1250 it gives the same word as the first row.
    const Case cases[] = {
        {"Čerpadlo", "Čerpadlo"},
        {"\xC8\x65\x72\x70\x61\x64\x6C\x6F", "Čerpadlo"},
        // 0x81 is undefined in Windows-1250, so the bytes are broken UTF-8 with a replacement.
        {"a\x81\xC8", "a\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DfmReader::text(c.bytes), c.text) << c.bytes;
    }
    // The strict conversion gives no result for a byte the code page leaves undefined, which is
    // what lets text() move on to replacement characters.
    EXPECT_FALSE(cp1250ToUtf8Strict("\x98").has_value());
    EXPECT_EQ(cp1250ToUtf8Strict("\x9A"), "š");
}

} // namespace
} // namespace tarvik

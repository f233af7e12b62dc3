/*
 * Checks the text form of component trees from two sides: exact strings for literals, single
 * values, line lengths and property order, then whole trees that are written and read again.
 * Single values go through valueText, which wraps them in a tiny object and cuts that frame off,
 * so the tables hold just the text of a value. The last two tests judge the writer by its readers:
 * DfmReader must rebuild an equal tree, and Free Pascal must accept the text, which needs fpc on
 * the machine.
 */
#include "interchange/DfmWriter.h"

#include "interchange/DfmError.h"
#include "interchange/DfmReader.h"

#include "ToolFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tarvik {
namespace {

// Writes an object with the single property V and returns what stands between the equals sign and
// the closing end line. The head is compared, the tail is cut by its length, so a value over
// several lines keeps its breaks and indents.
std::string valueText(const DfmValue& value) {
    DfmObject object("F", "TForm", {{"V", value}});
    const std::string text = DfmWriter::write(object, "object");
    const std::string prefix = "object F: TForm\r\n  V = ";
    const std::string suffix = "\r\nend\r\n";
    EXPECT_EQ(text.substr(0, prefix.size()), prefix);
    return text.substr(prefix.size(), text.size() - prefix.size() - suffix.size());
}

// Codes stand outside the quotes and are decimal: Č is U+010C, so it becomes #268 and the quote
// opens after it. Neighbouring codes join without a plus sign, a quote inside the text is doubled,
// and 0x7F is coded because ~ is the last printable character.
TEST(DfmWriterTest, LiteralsQuotePrintableAsciiAndCodeTheRest) {
    struct Case {
        const char* text;
        const char* literal;
    };
    const Case cases[] = {
        {"", "''"},
        {"Ahoj", "'Ahoj'"},
        {"It's", "'It''s'"},
        {"Čerpadlo 1", "#268'erpadlo 1'"},
        {"a\r\nb", "'a'#13#10'b'"},
        {"~\x7F", "'~'#127"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DfmWriter::literal(c.text), c.literal) << c.text;
    }
}

// Moderate reals are padded with zeros after the point, while 1e-05 and 1e300 take the exponent
// form. A member of a list or collection starts on a new line, two blanks deeper than its owner,
// and the closing bracket follows the last member without a break. The collection is given as
// Signal, A and comes out as A, Signal, so item properties are sorted too.
TEST(DfmWriterTest, WritesValueTexts) {
    struct Case {
        DfmValue value;
        const char* text;
    };
    const Case cases[] = {
        {DfmValue::real(0.1), "0.100000000000000000"},
        {DfmValue::real(1e-05), "1E-05"},
        {DfmValue::real(100.0), "100.000000000000000000"},
        {DfmValue::real(1e300), "1E+300"},
        {DfmValue::real(std::numeric_limits<double>::infinity()), "INF"},
        {DfmValue::real(-std::numeric_limits<double>::infinity()), "NEGINF"},
        {DfmValue::real(std::nan("")), "NAN"},
        {DfmValue::integer(-11), "-11"},
        {DfmValue::set({"fsBold", "fsItalic"}), "[fsBold, fsItalic]"},
        {DfmValue::set({}), "[]"},
        {DfmValue::list({}), "()"},
        {DfmValue::list({DfmValue::integer(1), DfmValue::list({DfmValue::ident("x")})}),
         "(\r\n    1\r\n    (\r\n      x))"},
        {DfmValue::collection({}), "<>"},
        {DfmValue::collection({{{"Signal", DfmValue::integer(3)}, {"A", DfmValue::ident("b")}}}),
         "<\r\n    item\r\n      A = b\r\n      Signal = 3\r\n    end>"},
        {DfmValue::binary({}), "{}"},
        {DfmValue::binary({0x0A, 0xFF}), "{\r\n    0AFF}"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(valueText(c.value), c.text);
    }
}

TEST(DfmWriterTest, BinaryLinesHoldSixtyFourDigits) {
    const std::string text = valueText(DfmValue::binary(DfmValue::Bytes(100, 0xAB)));
    std::vector<std::size_t> lengths;
    // A data line starts after a line break and four blanks, six characters together, and ends at
    // the next break or the closing brace. 100 bytes give 200 digits: three lines of 64 and a rest
    // of 8.
    std::size_t start = 0;
    while ((start = text.find("\r\n    ", start)) != std::string::npos) {
        start += 6;
        const std::size_t end = text.find_first_of("\r}", start);
        lengths.push_back(end - start);
    }
    EXPECT_EQ(lengths, (std::vector<std::size_t>{64, 64, 64, 8}));
}

// Left, Top and Height lead although two of them are given last. The others follow by character
// code, where capitals come before small letters, so Font.Color precedes alignment.
TEST(DfmWriterTest, PlacesPositionFirstThenSortsByScalars) {
    auto child = std::make_shared<DfmObject>("L", "TLabel");
    DfmObject root("Form1", "TForm1",
                   {{"Height", DfmValue::integer(4)},
                    {"Caption", DfmValue::string("c")},
                    {"alignment", DfmValue::ident("taCenter")},
                    {"Font.Color", DfmValue::ident("clRed")},
                    {"Left", DfmValue::integer(1)},
                    {"Top", DfmValue::integer(2)}},
                   {child});
    EXPECT_EQ(DfmWriter::write(root, "inline"), "inline Form1: TForm1\r\n"
                                                "  Left = 1\r\n"
                                                "  Top = 2\r\n"
                                                "  Height = 4\r\n"
                                                "  Caption = 'c'\r\n"
                                                "  Font.Color = clRed\r\n"
                                                "  alignment = taCenter\r\n"
                                                "  object L: TLabel\r\n"
                                                "  end\r\n"
                                                "end\r\n");
    // An empty name leaves nothing between the blank and the colon, which reads as no name.
    EXPECT_EQ(DfmWriter::write(DfmObject("", "TBevel"), "object"), "object : TBevel\r\nend\r\n");
}

// Many values sit at an edge: the smallest and largest magnitudes a double can hold, a real
// without a fraction, empty text, an empty list in a list and a collection item with no
// properties. The 70 bytes take 140 digits and run over three lines, which the reader has to join.
TEST(DfmWriterTest, WrittenTreeReadsBackEqual) {
    auto inner = std::make_shared<DfmObject>(
        "Label1", "TLabel", DfmProperties{{"Caption", DfmValue::string("It's Č\n")}});
    auto panel = std::make_shared<DfmObject>(
        "Panel1", "TPanel",
        DfmProperties{{"Left", DfmValue::integer(-3)},
                      {"Scale", DfmValue::real(0.1)},
                      {"Tiny", DfmValue::real(5e-324)},
                      {"Big", DfmValue::real(-1.7976931348623157e308)},
                      {"Whole", DfmValue::real(12.0)},
                      {"Style", DfmValue::ident("vsBar")},
                      {"Font.Style", DfmValue::set({"fsBold"})},
                      {"Items.Strings", DfmValue::list({DfmValue::string(""), DfmValue::integer(1),
                                                        DfmValue::list({})})},
                      {"Signals", DfmValue::collection({{}, {{"Signal", DfmValue::integer(7)}}})},
                      {"Picture.Data", DfmValue::binary(DfmValue::Bytes(70, 0x5A))}},
        std::vector<DfmObject::Ptr>{inner});
    DfmObject root("Form1", "TForm1", {{"Caption", DfmValue::string("")}}, {panel});
    const auto back = DfmReader::parse(DfmWriter::write(root, "inline"));
    EXPECT_TRUE(DfmObject::sameTree(root, *back));
}

// Free Pascal's own form reader takes our text, converts it to the binary form and back.
TEST(DfmWriterTest, FreePascalReadsTheText) {
    auto label = std::make_shared<DfmObject>(
        "Label1", "TLabel",
        DfmProperties{
            {"Caption", DfmValue::string("It's Čerpadlo\n")},
            {"Font.Style", DfmValue::set({"fsBold", "fsItalic"})},
            {"Scale", DfmValue::real(1e-05)},
            {"Items.Strings", DfmValue::list({DfmValue::string("a"), DfmValue::integer(2)})},
            {"Signals", DfmValue::collection({{{"Signal", DfmValue::integer(7)}}, {}})},
            {"Picture.Data", DfmValue::binary(DfmValue::Bytes(40, 0xC3))}});
    DfmObject root("Form1", "TForm1",
                   {{"Left", DfmValue::integer(-3)}, {"Visible", DfmValue::ident("True")}},
                   {label});
    const ToolFolder folder("fpc");
    folder.write("form.txt", DfmWriter::write(root, "inline"));
    // Position must go back to 0 because the first conversion leaves the stream at its end, and
    // back.Free closes the file that the test reads next.
    folder.write("check.pas", std::string("program check;\n"
                                          "{$mode objfpc}\n"
                                          "uses Classes;\n"
                                          "var t, b, back: TStream;\n"
                                          "begin\n"
                                          "  t := TFileStream.Create('form.txt', fmOpenRead);\n"
                                          "  b := TMemoryStream.Create;\n"
                                          "  ObjectTextToBinary(t, b);\n"
                                          "  b.Position := 0;\n"
                                          "  back := TFileStream.Create('back.txt', fmCreate);\n"
                                          "  ObjectBinaryToText(b, back);\n"
                                          "  back.Free; b.Free; t.Free;\n"
                                          "end.\n"));
    ASSERT_EQ(folder.run("fpc -v0 check.pas >fpc.log 2>&1"), 0) << folder.read("fpc.log");
    ASSERT_EQ(folder.run("./check"), 0);
    const std::string back = folder.read("back.txt");
    // A few parts are enough, since Free Pascal lays out its own text and need not match ours byte
    // for byte.
    for (const char* part :
         {"Form1: TForm1", "Label1: TLabel", "Left = -3", "fsBold", "Signal = 7"}) {
        EXPECT_NE(back.find(part), std::string::npos) << part << "\n" << back;
    }
}

} // namespace
} // namespace tarvik

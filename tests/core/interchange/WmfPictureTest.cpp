/*
 * Checks the bytes of Windows metafiles written from simple shapes. Small readers pick single
 * header fields, and a walker splits the part after the headers into records, checking sizes on
 * the way, so that tests can compare whole records. Four setup records come first and each shape
 * then adds seven, which is how the tests find a shape's records by index. The closing test passes
 * a picture to the external tool wmf2svg and looks for the shapes in its SVG.
 */
#include "interchange/WmfPicture.h"

#include "ToolFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace tarvik {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Reads a 16-bit value, low byte first. There is no bounds check: both bytes must lie inside the
// data.
std::uint16_t word(const Bytes& data, std::size_t at) {
    return static_cast<std::uint16_t>(data[at] | (data[at + 1] << 8));
}

// The low word comes first. The high word is widened before the shift, because as a promoted int a
// value like 0x9AC6 would not fit after shifting by 16.
std::uint32_t longAt(const Bytes& data, std::size_t at) {
    return word(data, at) | (static_cast<std::uint32_t>(word(data, at + 2)) << 16);
}

// The size is left out, as it follows from the number of words. Parameters are signed so that
// coordinates compare directly; a colour half such as 0xFF00 needs a cast in the expected value.
struct Record {
    std::uint16_t function;
    std::vector<std::int16_t> words;
    bool operator==(const Record&) const = default;
};

// Walks the records after both headers, checking each size against the data and the end.
std::vector<Record> walk(const Bytes& data) {
    std::vector<Record> out;
    // The records start after the 22-byte placeable header and the 18-byte standard header.
    std::size_t at = 22 + 18;
    // The size field counts 16-bit words and excludes the placeable header: for the empty picture
    // 30 * 2 = 82 - 22.
    EXPECT_EQ(longAt(data, 22 + 6) * 2, data.size() - 22);
    while (at + 6 <= data.size()) {
        const std::uint32_t size = longAt(data, at);
        EXPECT_GE(size, 3U);
        // A record has at least three words, two for its size and one for its function. The walk
        // stops here because the expectation above does not end it, and a size of 0 would never
        // advance.
        if (size < 3 || at + size * 2 > data.size()) {
            ADD_FAILURE() << "record overruns the data at " << at;
            return out;
        }
        Record record{word(data, at + 4), {}};
        for (std::uint32_t i = 3; i < size; ++i) {
            record.words.push_back(static_cast<std::int16_t>(word(data, at + i * 2)));
        }
        at += size * 2;
        // Function 0 ends the file and must finish exactly at the last byte. It is checked but not
        // returned, so the callers' counts exclude it.
        if (record.function == 0) {
            EXPECT_EQ(at, data.size());
            return out;
        }
        out.push_back(std::move(record));
    }
    ADD_FAILURE() << "no end record";
    return out;
}

TEST(WmfPictureTest, EmptyPictureHasHeadersSetupAndEnd) {
    const WmfPicture picture(0, -5);
    EXPECT_EQ(picture.width(), 1);
    EXPECT_EQ(picture.height(), 1);
    const Bytes data = picture.metafileData();
    // 22 + 18 header bytes plus 21 words of records: 4 + 5 + 5 + 4 for the setup and 3 for the
    // end.
    ASSERT_EQ(data.size(), 82U);
    EXPECT_EQ(longAt(data, 0), 0x9AC6CDD7U);
    EXPECT_EQ(word(data, 20), 0x5771 ^ 1 ^ 1);
    EXPECT_EQ(word(data, 22), 1);
    EXPECT_EQ(word(data, 24), 9);
    EXPECT_EQ(word(data, 26), 0x0300);
    EXPECT_EQ(longAt(data, 28), 30U);
    EXPECT_EQ(word(data, 32), 2);
    // The largest record is five words long: three for size and function, and two parameters.
    EXPECT_EQ(longAt(data, 34), 5U);
    EXPECT_EQ(walk(data), (std::vector<Record>{
                              {0x0103, {8}}, {0x020B, {0, 0}}, {0x020C, {1, 1}}, {0x0102, {1}}}));
    // The checksum is an XOR, the same whichever way round the sizes stand: only the
    // sizes' own words show which is which.
    const Bytes sized = WmfPicture(100, 60).metafileData();
    EXPECT_EQ(word(sized, 10), 100);
    EXPECT_EQ(word(sized, 12), 60);
    // 100 ^ 60 is 0x58, and 0x5771 ^ 0x58 gives 0x5729.
    EXPECT_EQ(word(sized, 20), 0x5729);
}

TEST(WmfPictureTest, ColourTextsBecomeColourValues) {
    struct Case {
        const char* text;
        std::uint32_t value;
    };
    // Red lands in the lowest byte, so "#FF8000" becomes 0x000080FF. The "#" may be missing. Of
    // seven digits the lower six count, while nine digits, a sign or other characters give 0.
    const Case cases[] = {
        {"#FF8000", 0x000080FF}, {"#FF0000", 0x000000FF},  {"#zz", 0},        {"#", 0},   {"", 0},
        {"00FF00", 0x0000FF00},  {"#1FF8000", 0x000080FF}, {"#123456789", 0}, {"#-1", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WmfPicture::colorref(c.text), c.value) << c.text;
    }
}

TEST(WmfPictureTest, EveryShapeWritesItsRecords) {
    WmfPicture picture(100, 60);
    picture.addRect(1, 2, 10, 20, 2.5, "#FF0000", "#0000FF", 1.4);
    picture.addRect(0, 0, 5, 5, 0, std::nullopt, "#000000", 1);
    picture.addEllipse(-0.5, 2.5, 40000, 3, "#00FF00", std::nullopt, 0);
    picture.addPolygon({}, std::nullopt, std::nullopt, 1);
    picture.addPolyline({{1, 2}, {3.5, -4.5}}, "#102030", 2);
    const auto records = walk(picture.metafileData());
    ASSERT_EQ(records.size(), 4U + 5 * 7);
    // Cuts out the seven records of one shape: create pen, create brush, select both, draw, delete
    // both. The deletion frees slots 0 and 1, so the next shape can use the same two numbers.
    const auto itemRecords = [&](std::size_t item) {
        return std::vector<Record>(records.begin() + 4 + static_cast<std::ptrdiff_t>(item * 7),
                                   records.begin() + 4 + static_cast<std::ptrdiff_t>(item * 7 + 7));
    };
    const Record select0{0x012D, {0}}, select1{0x012D, {1}};
    const Record delete0{0x01F0, {0}}, delete1{0x01F0, {1}};
    // Drawing parameters stand in reverse order: corner height and width (twice the radius 2.5),
    // bottom 2 + 20, right 1 + 10, top, left. The pen width 1.4 is rounded to 1.
    EXPECT_EQ(itemRecords(0), (std::vector<Record>{{0x02FA, {0, 1, 0, 0, 0xFF}},
                                                   {0x02FC, {0, 0xFF, 0, 0}},
                                                   select0,
                                                   select1,
                                                   {0x061C, {5, 5, 22, 11, 2, 1}},
                                                   delete0,
                                                   delete1}));
    // With radius 0 a plain rectangle is written, which has no corner words.
    EXPECT_EQ(itemRecords(1)[4], (Record{0x041B, {5, 5, 0, 0}}));
    EXPECT_EQ(itemRecords(1)[1], (Record{0x02FC, {1, 0, 0, 0}}));
    // No line colour gives pen style 5, and no fill colour gives brush style 1; both objects are
    // still created, which keeps the count at seven.
    EXPECT_EQ(itemRecords(2)[0], (Record{0x02FA, {5, 0, 0, 0, 0}}));
    EXPECT_EQ(itemRecords(2)[1], (Record{0x02FC, {0, static_cast<std::int16_t>(0xFF00), 0, 0}}));
    // Halves round away from zero: left -0.5 becomes -1, top 2.5 becomes 3 and bottom 5.5 becomes
    // 6. The right edge 39999.5 is held to 32767.
    EXPECT_EQ(itemRecords(2)[4], (Record{0x0418, {6, 32767, 3, -1}}));
    EXPECT_EQ(itemRecords(3)[4], (Record{0x0324, {0}}));
    EXPECT_EQ(itemRecords(4)[1], (Record{0x02FC, {1, 0, 0, 0}}));
    // The point count comes first, then x before y for each point; 3.5 becomes 4 and -4.5 becomes
    // -5.
    EXPECT_EQ(itemRecords(4)[4], (Record{0x0325, {2, 1, 2, 4, -5}}));
}

// Out-of-model input is held to the limits instead of wrapping a word.
TEST(WmfPictureTest, LimitsHoldForSizesCountsAndOddNumbers) {
    const WmfPicture wide(70000, 40000);
    EXPECT_EQ(wide.width(), 32767);
    const Bytes header = wide.metafileData();
    EXPECT_EQ(word(header, 10), 32767);
    EXPECT_EQ(word(header, 12), 32767);

    const double inf = std::numeric_limits<double>::infinity();
    WmfPicture picture(10, 10);
    picture.addEllipse(std::nan(""), inf, -inf, 1, std::nullopt, "#000000", std::nan(""));
    picture.addPolyline(std::vector<WmfPicture::Point>(70000, {1, 1}), "#000000", 1);
    const auto records = walk(picture.metafileData());
    ASSERT_EQ(records.size(), 4U + 2 * 7);
    EXPECT_EQ(records[4].words[1], 0);
    // NaN becomes 0 and infinity 32767. The right edge is NaN plus minus infinity, which is NaN
    // again and so 0.
    EXPECT_EQ(records[8], (Record{0x0418, {32767, 0, 32767, 0}}));
    const Record& polyline = records[4 + 7 + 4];
    // The count is an unsigned word, while the record holds signed ones, so it is cast back before
    // comparing. Of the 70000 points 65535 are kept, and the record carries exactly that many
    // pairs.
    EXPECT_EQ(static_cast<std::uint16_t>(polyline.words[0]), 65535);
    EXPECT_EQ(polyline.words.size(), 1U + 2 * 65535);
}

TEST(WmfPictureTest, PictureDataWrapsTheMetafile) {
    WmfPicture picture(8, 8);
    picture.addRect(0, 0, 8, 8, 0, "#FFFFFF", std::nullopt, 0);
    const Bytes metafile = picture.metafileData();
    const Bytes data = picture.pictureData();
    // The prefix takes 14 bytes: one for the name length, nine for the name and four for the
    // metafile size.
    ASSERT_EQ(data.size(), 14 + metafile.size());
    EXPECT_EQ(data[0], 9);
    EXPECT_EQ(std::string(data.begin() + 1, data.begin() + 10), "TMetafile");
    EXPECT_EQ(longAt(data, 10), metafile.size());
    EXPECT_TRUE(std::equal(metafile.begin(), metafile.end(), data.begin() + 14));
}

// An independent metafile reader draws our pictures: every shape kind reaches its SVG.
TEST(WmfPictureTest, Wmf2svgReadsPicturesWithItems) {
    WmfPicture picture(120, 80);
    picture.addRect(10, 10, 50, 30, 4, "#FF8000", "#000000", 2);
    picture.addEllipse(60, 20, 40, 40, "#00FF00", "#0000FF", 1);
    picture.addPolygon({{0, 0}, {20, 0}, {10, 15}}, "#123456", std::nullopt, 1);
    picture.addPolyline({{0, 70}, {119, 70}}, "#FF0000", 3);
    const ToolFolder folder("wmf");
    folder.write("picture.wmf", picture.metafileData());
    // Needs wmf2svg on the path. A failed run ends the test here, as there would be no picture
    // worth searching.
    ASSERT_EQ(folder.run("wmf2svg -o picture.svg picture.wmf >/dev/null 2>&1"), 0);
    const std::string text = folder.read("picture.svg");
    for (const char* element : {"<rect", "<ellipse", "<polygon", "<polyline"}) {
        EXPECT_NE(text.find(element), std::string::npos) << element << "\n" << text;
    }
}

} // namespace
} // namespace tarvik

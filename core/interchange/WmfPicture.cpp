/*
 * Builds a Windows metafile in memory from simple shapes. The add methods store items in drawing
 * order with their colours already converted; metafileData turns them into records, sums the
 * record sizes for the header and writes everything out, and pictureData wraps the result with a
 * class name and a length. Numbers are written low byte first, and record sizes count 16-bit
 * words, not bytes.
 */
#include "interchange/WmfPicture.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace tarvik {

namespace {

// A metafile record: its function number and parameter words.
struct Record {
    std::uint16_t function;
    std::vector<std::uint16_t> words;

    // The 3 covers the record's own head: two words for the size and one for the function number.
    std::uint32_t size() const { return static_cast<std::uint32_t>(3 + words.size()); }
};

// Rounded half away from zero and clamped to a signed word; NaN has no place and becomes 0.
std::uint16_t coordinate(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    // Clamping comes before the cast because converting a double outside the target range is
    // undefined. A value of 40000 becomes 32767.
    const double rounded = std::clamp(std::round(value), -32768.0, 32767.0);
    return static_cast<std::uint16_t>(static_cast<std::int16_t>(rounded));
}

std::optional<std::uint32_t> colour(std::optional<std::string_view> text) {
    if (!text) {
        return std::nullopt;
    }
    return WmfPicture::colorref(*text);
}

void putWord(std::vector<std::uint8_t>& out, std::uint32_t word) {
    out.push_back(static_cast<std::uint8_t>(word));
    out.push_back(static_cast<std::uint8_t>(word >> 8));
}

// The low word goes first, so 0x00010002 is written as the bytes 02 00 01 00.
void putLong(std::vector<std::uint8_t>& out, std::uint32_t value) {
    putWord(out, value & 0xFFFF);
    putWord(out, value >> 16);
}

// The words are the number of points and then x and y of each. The count fits one word because add
// has already cut long lists.
std::vector<std::uint16_t> pointWords(const std::vector<WmfPicture::Point>& points) {
    std::vector<std::uint16_t> words;
    words.reserve(1 + 2 * points.size());
    words.push_back(static_cast<std::uint16_t>(points.size()));
    for (const auto& point : points) {
        words.push_back(coordinate(point.x));
        words.push_back(coordinate(point.y));
    }
    return words;
}

Record shapeRecord(const WmfPicture::Shape& shape) {
    if (const auto* polygon = std::get_if<WmfPicture::Polygon>(&shape)) {
        return {0x0324, pointWords(polygon->points)};
    }
    if (const auto* polyline = std::get_if<WmfPicture::Polyline>(&shape)) {
        return {0x0325, pointWords(polyline->points)};
    }
    if (const auto* e = std::get_if<WmfPicture::Ellipse>(&shape)) {
        // Parameters go in the reverse order of the drawing call: bottom, right, top, left. An
        // ellipse at left 10, top 20 with width 30 and height 40 gives 60, 40, 20, 10.
        return {0x0418,
                {coordinate(e->top + e->height), coordinate(e->left + e->width), coordinate(e->top),
                 coordinate(e->left)}};
    }
    const auto& r = std::get<WmfPicture::Rect>(shape);
    std::vector<std::uint16_t> box = {coordinate(r.top + r.height), coordinate(r.left + r.width),
                                      coordinate(r.top), coordinate(r.left)};
    // The record wants the full height and width of the corner ellipse, hence twice the radius,
    // and wants them ahead of the box. A radius of 4 puts 8, 8 in front.
    if (r.round > 0) {
        const std::uint16_t corner = coordinate(2 * r.round);
        box.insert(box.begin(), {corner, corner});
        return {0x061C, std::move(box)};
    }
    return {0x041B, std::move(box)};
}

std::vector<std::uint16_t> colourWords(std::uint32_t colour) {
    return {static_cast<std::uint16_t>(colour & 0xFFFF), static_cast<std::uint16_t>(colour >> 16)};
}

std::vector<Record> records(const WmfPicture& picture) {
    // These records set up the drawing before the first item. The extent takes the height before
    // the width, again in reverse order.
    std::vector<Record> out = {
        {0x0103, {8}},
        {0x020B, {0, 0}},
        {0x020C, {coordinate(picture.height()), coordinate(picture.width())}},
        {0x0102, {1}},
    };
    for (const auto& item : picture.items()) {
        const auto pen = colourWords(item.stroke.value_or(0));
        const auto brush = colourWords(item.fill.value_or(0));
        // An item without a stroke still gets a pen, of the style that draws nothing, and one
        // without a fill a brush of that kind. The number of objects per item is therefore
        // constant.
        out.push_back({0x02FA,
                       {static_cast<std::uint16_t>(item.stroke ? 0 : 5), coordinate(item.width), 0,
                        pen[0], pen[1]}});
        out.push_back(
            {0x02FC, {static_cast<std::uint16_t>(item.fill ? 0 : 1), brush[0], brush[1], 0}});
        // The pen is created first and takes slot 0, the brush slot 1. Both are deleted after the
        // shape, so the next item finds the same slots free and the header can declare two objects
        // however many items there are.
        out.push_back({0x012D, {0}});
        out.push_back({0x012D, {1}});
        out.push_back(shapeRecord(item.shape));
        out.push_back({0x01F0, {0}});
        out.push_back({0x01F0, {1}});
    }
    return out;
}

// Long point lists are cut so that the count fits its word.
std::vector<WmfPicture::Point> bounded(std::vector<WmfPicture::Point> points) {
    if (points.size() > WmfPicture::maxPoints) {
        points.resize(WmfPicture::maxPoints);
    }
    return points;
}

} // namespace

// Both sizes are kept to at least 1, so the window extent is never zero or negative.
WmfPicture::WmfPicture(int width, int height)
    : m_width(std::clamp(width, 1, maxSize)), m_height(std::clamp(height, 1, maxSize)) {}

// The other add methods all pass through here, so the limit on points holds for each stored item.
void WmfPicture::add(Item item) {
    if (auto* polygon = std::get_if<Polygon>(&item.shape)) {
        polygon->points = bounded(std::move(polygon->points));
    } else if (auto* polyline = std::get_if<Polyline>(&item.shape)) {
        polyline->points = bounded(std::move(polyline->points));
    }
    m_items.push_back(std::move(item));
}

void WmfPicture::addRect(double left, double top, double width, double height, double round,
                         std::optional<std::string_view> fill,
                         std::optional<std::string_view> stroke, double penWidth) {
    add({Rect{left, top, width, height, round}, colour(fill), colour(stroke), penWidth});
}

void WmfPicture::addEllipse(double left, double top, double width, double height,
                            std::optional<std::string_view> fill,
                            std::optional<std::string_view> stroke, double penWidth) {
    add({Ellipse{left, top, width, height}, colour(fill), colour(stroke), penWidth});
}

void WmfPicture::addPolygon(std::vector<Point> points, std::optional<std::string_view> fill,
                            std::optional<std::string_view> stroke, double penWidth) {
    add({Polygon{std::move(points)}, colour(fill), colour(stroke), penWidth});
}

void WmfPicture::addPolyline(std::vector<Point> points, std::string_view stroke, double penWidth) {
    // An open line has no inside, so the fill is left unset.
    add({Polyline{std::move(points)}, std::nullopt, colorref(stroke), penWidth});
}

// Turns "#RRGGBB" into a number with red in the lowest byte: "#FF8000" is read as 0xFF8000 and
// returned as 0x0080FF. The first character is skipped without being checked.
std::uint32_t WmfPicture::colorref(std::string_view text) {
    std::uint32_t v = 0;
    if (!text.empty()) {
        const std::string_view digits = text.substr(1);
        const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), v, 16);
        // The digits must be used up completely; a stray character, no digits or a number too
        // large for 32 bits gives 0, which is black.
        if (digits.empty() || result.ec != std::errc() ||
            result.ptr != digits.data() + digits.size()) {
            v = 0;
        }
    }
    return ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
}

std::vector<std::uint8_t> WmfPicture::metafileData() const {
    const std::vector<Record> all = records(*this);
    // The count starts with the 9 words of the header and the 3 of the closing record, which is
    // not in the list. The largest record starts at 3 for the same reason.
    std::uint32_t words = 9 + 3;
    std::uint32_t largest = 3;
    for (const Record& record : all) {
        words += record.size();
        largest = std::max(largest, record.size());
    }
    std::vector<std::uint8_t> out;
    // The 22 bytes are the placeable header of ten words and its checksum, which the word count in
    // the main header leaves out.
    out.reserve(22 + 2 * static_cast<std::size_t>(words));
    const std::uint16_t placeable[10] = {0xCDD7,
                                         0x9AC6,
                                         0,
                                         0,
                                         0,
                                         static_cast<std::uint16_t>(m_width),
                                         static_cast<std::uint16_t>(m_height),
                                         96,
                                         0,
                                         0};
    std::uint16_t checksum = 0;
    for (const std::uint16_t word : placeable) {
        putWord(out, word);
        // The checksum is the exclusive or of the ten words before it, so a change to any of them
        // must go through this loop.
        checksum ^= word;
    }
    putWord(out, checksum);
    putWord(out, 1);
    putWord(out, 9);
    putWord(out, 0x0300);
    putLong(out, words);
    putWord(out, 2);
    putLong(out, largest);
    putWord(out, 0);
    for (const Record& record : all) {
        putLong(out, record.size());
        putWord(out, record.function);
        for (const std::uint16_t word : record.words) {
            putWord(out, word);
        }
    }
    // The closing record has only its head: a size of 3 words and function 0.
    putLong(out, 3);
    putWord(out, 0);
    return out;
}

std::vector<std::uint8_t> WmfPicture::pictureData() const {
    static constexpr std::string_view className = "TMetafile";
    const std::vector<std::uint8_t> metafile = metafileData();
    std::vector<std::uint8_t> out;
    out.reserve(1 + className.size() + 4 + metafile.size());
    // The class name is preceded by its length in one byte. The metafile's length in bytes follows
    // in four, so a reader knows where the data ends.
    out.push_back(static_cast<std::uint8_t>(className.size()));
    out.insert(out.end(), className.begin(), className.end());
    putLong(out, static_cast<std::uint32_t>(metafile.size()));
    out.insert(out.end(), metafile.begin(), metafile.end());
    return out;
}

} // namespace tarvik

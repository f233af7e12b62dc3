/*
 * Pins down the address arithmetic and the decoding of raw VM bytes into numbers and texts.
 * LogoMap supplies the areas, each of which turns an index into a VM address and a block of bytes
 * into a list of ints. LogoWatchItem does the same for one freely chosen address, with a format
 * that sets its byte count and its text, and goes to JSON and back. No connection is needed: the
 * bytes are written out in the tests.
 */
#include "comm/LogoMap.h"
#include "comm/LogoWatchItem.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Format = LogoWatchItem::Format;

TEST(LogoMapTest, TheLogo8MapAndItsLookUps) {
    const LogoMap& map = LogoMap::logo8();
    EXPECT_EQ(&map, &LogoMap::logo8());
    EXPECT_EQ(map.name, "LOGO! 8 (0BA8)");
    EXPECT_EQ(map.userVM, 851);
    ASSERT_EQ(map.areas.size(), 10u);
    EXPECT_EQ(map.areas.front().prefix, "I");
    EXPECT_FALSE(map.area("q"));
    EXPECT_EQ(map.area("NAQ"), map.areas.back());
    // Bit areas round up to whole bytes and word areas take two bytes a value: the 20 outputs need
    // 3 bytes, the 8 analog inputs 16.
    const int lengths[] = {3, 16, 3, 16, 8, 128, 8, 64, 8, 32};
    for (std::size_t i = 0; i < map.areas.size(); ++i) {
        EXPECT_EQ(map.areas[i].byteLength(), lengths[i]) << map.areas[i].prefix;
        EXPECT_EQ(map.areas[i].readItem(),
                  S7ReadItem::vm(map.areas[i].vm, map.areas[i].byteLength()));
    }
    // AI starts at VM 1032, so index 2 lies 2 × 2 bytes on, at 1036. For bits, index 9 is one
    // whole byte and one bit past 1024.
    EXPECT_EQ(map.area("AI")->vmAddress(2), "VW1036");
    EXPECT_EQ(map.area("I")->vmAddress(9), "V1025.1");
}

TEST(LogoMapTest, AreasDecodeWordsAndBits) {
    const LogoMap& map = LogoMap::logo8();
    LogoArea words = *map.area("AI");
    words.count = 2;
    // Words are signed with the high byte first: 0xFF38 is 65336 - 65536 = -200.
    EXPECT_EQ(words.values(Bytes{0xFF, 0x38, 0x7F, 0xFF}), (std::vector<int>{-200, 32767}));

    // 15 bytes hold seven whole words. The eighth has only its first byte, and the list still
    // keeps its full length with a 0 there.
    const std::vector<int> shortAI = map.area("AI")->values(Bytes(15, 0x01));
    ASSERT_EQ(shortAI.size(), 8u);
    EXPECT_EQ(shortAI[6], 0x0101);
    EXPECT_EQ(shortAI[7], 0) << "its second byte is missing";

    // Bits count from the lowest of each byte: 0x05 sets 0 and 2, and 0x08 in the third byte sets
    // 16 + 3 = 19. The fourth byte lies beyond the 20 outputs and is ignored.
    const std::vector<int> q = map.area("Q")->values(Bytes{0x05, 0x00, 0x08, 0xFF});
    ASSERT_EQ(q.size(), 20u);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(q[static_cast<std::size_t>(i)], i == 0 || i == 2 || i == 19 ? 1 : 0) << i;
    }
    LogoArea empty = words;
    empty.count = 0;
    EXPECT_TRUE(empty.values(Bytes{1, 2}).empty());
}

TEST(LogoWatchItemTest, AddressesAndValues) {
    // Too few bytes give a dash, surplus ones are ignored (0x99). Words and double words are
    // signed, a byte is not. Bit 9 keeps its number in the address but is read as 9 mod 8 = 1,
    // hence 0x02 counts as set.
    const struct {
        Format format;
        int address;
        int bit;
        Bytes bytes;
        const char* address_text;
        const char* value;
    } cases[] = {
        {Format::Word, 12, 0, {0x01}, "VW12", "–"},
        {Format::Word, 12, 0, {0xFF, 0x38, 0x99}, "VW12", "-200"},
        {Format::Float, 20, 0, {0x3F, 0xC0, 0x00, 0x00}, "VD20", "1.5"},
        {Format::Float, 20, 0, {0x00, 0x00, 0x00, 0x00}, "VD20", "0.0"},
        {Format::Float, 20, 0, {0xC0, 0x10, 0x00, 0x00}, "VD20", "-2.25"},
        {Format::Float, 20, 0, {0x60, 0xAD, 0x78, 0xEC}, "VD20", "1e+20"},
        {Format::Float, 20, 0, {0x7F, 0xC0, 0x00, 0x00}, "VD20", "nan"},
        {Format::Float, 20, 0, {0xFF, 0x80, 0x00, 0x00}, "VD20", "-inf"},
        {Format::Dword, 4, 0, {0xFF, 0xFF, 0xFF, 0xFE}, "VD4", "-2"},
        {Format::Byte, 7, 0, {0xFE}, "VB7", "254"},
        {Format::Bit, 3, 7, {0x80}, "V3.7", "1"},
        {Format::Bit, 3, 9, {0x02}, "V3.9", "1"},
        {Format::Bit, 3, 0, {0x02}, "V3.0", "0"},
    };
    for (const auto& c : cases) {
        const LogoWatchItem item = LogoWatchItem::make("x", c.address, c.bit, c.format);
        EXPECT_EQ(item.addressText(), c.address_text);
        EXPECT_EQ(item.valueText(c.bytes), c.value) << c.address_text;
    }
    std::vector<int> counts;
    for (const Format format : LogoWatchItem::allFormats()) {
        counts.push_back(LogoWatchItem::byteCount(format));
    }
    EXPECT_EQ(counts, (std::vector<int>{1, 1, 2, 4, 4}));
    EXPECT_EQ(LogoWatchItem::title(Format::Float), "Reálné číslo (VD, float)");
}

TEST(LogoWatchItemTest, JsonRoundTripAndRefusals) {
    const LogoWatchItem a = LogoWatchItem::make("T001 aktuální čas", 12, 0, Format::Word);
    const LogoWatchItem b = LogoWatchItem::make("b", 3, 7, Format::Bit);
    EXPECT_NE(a.id, b.id);
    EXPECT_EQ(a.id.size(), 36u);
    const nlohmann::json list = nlohmann::json::array({a.toJson(), b.toJson()});
    EXPECT_EQ(list[0].at("format"), "word");
    EXPECT_EQ(LogoWatchItem::listFromJson(nlohmann::json::parse(list.dump())),
              (std::vector<LogoWatchItem>{a, b}));

    // Even a word entry, which has no use for a bit number, must carry the field.
    nlohmann::json noBit = a.toJson();
    noBit.erase("bit");
    EXPECT_FALSE(LogoWatchItem::fromJson(noBit));
    nlohmann::json otherFormat = a.toJson();
    otherFormat["format"] = "Word";
    EXPECT_FALSE(LogoWatchItem::fromJson(otherFormat));
    // One bad entry refuses the whole list; the good one beside it is not returned.
    EXPECT_FALSE(LogoWatchItem::listFromJson(nlohmann::json::array({a.toJson(), noBit})));
}

} // namespace
} // namespace tarvik

/*
 * Tests the S7 packet code on byte vectors, with no socket involved. Requests are compared with
 * complete packets written out by hand, and replies come from one helper whose output is shortened
 * or altered to reach each check. Errors that spoil a whole reply are expected as S7Error, while a
 * refused item gives a text in its own result and leaves its neighbours intact. The last tests
 * cover how reads are split to fit the PDU and how items compare and hash.
 */
#include "comm/S7Frame.h"

#include "comm/S7Error.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace tarvik {
namespace {

using Bytes = std::vector<std::uint8_t>;

// An acknowledge-with-data reply in its TPKT packet.
Bytes reply(const Bytes& parameters, const Bytes& data, std::uint8_t type = 3,
            std::uint8_t errorClass = 0, std::uint8_t errorCode = 0) {
    // Three COTP bytes come first, then the S7 header with a fixed reference of 1. With empty
    // parameters and data the packet is 4 + 3 + 12 = 19 bytes long.
    Bytes payload{0x02, 0xF0, 0x80, 0x32, type, 0x00, 0x00, 0x00, 0x01};
    payload.push_back(static_cast<std::uint8_t>(parameters.size() >> 8));
    payload.push_back(static_cast<std::uint8_t>(parameters.size()));
    payload.push_back(static_cast<std::uint8_t>(data.size() >> 8));
    payload.push_back(static_cast<std::uint8_t>(data.size()));
    payload.push_back(errorClass);
    payload.push_back(errorCode);
    payload.insert(payload.end(), parameters.begin(), parameters.end());
    payload.insert(payload.end(), data.begin(), data.end());
    return S7Frame::tpkt(payload);
}

// An empty string means that no S7Error was thrown, which fails a comparison with an expected
// message.
template <typename Call> std::string s7ErrorOf(Call call) {
    try {
        call();
    } catch (const S7Error& error) {
        return error.message();
    }
    return "";
}

TEST(S7FrameTest, RequestsMatchTheirWireBytes) {
    // Data block 5 must not appear on the wire. Start 3 is sent as a bit address, 3 × 8 = 24 or
    // 0x18.
    const S7ReadItem inputs{S7Area::Inputs, 5, 3, 2};
    // In the write case the byte counts come from the data, not from the items, whose lengths 99
    // and 1 disagree on purpose. Two items take 2 + 2 × 12 = 26 parameter bytes (0x1A) and (4 + 3
    // + 1) + (4 + 2) = 14 data bytes (0x0E). With 17 bytes of headers that makes 57, the 0x39 in
    // the TPKT header.
    const struct {
        const char* name;
        Bytes built;
        Bytes wire;
    } cases[] = {
        {"empty TPKT", S7Frame::tpkt({}), {0x03, 0x00, 0x00, 0x04}},
        {"connection request",
         S7Frame::connectRequest(0x0100, 0x0200),
         {0x03, 0x00, 0x00, 0x16, 0x11, 0xE0, 0x00, 0x00, 0x00, 0x01, 0x00,
          0xC0, 0x01, 0x0A, 0xC1, 0x02, 0x01, 0x00, 0xC2, 0x02, 0x02, 0x00}},
        {"setup communication",
         S7Frame::setupRequest(480, 2),
         {0x03, 0x00, 0x00, 0x19, 0x02, 0xF0, 0x80, 0x32, 0x01, 0x00, 0x00, 0x00, 0x02,
          0x00, 0x08, 0x00, 0x00, 0xF0, 0x00, 0x00, 0x01, 0x00, 0x01, 0x01, 0xE0}},
        // Inputs have no data block: the number the item carries is not sent.
        {"read of inputs",
         S7Frame::readRequest({inputs}, 7),
         {0x03, 0x00, 0x00, 0x1F, 0x02, 0xF0, 0x80, 0x32, 0x01, 0x00, 0x00,
          0x00, 0x07, 0x00, 0x0E, 0x00, 0x00, 0x04, 0x01, 0x12, 0x0A, 0x10,
          0x02, 0x00, 0x02, 0x00, 0x00, 0x81, 0x00, 0x00, 0x18}},
        // An odd first item gets a fill byte, the last one none.
        {"write of 3 and 2 bytes",
         S7Frame::writeRequest(
             {{S7ReadItem::vm(0, 99), {1, 2, 3}}, {{S7Area::Outputs, 0, 0, 1}, {9, 8}}}, 3),
         {0x03, 0x00, 0x00, 0x39, 0x02, 0xF0, 0x80, 0x32, 0x01, 0x00, 0x00, 0x00, 0x03, 0x00, 0x1A,
          0x00, 0x0E, 0x05, 0x02, 0x12, 0x0A, 0x10, 0x02, 0x00, 0x03, 0x00, 0x01, 0x84, 0x00, 0x00,
          0x00, 0x12, 0x0A, 0x10, 0x02, 0x00, 0x02, 0x00, 0x00, 0x82, 0x00, 0x00, 0x00, 0x00, 0x04,
          0x00, 0x18, 0x01, 0x02, 0x03, 0x00, 0x00, 0x04, 0x00, 0x10, 0x09, 0x08}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.built, c.wire) << c.name;
    }
    // The bit address keeps its low 24 bits.
    const Bytes high = S7Frame::readRequest({S7ReadItem::vm(0x1FFFFF, 1)}, 1);
    // The last four bytes are the area code and the address. 0x1FFFFF × 8 is 0xFFFFF8, the highest
    // byte-aligned address that 24 bits can hold.
    EXPECT_EQ(Bytes(high.end() - 4, high.end()), (Bytes{0x84, 0xFF, 0xFF, 0xF8}));
}

TEST(S7FrameTest, ReplyCheckRejectsWhatIsNoGoodReply) {
    const Bytes good = reply({0x04, 0x00}, {});
    // The result is the offset of the S7 header within the packet: 4 bytes of TPKT plus 3 of COTP.
    EXPECT_EQ(S7Frame::checkReply(good), 7u);
    Bytes notData = good;
    // Index 5 is the COTP type. 0xD0 is a connection confirm, so the packet carries no S7 data.
    notData[5] = 0xD0;
    Bytes noHeader = good;
    // Index 7 should hold 0x32, which opens an S7 header.
    noHeader[7] = 0x31;
    // The first packet has 18 bytes, one fewer than a complete header. Type 1 is a request and is
    // refused as a reply even without an error code, whereas type 2 is accepted as far as its
    // error fields, which then decide the text.
    const struct {
        Bytes packet;
        const char* message;
    } cases[] = {
        {Bytes(good.begin(), good.begin() + 18), "neplatná odpověď (není to S7 data)"},
        {notData, "neplatná odpověď (není to S7 data)"},
        {noHeader, "neplatná odpověď (chybí S7 hlavička)"},
        {reply({0x04, 0x00}, {}, 1), "neočekávaný typ S7 zprávy 1"},
        {reply({0x04, 0x00}, {}, 2, 0x81, 0x04), "PLC tuto službu nepodporuje (S7 chyba 81 04)"},
        {reply({0x04, 0x00}, {}, 2, 0x85, 0x01), "S7 chyba 85 01"},
        {reply({0x04, 0x00}, {}, 2, 0xD6, 0x02),
         "přístup odepřen – PLC je chráněné heslem nebo má S7 přístup vypnutý"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(s7ErrorOf([&] { S7Frame::checkReply(c.packet); }), c.message);
    }
}

// A PLC refuses a job with a bare header: its error must reach the user, not a frame complaint.
TEST(S7FrameTest, AHeaderOnlyReplyGivesItsErrorAndAnErrorFreeOneIsNoAnswer) {
    const Bytes refused = reply({}, {}, 3, 0x85, 0x00);
    // 19 bytes are the headers alone, so the error fields are present but there is no function
    // code to look at.
    ASSERT_EQ(refused.size(), 19u);
    const std::string tooLong = "požadavek je delší než PDU (S7 chyba 85 00)";
    // The three functions must report the same text. That requires each to examine the header's
    // error fields before it complains about missing parameters.
    EXPECT_EQ(s7ErrorOf([&] { S7Frame::checkReply(refused); }), tooLong);
    EXPECT_EQ(s7ErrorOf([&] { S7Frame::negotiatedPdu(refused); }), tooLong);
    EXPECT_EQ(s7ErrorOf([&] { S7Frame::parseRead(refused, {S7ReadItem{}}); }), tooLong);

    // Without an error in the header, the missing parameters become the fault, and each parser
    // names the operation it was reading.
    const Bytes bare = reply({}, {});
    EXPECT_EQ(s7ErrorOf([&] { S7Frame::parseRead(bare, {S7ReadItem{}}); }),
              "neplatná odpověď na čtení");
    EXPECT_EQ(s7ErrorOf([&] { S7Frame::negotiatedPdu(bare); }),
              "neplatná odpověď na navázání S7 komunikace");
}

TEST(S7FrameTest, HeaderErrorTexts) {
    // Some texts depend on class and code together: 81 04 has its own wording while 81 05 falls
    // back to the bare numbers. For access refusals the numbers are left out. Codes are printed as
    // two uppercase digits, so 0x0a appears as 0A.
    const struct {
        std::uint8_t errorClass;
        std::uint8_t code;
        const char* text;
    } cases[] = {
        {0x81, 0x04, "PLC tuto službu nepodporuje (S7 chyba 81 04)"},
        {0x81, 0x05, "S7 chyba 81 05"},
        {0x85, 0x00, "požadavek je delší než PDU (S7 chyba 85 00)"},
        {0x87, 0x0a, "chybný požadavek (S7 chyba 87 0A)"},
        {0xD8, 0x00, "přístup odepřen – PLC je chráněné heslem nebo má S7 přístup vypnutý"},
        {0x05, 0x0B, "S7 chyba 05 0B"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(S7Frame::errorText(c.errorClass, c.code), c.text);
    }
}

TEST(S7FrameTest, NegotiatedPduLength) {
    // The PDU length is the last big-endian word of the eight parameter bytes: 00 F0 is 240.
    const Bytes parameters{0xF0, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0xF0};
    EXPECT_EQ(S7Frame::negotiatedPdu(reply(parameters, {})), 240);
    const char* wrong = "neplatná odpověď na navázání S7 komunikace";
    EXPECT_EQ(s7ErrorOf([&] { S7Frame::negotiatedPdu(reply({0x04, 0x00}, {})); }), wrong);
    // Seven parameter bytes cut the PDU length in half, which must be refused and not read past
    // the end.
    EXPECT_EQ(s7ErrorOf([&] {
                  S7Frame::negotiatedPdu(reply({0xF0, 0, 0, 1, 0, 1, 0}, {}));
              }),
              wrong);
}

TEST(S7FrameTest, ReadRepliesGiveDataOrATextPerItem) {
    // The four items meet four different outcomes. Their order must be kept, because a reply names
    // no addresses and a result is matched to its item by position.
    const std::vector<S7ReadItem> items{S7ReadItem::vm(0, 3),
                                        {S7Area::Flags, 0, 0, 3},
                                        S7ReadItem::vm(1024, 3),
                                        {S7Area::Outputs, 0, 0, 1}};
    const Bytes data{0xFF, 0x04, 0x00, 0x18, 1, 2, 3, 0x00, // length in bits, then a fill byte
                     0xFF, 0x09, 0x00, 0x03, 4, 5, 6, 0x00, // length in bytes
                     0x0A, 0x00, 0x00, 0x00,                // error items take their header only
                     0x0B, 0x00, 0x00, 0x00};
    // Items 1 and 2 each hold three bytes, one announced as 24 bits (0x18) and one as 3 bytes. The
    // fill byte after an odd length belongs to neither result, but skipping it is what puts the
    // next item at the right offset. An unknown code such as 0x0B is shown as a plain number.
    const std::vector<S7ReadResult> expected{
        {{1, 2, 3}, std::nullopt},
        {{4, 5, 6}, std::nullopt},
        {{}, "VM 1024–1026: oblast neexistuje"},
        {{}, "oblast 0x82 od 0: chyba čtení 0xB"},
    };
    EXPECT_EQ(S7Frame::parseRead(reply({0x04, 0x04}, data), items), expected);
}

TEST(S7FrameTest, BitAndIntegerRepliesCountTheirLengthInBits) {
    // The case's item, then one byte counted in bytes that only a right length finds.
    const std::vector<S7ReadItem> items{S7ReadItem::vm(0, 3), S7ReadItem::vm(8, 1)};
    // Acts as a marker: if the length of the first item is misjudged, parsing resumes at the wrong
    // place and 0xAA is not found.
    const Bytes second{0xFF, 0x09, 0x00, 0x01, 0xAA};
    // Bits are rounded up to whole bytes: 1 bit takes 1 byte, 9 bits take 2, 16 take 2 and 24 take
    // 3. A fill byte follows the odd counts, 1 and 3.
    const struct {
        const char* what;
        Bytes first;
        Bytes data;
    } cases[] = {
        {"one bit, then the fill byte", {0xFF, 0x03, 0x00, 0x01, 0x01, 0x00}, {0x01}},
        {"sixteen bits", {0xFF, 0x03, 0x00, 0x10, 0x12, 0x34}, {0x12, 0x34}},
        {"an integer of 24 bits, then the fill byte",
         {0xFF, 0x05, 0x00, 0x18, 1, 2, 3, 0x00},
         {1, 2, 3}},
        {"an integer of 9 bits", {0xFF, 0x05, 0x00, 0x09, 1, 2}, {1, 2}},
    };
    for (const auto& c : cases) {
        Bytes data = c.first;
        data.insert(data.end(), second.begin(), second.end());
        const std::vector<S7ReadResult> expected{{c.data, std::nullopt}, {{0xAA}, std::nullopt}};
        EXPECT_EQ(S7Frame::parseRead(reply({0x04, 0x02}, data), items), expected) << c.what;
    }
}

TEST(S7FrameTest, ReadAndWriteRepliesThatDoNotFit) {
    const std::vector<S7ReadItem> two{S7ReadItem::vm(0, 2), S7ReadItem::vm(2, 2)};
    // A complete single item: 0x10 is 16 bits, so two data bytes follow the 4-byte header.
    const Bytes one{0xFF, 0x04, 0x00, 0x10, 7, 7};
    // The cases fail at successive stages: wrong function code, missing item count, a count that
    // differs from the request, no second item, and a second item that is one byte short.
    const struct {
        Bytes packet;
        const char* message;
    } readCases[] = {
        {reply({0x05, 0x02}, {}), "neplatná odpověď na čtení"},
        {reply({0x04}, {0x00}), "neplatná odpověď na čtení"},
        {reply({0x04, 0x01}, one), "odpověď má 1 položku místo 2"},
        {reply({0x04, 0x02}, one), "odpověď na čtení je zkrácená"},
        {reply({0x04, 0x02}, {0xFF, 0x04, 0x00, 0x10, 7, 7, 0xFF, 0x04, 0x00, 0x10, 7}),
         "odpověď na čtení je zkrácená"},
    };
    for (const auto& c : readCases) {
        EXPECT_EQ(s7ErrorOf([&] { S7Frame::parseRead(c.packet, two); }), c.message);
    }
    EXPECT_EQ(s7ErrorOf([&] {
                  S7Frame::parseWrite(reply({0x04, 0x02}, {}), two);
              }),
              "neplatná odpověď na zápis");
    // A write reply has one status byte per item, so a single byte for two items is too short.
    EXPECT_EQ(s7ErrorOf([&] {
                  S7Frame::parseWrite(reply({0x05, 0x02}, {0xFF}), two);
              }),
              "odpověď na zápis je zkrácená");
    // An empty entry means the item was written. 0xFF marks success, and 0x05 becomes a text for
    // the second item alone.
    const std::vector<std::optional<std::string>> written{std::nullopt,
                                                          "VM 2–3: adresa mimo rozsah"};
    EXPECT_EQ(S7Frame::parseWrite(reply({0x05, 0x02}, {0xFF, 0x05}), two), written);
}

TEST(S7FrameTest, ItemErrorTexts) {
    // The table below holds references to these two items, so they have to stay in scope for the
    // loop. The VM text shows first and last address, 10 + 4 - 1 = 13; other areas are shown by
    // code and start, without the data block number 9.
    const S7ReadItem vm = S7ReadItem::vm(10, 4);
    const S7ReadItem flags{S7Area::Flags, 9, 5, 1};
    const struct {
        std::uint8_t code;
        const S7ReadItem& item;
        const char* text;
    } cases[] = {
        {0x01, vm, "VM 10–13: chyba hardwaru"},
        {0x03, flags, "oblast 0x83 od 5: přístup odepřen"},
        {0x05, vm, "VM 10–13: adresa mimo rozsah"},
        {0x06, vm, "VM 10–13: nepodporovaný datový typ"},
        {0x07, vm, "VM 10–13: nepodporovaný datový typ"},
        {0x0A, flags, "oblast 0x83 od 5: oblast neexistuje"},
        {0xFE, flags, "oblast 0x83 od 5: chyba čtení 0xFE"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(S7Frame::itemErrorText(c.code, c.item), c.text);
    }
}

TEST(S7FrameTest, ReadPlansFitThePdu) {
    // A read reply spends 12 bytes on the header, 2 on parameters and 4 on the item header, so a
    // PDU of 240 leaves 222 for data. 500 bytes thus become 222 + 222 + 56, starting at 100, 322
    // and 544.
    const auto big = S7Frame::planReads({S7ReadItem::vm(100, 500)}, 240);
    const std::vector<std::vector<S7ReadItem>> expected{
        {S7ReadItem::vm(100, 222)}, {S7ReadItem::vm(322, 222)}, {S7ReadItem::vm(544, 56)}};
    EXPECT_EQ(big, expected);

    // Here the request is the limit, not the reply. It needs 10 + 2 bytes plus 12 per item, and 12
    // + 19 × 12 is exactly 240, so the twentieth item opens a second request. The reply to 19
    // items of 2 bytes would take just 14 + 19 × 6 = 128.
    std::vector<S7ReadItem> small;
    for (int i = 0; i < 25; ++i) {
        small.push_back({S7Area::Flags, 0, 2 * i, 2});
    }
    const auto many = S7Frame::planReads(small, 240);
    ASSERT_EQ(many.size(), 2u);
    EXPECT_EQ(many[0].size(), 19u);
    EXPECT_EQ(many[1].size(), 6u);
    EXPECT_EQ(many[1].front(), small[19]);

    // Items of zero or negative length are dropped, and a plan left with no items holds no
    // requests.
    EXPECT_TRUE(S7Frame::planReads({S7ReadItem::vm(0, 0), S7ReadItem::vm(0, -3)}, 240).empty());
    // A PDU too small for any data still gives a plan that ends.
    EXPECT_EQ(S7Frame::planReads({S7ReadItem::vm(0, 3)}, 10).size(), 3u);
}

TEST(S7ReadItemTest, AreasAndItemsCompareAndHash) {
    EXPECT_EQ(s7AreaFromCode(0x84), S7Area::Db);
    EXPECT_EQ(s7AreaFromCode(0x81), S7Area::Inputs);
    // 0x80 and 0x85 lie directly outside the range of known codes, 0x81 to 0x84.
    EXPECT_FALSE(s7AreaFromCode(0x80));
    EXPECT_FALSE(s7AreaFromCode(0x85));
    // vm() items lie in data block 1. The repeated item collapses into one entry, while the third
    // differs from it in the block number alone and must stay separate.
    const std::unordered_set<S7ReadItem> set{
        S7ReadItem::vm(1, 2), S7ReadItem::vm(1, 2), {S7Area::Db, 2, 1, 2}};
    EXPECT_EQ(set.size(), 2u);
}

} // namespace
} // namespace tarvik

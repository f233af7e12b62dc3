/*
 * Builds S7 request packets, checks and parses the replies, and plans how reads are split over
 * several requests. Builders work from the inside out: item specifications form the parameters,
 * job puts the S7 header before them, and tpkt adds the outer length. Reply parsers go through
 * checkReply first, so a refused job surfaces as its error text before the parameters are looked
 * at. Item results carry no addresses, so the parser must get the same items in the same order as
 * the request. Nothing here keeps state between calls.
 */
#include "comm/S7Frame.h"

#include "CzechNoun.h"
#include "comm/S7Error.h"

#include <algorithm>
#include <cassert>
#include <cstdio>

namespace tarvik::S7Frame {

namespace {

// Must match what appendItemSpec writes: 4 fixed bytes, 2 of count, 2 of block number, 1 of area
// and 3 of address.
constexpr std::size_t itemSpecSize = 12;
constexpr std::uint8_t readVar = 0x04;
constexpr std::uint8_t writeVar = 0x05;
constexpr std::uint8_t itemOK = 0xFF;
// Read only by an assert, which release builds leave out.
[[maybe_unused]] constexpr std::size_t maxItems = 255;

// High byte first, as in all 16-bit fields here: 480 becomes 01 E0.
void appendU16(Bytes& bytes, std::size_t value) {
    assert(value <= 0xFFFF && "an S7 field holds at most 65535");
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
    bytes.push_back(static_cast<std::uint8_t>(value));
}

// Does no bounds check; the caller must know that offset + 1 lies inside the packet.
std::size_t u16At(Packet packet, std::size_t offset) {
    return static_cast<std::size_t>(packet[offset]) << 8 | packet[offset + 1];
}

// The format must take exactly one unsigned value; text beyond 15 characters is cut.
std::string hex(unsigned value, const char* format) {
    char text[16];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

void appendItemSpec(Bytes& bytes, const S7ReadItem& item, std::size_t count) {
    bytes.insert(bytes.end(), {0x12, 0x0A, 0x10, 0x02});
    appendU16(bytes, count);
    appendU16(bytes, item.area == S7Area::Db ? static_cast<std::size_t>(item.db) : 0);
    bytes.push_back(static_cast<std::uint8_t>(item.area));
    // The address counts bits, not bytes: start 100 becomes 800, sent as 00 03 20. Three bytes
    // hold starts up to 2097151.
    const auto address = static_cast<std::uint32_t>(item.start) * 8u;
    bytes.push_back(static_cast<std::uint8_t>(address >> 16));
    bytes.push_back(static_cast<std::uint8_t>(address >> 8));
    bytes.push_back(static_cast<std::uint8_t>(address));
}

// Common frame of read and write requests: function and item count first, then one specification
// per item from the callback, which must append exactly `count` of them.
Bytes variableRequest(std::uint8_t function, std::size_t count, std::uint16_t ref,
                      const auto& appendSpecs, const Bytes& data) {
    assert(count <= maxItems && "an S7 request holds at most 255 items");
    Bytes parameters{function, static_cast<std::uint8_t>(count)};
    parameters.reserve(2 + count * itemSpecSize);
    appendSpecs(parameters);
    return job(ref, parameters, data);
}

// Start of the data part of a checked reply whose function must be `function`.
std::size_t dataStart(Packet packet, std::uint8_t function, const char* wrongReply) {
    checkReply(packet);
    const std::size_t parameterLength = u16At(packet, pduOffset + 6);
    // The tests run in this order so that the function byte is read only once it is known to
    // exist. With the usual 2 parameter bytes, the data starts at packet byte 21.
    if (parameterLength < 2 || packet.size() < pduOffset + 12 + parameterLength ||
        packet[pduOffset + 12] != function) {
        throw S7Error(wrongReply);
    }
    return pduOffset + 12 + parameterLength;
}

} // namespace

Bytes tpkt(std::span<const std::uint8_t> payload) {
    Bytes bytes{0x03, 0x00};
    // The length field includes the 4 header bytes, so the payload may hold at most 65531.
    appendU16(bytes, payload.size() + 4);
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return bytes;
}

Bytes connectRequest(std::uint16_t localTsap, std::uint16_t remoteTsap) {
    // The leading 0x11 counts the 17 bytes that follow it, both TSAPs included; a change to the
    // parameters must change it too.
    Bytes cotp{0x11, 0xE0, 0x00, 0x00, 0x00, 0x01, 0x00, 0xC0, 0x01, 0x0A, 0xC1, 0x02};
    appendU16(cotp, localTsap);
    cotp.insert(cotp.end(), {0xC2, 0x02});
    appendU16(cotp, remoteTsap);
    return tpkt(cotp);
}

Bytes job(std::uint16_t ref, std::span<const std::uint8_t> parameters,
          std::span<const std::uint8_t> data) {
    // The first 3 bytes are the COTP data header, which puts 0x32 at pduOffset in the finished
    // packet. The job header is 10 bytes long; replies have 12, as they add two error bytes.
    Bytes payload{0x02, 0xF0, 0x80, 0x32, 0x01, 0x00, 0x00};
    appendU16(payload, ref);
    appendU16(payload, parameters.size());
    appendU16(payload, data.size());
    payload.insert(payload.end(), parameters.begin(), parameters.end());
    payload.insert(payload.end(), data.begin(), data.end());
    return tpkt(payload);
}

Bytes setupRequest(int pduLength, std::uint16_t ref) {
    Bytes parameters{0xF0, 0x00, 0x00, 0x01, 0x00, 0x01};
    // The length sits at parameter byte 6, the same place where negotiatedPdu finds the granted
    // one in the reply.
    appendU16(parameters, static_cast<std::size_t>(pduLength));
    return job(ref, parameters, {});
}

Bytes readRequest(const std::vector<S7ReadItem>& items, std::uint16_t ref) {
    return variableRequest(readVar, items.size(), ref,
                           [&](Bytes& parameters) {
                               for (const S7ReadItem& item : items) {
                                   appendItemSpec(parameters, item,
                                                  static_cast<std::size_t>(item.length));
                               }
                           },
                           {});
}

Bytes writeRequest(const std::vector<std::pair<S7ReadItem, Bytes>>& items, std::uint16_t ref) {
    Bytes data;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Bytes& bytes = items[i].second;
        assert(bytes.size() <= 8191 && "an S7 write item holds at most 8191 bytes");
        data.insert(data.end(), {0x00, 0x04});
        // The length is sent in bits, which is why 8191 bytes (65528 bits) is the most that fits
        // the field.
        appendU16(data, bytes.size() * 8);
        data.insert(data.end(), bytes.begin(), bytes.end());
        // An odd item is padded so that the next one starts on an even offset. The fill byte is
        // not counted: 3 bytes send a length of 24 bits, and the last item gets none.
        if (bytes.size() % 2 == 1 && i + 1 < items.size()) {
            data.push_back(0x00);
        }
    }
    return variableRequest(
        writeVar, items.size(), ref,
        [&](Bytes& parameters) {
            for (const auto& [item, bytes] : items) {
                appendItemSpec(parameters, item, bytes.size());
            }
        },
        data);
}

// The size test comes first and covers every index read below. Passing says nothing about
// parameters or data, whose lengths each parser must still check.
std::size_t checkReply(Packet packet) {
    // A refused job may come back as the bare 12-byte header with its error and no parameters.
    if (packet.size() < pduOffset + 12 || packet[5] != 0xF0) {
        throw S7Error("neplatná odpověď (není to S7 data)");
    }
    if (packet[pduOffset] != 0x32) {
        throw S7Error("neplatná odpověď (chybí S7 hlavička)");
    }
    const std::uint8_t type = packet[pduOffset + 1];
    if (type != 2 && type != 3) {
        throw S7Error("neočekávaný typ S7 zprávy " + std::to_string(type));
    }
    // A nonzero error pair means the whole job was refused; failures of single items come later,
    // in the data part.
    if (packet[pduOffset + 10] != 0 || packet[pduOffset + 11] != 0) {
        throw S7Error(errorText(packet[pduOffset + 10], packet[pduOffset + 11]));
    }
    return pduOffset;
}

int negotiatedPdu(Packet packet) {
    checkReply(packet);
    // The granted length occupies packet bytes 25 and 26, so at least 27 bytes are needed. The
    // value is returned as received; S7Client::open limits it.
    if (packet.size() < pduOffset + 20 || packet[pduOffset + 12] != 0xF0) {
        throw S7Error("neplatná odpověď na navázání S7 komunikace");
    }
    return static_cast<int>(u16At(packet, pduOffset + 18));
}

std::vector<S7ReadResult> parseRead(Packet packet, const std::vector<S7ReadItem>& items) {
    std::size_t at = dataStart(packet, readVar, "neplatná odpověď na čtení");
    const std::size_t count = packet[pduOffset + 13];
    if (count != items.size()) {
        constexpr CzechNoun itemNoun{"položku", "položky", "položek"};
        throw S7Error("odpověď má " + itemNoun.counted(static_cast<std::int64_t>(count)) +
                      " místo " + std::to_string(items.size()));
    }
    std::vector<S7ReadResult> results;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (at + 4 > packet.size()) {
            throw S7Error("odpověď na čtení je zkrácená");
        }
        const std::uint8_t returnCode = packet[at];
        // A failed item becomes a result instead of an exception, so the items after it are still
        // parsed. It takes up just its 4-byte header.
        if (returnCode != itemOK) {
            results.push_back({{}, itemErrorText(returnCode, items[i])});
            at += 4;
            continue;
        }
        const std::uint8_t transportSize = packet[at + 1];
        std::size_t length = u16At(packet, at + 2);
        // Transport sizes BIT, BYTE/WORD/DWORD and INTEGER count their length in bits.
        if (transportSize >= 3 && transportSize <= 5) {
            // Rounds bits up to whole bytes: 24 gives 3, and a single bit gives 1. Other transport
            // sizes already count bytes.
            length = (length + 7) / 8;
        }
        at += 4;
        // Written as a subtraction after the header check above, so it cannot go below zero.
        if (length > packet.size() - at) {
            throw S7Error("odpověď na čtení je zkrácená");
        }
        results.push_back({Bytes(packet.begin() + static_cast<long>(at),
                                 packet.begin() + static_cast<long>(at + length)),
                           std::nullopt});
        at += length;
        // Skips the fill byte after an odd item, as writeRequest adds it; if the packet ends
        // there, the next header check throws.
        if (length % 2 == 1 && i + 1 < items.size()) {
            ++at;
        }
    }
    return results;
}

std::vector<std::optional<std::string>> parseWrite(Packet packet,
                                                   const std::vector<S7ReadItem>& items) {
    const std::size_t at = dataStart(packet, writeVar, "neplatná odpověď na zápis");
    if (at > packet.size() || packet.size() - at < items.size()) {
        throw S7Error("odpověď na zápis je zkrácená");
    }
    std::vector<std::optional<std::string>> results;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Write replies hold one return code per item, with no item header and no padding.
        const std::uint8_t returnCode = packet[at + i];
        results.push_back(returnCode == itemOK
                              ? std::nullopt
                              : std::optional<std::string>(itemErrorText(returnCode, items[i])));
    }
    return results;
}

std::string errorText(std::uint8_t errorClass, std::uint8_t code) {
    // Specific pairs come before the general form, so class 81 with another code, such as 01,
    // falls through to "S7 chyba 81 01".
    if (errorClass == 0x81 && code == 0x04) {
        return "PLC tuto službu nepodporuje (S7 chyba 81 04)";
    }
    if (errorClass == 0x85 && code == 0x00) {
        return "požadavek je delší než PDU (S7 chyba 85 00)";
    }
    if (errorClass == 0x87) {
        return "chybný požadavek (S7 chyba 87 " + hex(code, "%02X") + ")";
    }
    if (errorClass == 0xD6 || errorClass == 0xD8) {
        return "přístup odepřen – PLC je chráněné heslem nebo má S7 přístup vypnutý";
    }
    return "S7 chyba " + hex(errorClass, "%02X") + " " + hex(code, "%02X");
}

std::string itemErrorText(std::uint8_t code, const S7ReadItem& item) {
    // A Db range names its last byte, not its end: start 100 and length 4 read "VM 100–103". The
    // sum is made in long so that it has more room where long is wider than int.
    const std::string place =
        item.area == S7Area::Db
            ? "VM " + std::to_string(item.start) + "–" +
                  std::to_string(static_cast<long>(item.start) + item.length - 1)
            : "oblast 0x" + hex(static_cast<unsigned>(item.area), "%X") + " od " +
                  std::to_string(item.start);
    switch (code) {
    case 0x01:
        return place + ": chyba hardwaru";
    case 0x03:
        return place + ": přístup odepřen";
    case 0x05:
        return place + ": adresa mimo rozsah";
    case 0x06:
    case 0x07:
        return place + ": nepodporovaný datový typ";
    case 0x0A:
        return place + ": oblast neexistuje";
    default:
        return place + ": chyba čtení 0x" + hex(code, "%X");
    }
}

std::vector<std::vector<S7ReadItem>> planReads(const std::vector<S7ReadItem>& items,
                                               int pduLength) {
    // A reply header of 12, 2 parameter bytes and a 4-byte item header sit beside the data.
    // A PDU too small for even one byte still gets one-byte pieces, so the plan always ends.
    const int largest = std::max(1, pduLength - 18);
    std::vector<S7ReadItem> pieces;
    for (const S7ReadItem& item : items) {
        // With a PDU of 240 a piece holds at most 222 bytes, so 500 bytes become 222, 222 and 56.
        // Items of length 0 or less yield no piece and are never requested.
        for (int done = 0; done < item.length; done += largest) {
            pieces.push_back(
                {item.area, item.db, item.start + done, std::min(largest, item.length - done)});
        }
    }
    std::vector<std::vector<S7ReadItem>> requests;
    int requestSize = 0;
    int replySize = 0;
    for (const S7ReadItem& piece : pieces) {
        // Space in the reply: the item header, the data and a fill byte for odd lengths, so 3
        // bytes need 8.
        const int need = 4 + piece.length + piece.length % 2;
        // Both directions must fit the PDU. For one-byte items and a PDU of 240 the request is the
        // limit: 12 + 19 × 12 = 240, while the reply takes only 128.
        const bool fits = !requests.empty() && requests.back().size() < 19 &&
                          requestSize + 12 <= pduLength && replySize + need <= pduLength;
        if (!fits) {
            // A new request takes its first piece without a size check, so each piece is placed
            // even when the PDU is tiny. The starting sizes are the 10-byte job or 12-byte reply
            // header plus 2 parameter bytes.
            requests.emplace_back();
            requestSize = 12;
            replySize = 14;
        }
        requests.back().push_back(piece);
        requestSize += 12;
        replySize += need;
    }
    return requests;
}

} // namespace tarvik::S7Frame

/*
 * Reads and writes the tags of an S7 controller through one client, opened on first use. A poll
 * gathers the tags' byte ranges by area and data block, merges them into items, reads these in one
 * call and then decodes each tag from the item that covers it. A write encodes a single value,
 * high byte first as in the poll, and sends it to the address. A failed read in a poll, or a
 * CommError during a write, drops the client, so the next call connects again.
 */
#include "visualisation/S7Link.h"

#include "comm/CommError.h"
#include "visualisation/DeviceWords.h"
#include "visualisation/OrvaneDeviceError.h"
#include "visualisation/OrvaneRounding.h"
#include "visualisation/OrvaneSpan.h"

#include <cmath>
#include <map>

namespace tarvik {

namespace {

/// The most bytes one read item asks for; the client splits the list to fit its PDU.
constexpr std::int64_t maxItemBytes = 1024;

} // namespace

S7Link::S7Link(OrvaneDevice device) : m_device(std::move(device)) {}

// The low byte holds rack * 32 + slot and the high byte runs from 1 to 3. Rack 1, slot 3 gives 35,
// or 0x23, and so 0x0123, 0x0223 and 0x0323. Rack 7, slot 31 gives 255, which just fills the byte;
// the ranges are checked in connect, not here.
std::vector<S7Client::Tsap> S7Link::tsaps(std::int64_t rack, std::int64_t slot) {
    const auto c = static_cast<std::uint16_t>(rack * 32 + slot);
    return {{0x0100, static_cast<std::uint16_t>(0x0100 | c)},
            {0x0100, static_cast<std::uint16_t>(0x0200 | c)},
            {0x0100, static_cast<std::uint16_t>(0x0300 | c)}};
}

void S7Link::connect() {
    if (m_client) {
        return;
    }
    // Rack and slot share one byte of the remote TSAP; outside these ranges they would run
    // into the connection type beside them.
    if (m_device.rack < 0 || m_device.rack > 7 || m_device.slot < 0 || m_device.slot > 31) {
        throw OrvaneDeviceError("Rack musí být 0–7 a slot 0–31.");
    }
    // If this throws, m_client stays empty and the next call tries again.
    m_client = S7Client::connect(m_device.host, m_device.port,
                                 tsaps(m_device.rack, m_device.slot), timeoutMs);
}

DeviceLink::Values S7Link::poll(std::span<const Tag> tags) {
    connect();
    // Ranges by area and data block; the data block counts only in the data block area.
    std::map<std::pair<S7Area, int>, std::vector<std::pair<std::int64_t, std::int64_t>>> groups;
    for (const Tag& tag : tags) {
        if (const auto* address = tag.address.s7()) {
            const int db = address->area == S7Area::Db ? address->db : 0;
            groups[{address->area, db}].emplace_back(address->byte, address->size);
        }
    }
    std::vector<S7ReadItem> items;
    for (auto& [place, ranges] : groups) {
        // Two bytes at 10 and four at 12 can so share one item of six bytes at 10. The ranges are
        // moved out, so the groups are spent after this loop.
        for (const OrvaneSpan& span : OrvaneSpan::merge(std::move(ranges), maxItemBytes)) {
            items.push_back({place.first, place.second, static_cast<int>(span.start),
                             static_cast<int>(span.count)});
        }
    }
    std::vector<std::vector<std::uint8_t>> data;
    try {
        data = m_client->read(items);
    } catch (...) {
        close();
        throw;
    }
    Values values;
    for (const Tag& tag : tags) {
        const auto* address = tag.address.s7();
        if (address == nullptr) {
            continue;
        }
        const int db = address->area == S7Area::Db ? address->db : 0;
        // The answer at index i belongs to the item at index i. The tag must lie wholly inside the
        // item, and the item must have come back in full, or the decoding would read past its
        // data. A tag that no item satisfies is left out of the result.
        for (std::size_t i = 0; i < items.size() && i < data.size(); ++i) {
            const S7ReadItem& item = items[i];
            if (item.area != address->area || item.db != db || address->byte < item.start ||
                address->byte + address->size > item.start + item.length ||
                data[i].size() < static_cast<std::size_t>(item.length)) {
                continue;
            }
            const std::uint8_t* bytes = data[i].data() + (address->byte - item.start);
            double value = 0;
            if (address->bit) {
                value = (bytes[0] >> *address->bit) & 1;
            } else if (address->size == 2) {
                // The cast gives the word its sign: bytes FF FE become 0xFFFE, which reads as -2.
                // Single bytes below stay unsigned, 0 to 255.
                value = static_cast<std::int16_t>((bytes[0] << 8) | bytes[1]);
            } else if (address->size == 1) {
                value = bytes[0];
            } else {
                value = deviceWordValue(static_cast<std::uint16_t>((bytes[0] << 8) | bytes[1]),
                                        static_cast<std::uint16_t>((bytes[2] << 8) | bytes[3]),
                                        tag.tag.type);
            }
            values[tag.key] = value;
            break;
        }
    }
    return values;
}

void S7Link::write(const OrvaneDeviceAddress& address, OrvaneDeviceType type, bool,
                   double value) {
    const auto* s7 = address.s7();
    if (s7 == nullptr) {
        return;
    }
    connect();
    try {
        std::vector<std::uint8_t> bytes;
        if (s7->bit) {
            // Whole bytes are written, so the byte is read first to keep its other seven bits.
            // Setting bit 3 of 0x41 uses mask 0x08 and sends 0x49.
            bytes = m_client->read({{s7->area, s7->db, s7->byte, 1}}).at(0);
            const auto mask = static_cast<std::uint8_t>(1u << *s7->bit);
            // Any value but zero sets the bit, NaN included.
            const bool on = value != 0 || std::isnan(value);
            bytes.at(0) = static_cast<std::uint8_t>(on ? bytes[0] | mask : bytes[0] & ~mask);
        } else if (s7->size == 2) {
            // Going through the signed type keeps negative values in two's complement: -2 becomes
            // 0xFFFE and goes out as FF FE, the reverse of the poll.
            const auto word = static_cast<std::uint16_t>(roundedInto<std::int16_t>(value));
            bytes = {static_cast<std::uint8_t>(word >> 8), static_cast<std::uint8_t>(word)};
        } else if (s7->size == 1) {
            bytes = {roundedInto<std::uint8_t>(value)};
        } else {
            const std::uint32_t pattern = deviceWordPattern(type, value);
            bytes = {static_cast<std::uint8_t>(pattern >> 24), static_cast<std::uint8_t>(pattern >> 16),
                     static_cast<std::uint8_t>(pattern >> 8), static_cast<std::uint8_t>(pattern)};
        }
        m_client->write(s7->area, s7->db, s7->byte, bytes);
    } catch (const CommError&) {
        close();
        throw;
    }
}

// May be called repeatedly; the reset is what makes the next connect open a new client.
void S7Link::close() {
    if (m_client) {
        m_client->close();
        m_client.reset();
    }
}

} // namespace tarvik

/*
 * Reads and writes a device's tags through one Modbus client. poll() groups the tags by area,
 * merges their ranges into spans, reads each span by one request and picks the tags' values out of
 * the reply. write() chooses the request from the area first and, for holding registers, from the
 * type. For values of two registers both put the high word first unless swap is set.
 */
#include "visualisation/ModbusLink.h"

#include "comm/ModbusError.h"
#include "comm/ModbusFrame.h"
#include "visualisation/DeviceWords.h"
#include "visualisation/OrvaneDeviceError.h"
#include "visualisation/OrvaneRounding.h"
#include "visualisation/OrvaneSpan.h"

#include <map>
#include <optional>
#include <vector>

namespace tarvik {

namespace {

using Area = OrvaneDeviceAddress::ModbusArea;

bool isBitArea(Area area) {
    return area == Area::coil || area == Area::discreteInput;
}

std::uint8_t readFunction(Area area) {
    switch (area) {
    case Area::coil:
        return ModbusFrame::readCoils;
    case Area::discreteInput:
        return ModbusFrame::readDiscreteInputs;
    case Area::inputRegister:
        return ModbusFrame::readInputRegisters;
    case Area::holdingRegister:
        break;
    }
    return ModbusFrame::readHoldingRegisters;
}

// Counts the registers that a value takes; in a bit area every type takes a single bit.
int sizeOf(Area area, OrvaneDeviceType type) {
    const bool wide = type == OrvaneDeviceType::longInt || type == OrvaneDeviceType::floating;
    return !isBitArea(area) && wide ? 2 : 1;
}

} // namespace

ModbusLink::ModbusLink(const OrvaneDevice& device)
    : m_client(device.host, device.port, device.unit, timeoutMs) {}

DeviceLink::Values ModbusLink::poll(std::span<const Tag> tags) {
    std::map<Area, std::vector<const Tag*>> groups;
    // Tags whose address is not a Modbus one are left out of the result.
    for (const Tag& tag : tags) {
        if (const auto* address = tag.address.modbus()) {
            groups[address->area].push_back(&tag);
        }
    }
    Values values;
    std::optional<ModbusError> firstException;
    for (const auto& [area, group] : groups) {
        std::vector<std::pair<std::int64_t, std::int64_t>> ranges;
        ranges.reserve(group.size());
        for (const Tag* tag : group) {
            ranges.emplace_back(tag->address.modbus()->offset, sizeOf(area, tag->tag.type));
        }
        const bool bitArea = isBitArea(area);
        const auto limit = bitArea ? ModbusFrame::maxBits : ModbusFrame::maxRegisters;
        for (const OrvaneSpan& span : OrvaneSpan::merge(std::move(ranges), limit)) {
            const auto start = static_cast<std::uint16_t>(span.start);
            const auto count = static_cast<std::uint16_t>(span.count);
            std::vector<bool> bits;
            std::vector<std::uint16_t> registers;
            try {
                const auto reply =
                    m_client.transact(ModbusFrame::readRequest(readFunction(area), start, count));
                if (bitArea) {
                    bits = ModbusFrame::bits(reply, count);
                } else {
                    registers = ModbusFrame::registers(reply, count);
                }
            } catch (const ModbusError& error) {
                // Only an exception reply is tolerated: it costs the tags of this span, and the
                // other spans are still read. Any other error ends the poll, and the values read
                // so far are lost.
                if (!error.exception()) {
                    throw;
                }
                if (!firstException) {
                    firstException = error;
                }
                continue;
            }
            for (const Tag* tag : group) {
                const std::int64_t offset = tag->address.modbus()->offset;
                const int size = sizeOf(area, tag->tag.type);
                // A tag must lie wholly within the span. With a span of 0 to 9, a float at 9 would
                // need register 10 and is passed over; this also keeps registers[i + 1] below
                // within the span.
                if (offset < span.start || offset + size > span.start + span.count) {
                    continue;
                }
                const auto i = static_cast<std::size_t>(offset - span.start);
                double value = 0;
                if (bitArea) {
                    value = bits[i] ? 1 : 0;
                } else if (tag->tag.type == OrvaneDeviceType::boolean) {
                    value = registers[i] != 0 ? 1 : 0;
                } else if (tag->tag.type == OrvaneDeviceType::integer) {
                    // Read as signed: 0xFFFF is -1.
                    value = static_cast<std::int16_t>(registers[i]);
                } else {
                    const std::uint16_t first = registers[i];
                    const std::uint16_t second = registers[i + 1];
                    // With swap the first register holds the low word: 0x0000, 0x3F80 is then 1.0
                    // as a float.
                    value = tag->tag.swap ? deviceWordValue(second, first, tag->tag.type)
                                          : deviceWordValue(first, second, tag->tag.type);
                }
                values[tag->key] = value;
            }
        }
    }
    // Thrown only when nothing at all was read; with some values present, the tags that failed are
    // just missing from the map. An empty tag list gives an empty map.
    if (values.empty() && firstException) {
        throw *firstException;
    }
    return values;
}

void ModbusLink::write(const OrvaneDeviceAddress& address, OrvaneDeviceType type, bool swap,
                       double value) {
    const auto* modbus = address.modbus();
    // An address of another protocol is ignored without an error.
    if (modbus == nullptr) {
        return;
    }
    const auto offset = static_cast<std::uint16_t>(modbus->offset);
    switch (modbus->area) {
    case Area::coil:
        // The type plays no part here: any value but zero switches the coil on.
        m_client.transact(ModbusFrame::writeSingleCoil(offset, value != 0));
        return;
    case Area::discreteInput:
    case Area::inputRegister:
        throw OrvaneDeviceError("Vstupy zapisovat nejde.");
    case Area::holdingRegister:
        break;
    }
    switch (type) {
    case OrvaneDeviceType::boolean:
        m_client.transact(ModbusFrame::writeSingleRegister(offset, value != 0 ? 1 : 0));
        return;
    case OrvaneDeviceType::integer:
        // The signed value goes out as its two's complement bits: -2 becomes 0xFFFE.
        m_client.transact(ModbusFrame::writeSingleRegister(
            offset, static_cast<std::uint16_t>(roundedInto<std::int16_t>(value))));
        return;
    case OrvaneDeviceType::longInt:
    case OrvaneDeviceType::floating:
        break;
    }
    // As a float, 1.0 has the pattern 0x3F800000, so 0x3F80, 0x0000 go out, or 0x0000, 0x3F80 with
    // swap. One request carries both words.
    const std::uint32_t pattern = deviceWordPattern(type, value);
    const auto high = static_cast<std::uint16_t>(pattern >> 16);
    const auto low = static_cast<std::uint16_t>(pattern & 0xFFFF);
    m_client.transact(ModbusFrame::writeMultipleRegisters(
        offset, swap ? std::vector<std::uint16_t>{low, high} : std::vector<std::uint16_t>{high, low}));
}

void ModbusLink::close() {
    m_client.close();
}

} // namespace tarvik

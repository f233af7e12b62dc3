#pragma once

// The parser drives shared by the fuzz targets and by the test that replays their kept inputs.

#include "comm/ModbusError.h"
#include "comm/ModbusFrame.h"
#include "comm/QbNetDatagram.h"
#include "comm/QbNetFrame.h"
#include "comm/S7Error.h"
#include "comm/S7Frame.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

namespace tarvik::fuzz {

inline void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// Runs a parse whose typed rejection of bad input is the expected outcome.
template <typename Rejection, typename Parse> void tolerating(Parse parse) {
    try {
        parse();
    } catch (const Rejection&) {
    }
}

/// A decoded frame encodes to the bytes it came from.
inline void qbNetFrame(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const auto frame = QbNet::decode(bytes);
    if (frame) {
        const std::vector<std::uint8_t> encoded = QbNet::encode(*frame);
        require(encoded.size() <= bytes.size());
        require(std::equal(encoded.begin(), encoded.end(), bytes.begin()));
    }
}

/// Any datagram decodes without harm; one re-encoded with the same numbers passes its check.
inline void qbNetDatagram(const std::uint8_t* data, std::size_t size) {
    const std::uint32_t password = 0x1234ABCD;
    const auto datagram = QbNet::Datagram::decode({data, size}, password);
    require(datagram.has_value() == (size >= QbNet::Datagram::headerSize));
    if (datagram && QbNet::decode(datagram->frame)) {
        const auto again = QbNet::Datagram::decode(
            QbNet::Datagram::encode(datagram->seq, datagram->flags, datagram->session, password,
                                    datagram->frame),
            password);
        require(again && again->authOK && again->frame == datagram->frame);
    }
}

/// The first byte chooses the item list the reply is parsed against; the rest is the reply.
inline void s7Frame(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return;
    }
    const std::size_t itemCount = data[0] % 8;
    std::vector<S7ReadItem> items;
    for (std::size_t i = 0; i < itemCount; ++i) {
        items.push_back(i % 2 == 0 ? S7ReadItem::vm(static_cast<int>(i) * 7, 3)
                                   : S7ReadItem{S7Area::Outputs, 0, 0, 1});
    }
    const std::span<const std::uint8_t> packet(data + 1, size - 1);
    tolerating<S7Error>([&] { S7Frame::negotiatedPdu(packet); });
    tolerating<S7Error>([&] { require(S7Frame::parseRead(packet, items).size() == items.size()); });
    tolerating<S7Error>(
        [&] { require(S7Frame::parseWrite(packet, items).size() == items.size()); });
}

/// Header, reply check and both decoders on any bytes; the first byte picks the function.
inline void modbusFrame(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return;
    }
    const std::uint8_t function = static_cast<std::uint8_t>(data[0] % 4 + 1);
    const std::size_t count = data[1];
    const std::span<const std::uint8_t> rest(data + 2, size - 2);
    tolerating<ModbusError>(
        [&] { ModbusFrame::parseHeader(rest.first(std::min<std::size_t>(rest.size(), 7))); });
    tolerating<ModbusError>([&] {
        const auto pdu = ModbusFrame::checkResponse(rest, function);
        if (function <= 2) {
            require(ModbusFrame::bits(pdu, count).size() == count);
        } else {
            require(ModbusFrame::registers(pdu, count).size() == count);
        }
    });
}

} // namespace tarvik::fuzz

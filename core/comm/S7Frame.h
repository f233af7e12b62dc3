#pragma once

#include "comm/S7ReadItem.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace tarvik {

/// The result of one item of a read reply: its bytes, or the Czech text of its failure.
struct S7ReadResult {
    std::vector<std::uint8_t> data;
    std::optional<std::string> error;

    bool operator==(const S7ReadResult&) const = default;
};

/// S7 PDUs in COTP class 0 data units in TPKT packets: request builders, reply parsers, error
/// texts and read planning. Replies are whole TPKT packets; every failure is an S7Error.
namespace S7Frame {

using Bytes = std::vector<std::uint8_t>;
using Packet = std::span<const std::uint8_t>;

/// Where the S7 PDU begins in a packet: 4 TPKT bytes and 3 COTP data bytes before it.
constexpr std::size_t pduOffset = 7;

Bytes tpkt(std::span<const std::uint8_t> payload);
Bytes connectRequest(std::uint16_t localTsap, std::uint16_t remoteTsap);
Bytes job(std::uint16_t ref, std::span<const std::uint8_t> parameters,
          std::span<const std::uint8_t> data);
Bytes setupRequest(int pduLength, std::uint16_t ref);
Bytes readRequest(const std::vector<S7ReadItem>& items, std::uint16_t ref);
Bytes writeRequest(const std::vector<std::pair<S7ReadItem, Bytes>>& items, std::uint16_t ref);

/// The position of the reply's S7 PDU (always 7); throws when it is no good S7 reply.
std::size_t checkReply(Packet packet);
/// The PDU length the PLC granted in its setup reply.
int negotiatedPdu(Packet packet);
/// One result per item asked, in order.
std::vector<S7ReadResult> parseRead(Packet packet, const std::vector<S7ReadItem>& items);
/// One result per item written: none for success, else the Czech text.
std::vector<std::optional<std::string>> parseWrite(Packet packet,
                                                   const std::vector<S7ReadItem>& items);

std::string errorText(std::uint8_t errorClass, std::uint8_t code);
std::string itemErrorText(std::uint8_t code, const S7ReadItem& item);

/// The read requests that fetch `items`, each a list of pieces fitting one PDU.
std::vector<std::vector<S7ReadItem>> planReads(const std::vector<S7ReadItem>& items, int pduLength);

} // namespace S7Frame
} // namespace tarvik

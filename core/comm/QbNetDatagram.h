#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tarvik::QbNet {

/// The UDP envelope of one Q7Net telegram: sequence, session, keyed check and scrambled frame.
struct Datagram {
    std::uint32_t seq = 0;
    std::uint16_t flags =
        0; ///< 0 for requests and frame replies, sessionFlags for the session reply
    std::uint32_t session = 0;
    std::vector<std::uint8_t>
        frame; ///< the encoded frame, descrambled; empty in a header-only datagram
    bool authOK = false;

    static constexpr std::uint16_t sessionFlags = 0x1111;
    static constexpr std::size_t headerSize = 14;

    /// The datagram bytes carrying `frame` (an encoded frame); the password itself is never sent.
    static std::vector<std::uint8_t> encode(std::uint32_t seq, std::uint16_t flags,
                                            std::uint32_t session, std::uint32_t password,
                                            std::span<const std::uint8_t> frame);
    /// None when shorter than the header; authOK tells whether the sender knew `password`.
    static std::optional<Datagram> decode(std::span<const std::uint8_t> bytes,
                                          std::uint32_t password);
    /// The header-only answer that tells a master the slave's session.
    static std::vector<std::uint8_t> sessionReply(std::uint32_t seq, std::uint32_t session);
};

} // namespace tarvik::QbNet

#pragma once

#include <netinet/in.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace tarvik {

/// One datagram as it arrived, with the address of its sender.
struct ReceivedDatagram {
    sockaddr_in from;
    std::vector<std::uint8_t> bytes;
};

/// What the board-protocol masters and the slave need of a UDP socket; a test can put a
/// silent or misbehaving peer behind it.
class DatagramTransport {
public:
    virtual ~DatagramTransport() = default;

    /// Sends one datagram; false when the system did not take all of it.
    virtual bool sendTo(const sockaddr_in& to, const std::vector<std::uint8_t>& bytes) = 0;
    /// The next datagram, or none when nothing arrived within the receive time-out.
    virtual std::optional<ReceivedDatagram> receive() = 0;
    /// How long receive() waits for a datagram.
    virtual std::chrono::milliseconds receiveTimeout() const = 0;
};

} // namespace tarvik

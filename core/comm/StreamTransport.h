#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarvik {

/// A byte stream to one device (the Modbus and S7 clients' transport); a test can put a
/// silent or misbehaving peer behind it.
class StreamTransport {
public:
    virtual ~StreamTransport() = default;

    /// Hands every byte to the system; throws CommError.
    virtual void send(const std::vector<std::uint8_t>& bytes) = 0;
    /// Exactly `count` bytes; throws CommError.
    virtual std::vector<std::uint8_t> receive(std::size_t count) = 0;
    /// Ends the connection; never throws, may be called again and from any thread.
    virtual void close() = 0;
};

} // namespace tarvik

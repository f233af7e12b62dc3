#pragma once

#include "comm/CommClock.h"
#include "comm/DatagramTransport.h"
#include "comm/UdpSocket.h"

#include <atomic>
#include <cstdint>

namespace tarvik::testing_support {

/// A steady clock that moves only when told: its pauses pass at once.
class FakeCommClock : public CommClock {
public:
    TimePoint now() const override { return TimePoint(Duration(m_ticks.load())); }
    void sleepFor(Duration length) const override { advance(length); }
    void advance(Duration length) const { m_ticks += length.count(); }

private:
    mutable std::atomic<Duration::rep> m_ticks{0};
};

/// A loopback UDP socket whose waits count on a fake clock: a receive that gets nothing moves
/// the clock on by exactly the socket's time-out, however long the real wait took.
class ClockedSocket : public DatagramTransport {
public:
    ClockedSocket(int timeoutMs, const FakeCommClock& clock)
        : m_socket(0, timeoutMs, "127.0.0.1"), m_clock(clock) {}

    bool sendTo(const sockaddr_in& to, const std::vector<std::uint8_t>& bytes) override {
        return m_socket.sendTo(to, bytes);
    }
    std::optional<ReceivedDatagram> receive() override {
        std::optional<ReceivedDatagram> datagram = m_socket.receive();
        if (!datagram) {
            m_clock.advance(m_socket.receiveTimeout());
        }
        return datagram;
    }
    std::chrono::milliseconds receiveTimeout() const override {
        return m_socket.receiveTimeout();
    }

private:
    UdpSocket m_socket;
    const FakeCommClock& m_clock;
};

} // namespace tarvik::testing_support

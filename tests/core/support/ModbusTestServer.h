/*
 * Answers Modbus TCP requests from in-memory maps that a test fills and inspects while the server
 * runs. LoopbackServer gets serve as its callback; serve cuts the byte stream into frames,
 * consults m_behaviour and, when it is to reply, passes the PDU to answer and wraps the result in
 * a header. The maps and the request log are shared between the test and the serving code, so both
 * sides reach them under m_lock, while the behaviour is an atomic outside it. An address exists
 * only once a setter has named it, so a test sets its addresses up before requesting them.
 */
#pragma once

#include "core/comm/LoopbackServer.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace tarvik::testing_support {

/// A Modbus TCP server on 127.0.0.1 for the tests: sparse maps of coils, discrete inputs and
/// registers (a request reaching outside them is answered with exception 2), a log of every
/// request, and a behaviour the test switches at will: answer, stay silent, answer garbage or
/// drop the connection on the next request.
class ModbusTestServer {
public:
    // Looked up after a whole request has been read, so a switch never lands in the middle of one.
    // Only drop ends the connection; silent and garbage go on to the next request.
    enum class Behaviour { answer, silent, garbage, drop };

    // For functions 5 and 6 `count` holds the value written, not a quantity: switching coil 3 on
    // is logged as {5, 3, 0xFF00}. The defaulted equality lets a test compare entries or whole
    // logs.
    struct Request {
        std::uint8_t function = 0;
        std::uint16_t start = 0;
        std::uint16_t count = 0;
        bool operator==(const Request&) const = default;
    };

    ModbusTestServer() : m_server([this](int fd) { serve(fd); }) {}

    std::uint16_t port() const { return m_server.port(); }

    void setBehaviour(Behaviour behaviour) { m_behaviour = behaviour; }
    void setCoil(std::uint16_t address, bool on) { locked([&] { m_coils[address] = on; }); }
    void setDiscrete(std::uint16_t address, bool on) { locked([&] { m_discrete[address] = on; }); }
    void setHolding(std::uint16_t address, std::uint16_t value) {
        locked([&] { m_holding[address] = value; });
    }
    void setInput(std::uint16_t address, std::uint16_t value) {
        locked([&] { m_input[address] = value; });
    }
    // Empty for an address that was never set, which differs from a register holding 0.
    std::optional<std::uint16_t> holding(std::uint16_t address) const {
        const std::lock_guard guard(m_lock);
        const auto found = m_holding.find(address);
        return found != m_holding.end() ? std::optional(found->second) : std::nullopt;
    }
    std::optional<bool> coil(std::uint16_t address) const {
        const std::lock_guard guard(m_lock);
        const auto found = m_coils.find(address);
        return found != m_coils.end() ? std::optional(found->second) : std::nullopt;
    }
    /// Every request so far, in order; clearRequests starts the log anew.
    std::vector<Request> requests() const {
        const std::lock_guard guard(m_lock);
        return m_requests;
    }
    void clearRequests() { locked([&] { m_requests.clear(); }); }
    int accepted() const { return m_server.accepted(); }

    /// The reply PDU to a request PDU, as the server sends it.
    std::vector<std::uint8_t> answer(const std::vector<std::uint8_t>& pdu) {
        // Held for the whole request, so a test cannot see half of a multi-register write. The
        // mutex is not recursive: nothing called from here may use holding, coil, requests or a
        // setter.
        const std::lock_guard guard(m_lock);
        const std::uint8_t function = pdu.empty() ? 0 : pdu[0];
        // Each handled function needs the function byte and two words, and this check keeps both
        // word calls within the PDU. A shorter request is not logged; an empty one yields {0x80,
        // 3}.
        if (pdu.size() < 5) {
            return {static_cast<std::uint8_t>(function | 0x80), 3};
        }
        const std::uint16_t start = word(pdu, 1);
        const std::uint16_t count = word(pdu, 3);
        // Logged before the function and the addresses are checked, so refused requests appear
        // too. Those met with silence, garbage or a drop never get here and leave no entry.
        m_requests.push_back({function, start, count});
        switch (function) {
        case 1:
            return bits(function, m_coils, start, count);
        case 2:
            return bits(function, m_discrete, start, count);
        case 3:
            return registers(function, m_holding, start, count);
        case 4:
            return registers(function, m_input, start, count);
        case 5:
            if (!m_coils.contains(start)) {
                return {0x85, 2};
            }
            // The second word is the value here: 0xFF00 means on, anything else off. The reply to
            // a single write is the request itself.
            m_coils[start] = count == 0xFF00;
            return pdu;
        case 6:
            if (!m_holding.contains(start)) {
                return {0x86, 2};
            }
            m_holding[start] = count;
            return pdu;
        case 16:
            // Everything is checked before the first write, so a refused request changes no
            // register. Six bytes precede the values (function, start, count, byte count), so two
            // registers need 6 + 2 * 2 = 10 bytes.
            for (std::uint16_t i = 0; i < count; ++i) {
                if (!m_holding.contains(static_cast<std::uint16_t>(start + i)) ||
                    pdu.size() < 6u + 2u * count) {
                    return {0x90, 2};
                }
            }
            for (std::uint16_t i = 0; i < count; ++i) {
                m_holding[static_cast<std::uint16_t>(start + i)] = word(pdu, 6 + 2 * i);
            }
            return {16, pdu[1], pdu[2], pdu[3], pdu[4]};
        default:
            return {static_cast<std::uint8_t>(function | 0x80), 1};
        }
    }

private:
    // Runs `f` under the lock, so `f` must touch the members directly and not through the locking
    // methods.
    template <class F> void locked(F f) {
        const std::lock_guard guard(m_lock);
        f();
    }
    // Big-endian, as Modbus sends its words; the caller makes sure that `at` + 1 is still inside.
    static std::uint16_t word(const std::vector<std::uint8_t>& bytes, std::size_t at) {
        return static_cast<std::uint16_t>((bytes[at] << 8) | bytes[at + 1]);
    }
    static std::vector<std::uint8_t> bits(std::uint8_t function,
                                          const std::map<std::uint16_t, bool>& map,
                                          std::uint16_t start, std::uint16_t count) {
        std::vector<std::uint8_t> reply{function, static_cast<std::uint8_t>((count + 7) / 8)};
        reply.resize(2 + reply[1], 0);
        for (int i = 0; i < count; ++i) {
            const auto found = map.find(static_cast<std::uint16_t>(start + i));
            // The cast wraps past the last address, so the sum is checked as well: with start
            // 0xFFFF and count 2, the second lookup finds address 0, but 0x10000 is refused.
            if (found == map.end() || start + i > 0xFFFF) {
                return {static_cast<std::uint8_t>(function | 0x80), 2};
            }
            if (found->second) {
                // The first coil goes to the lowest bit. Of ten coils, which take (10 + 7) / 8 = 2
                // data bytes, the last (i = 9) is bit 1 of reply[3].
                reply[2 + i / 8] |= static_cast<std::uint8_t>(1 << (i % 8));
            }
        }
        return reply;
    }
    static std::vector<std::uint8_t> registers(std::uint8_t function,
                                               const std::map<std::uint16_t, std::uint16_t>& map,
                                               std::uint16_t start, std::uint16_t count) {
        std::vector<std::uint8_t> reply{function, static_cast<std::uint8_t>(2 * count)};
        for (int i = 0; i < count; ++i) {
            const auto found = map.find(static_cast<std::uint16_t>(start + i));
            if (found == map.end() || start + i > 0xFFFF) {
                return {static_cast<std::uint8_t>(function | 0x80), 2};
            }
            reply.push_back(static_cast<std::uint8_t>(found->second >> 8));
            reply.push_back(static_cast<std::uint8_t>(found->second));
        }
        return reply;
    }

    void serve(int fd) {
        while (true) {
            const auto header = readExactly(fd, 7);
            if (!header) {
                return;
            }
            // The length field also counts the unit byte, already read as the seventh header byte,
            // so a five-byte PDU arrives with length 6 and four fewer bytes would leave it empty.
            const std::size_t length = static_cast<std::size_t>(((*header)[4] << 8) | (*header)[5]);
            const auto pdu = length > 1 ? readExactly(fd, length - 1) : std::vector<std::uint8_t>{};
            if (!pdu) {
                return;
            }
            switch (m_behaviour.load()) {
            case Behaviour::silent:
                continue;
            case Behaviour::drop:
                return;
            case Behaviour::garbage:
                writeAll(fd, {0x47, 0x45, 0x54, 0x20, 0x2F, 0x20, 0x48, 0x54, 0x54, 0x50});
                continue;
            case Behaviour::answer:
                break;
            }
            const std::vector<std::uint8_t> reply = answer(*pdu);
            // The client's transaction number and unit byte are echoed so that it can pair the
            // reply with its request; the length again includes the unit byte.
            std::vector<std::uint8_t> frame{(*header)[0], (*header)[1], 0, 0,
                                            static_cast<std::uint8_t>((reply.size() + 1) >> 8),
                                            static_cast<std::uint8_t>(reply.size() + 1),
                                            (*header)[6]};
            frame.insert(frame.end(), reply.begin(), reply.end());
            writeAll(fd, frame);
        }
    }

    mutable std::mutex m_lock;
    std::map<std::uint16_t, bool> m_coils;
    std::map<std::uint16_t, bool> m_discrete;
    std::map<std::uint16_t, std::uint16_t> m_holding;
    std::map<std::uint16_t, std::uint16_t> m_input;
    std::vector<Request> m_requests;
    std::atomic<Behaviour> m_behaviour{Behaviour::answer};
    // Declared last so that it is constructed after, and destroyed before, the maps, lock and log
    // that serve uses.
    LoopbackServer m_server;
};

} // namespace tarvik::testing_support

/*
 * Plays the board end of a serial link, so that a master can be run over a real device path
 * without hardware. The constructor opens the pair, sets up the memory areas and only then starts
 * the thread, which gathers bytes, cuts frames off the front and writes back what answer there is.
 * Bus scans are answered here if devices were given; other requests go to the responder, which
 * works on the memory that tests can look into.
 */
#pragma once

#include "InMemoryBoard.h"

#include "comm/QbNetFrame.h"
#include "comm/QbnRequests.h"
#include "comm/QbnSlaveResponder.h"

#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tarvik::testing_support {

/// A board at address 5 behind a pseudo-terminal pair: a thread answers every frame written to
/// path() from an in-memory board, until the object goes.
class PseudoTerminalBoard {
public:
    /// The board's memory areas as (area code, bytes); with `i2cDevices` its firmware answers
    /// the bus scan with those addresses, without it the board does not know the scan.
    explicit PseudoTerminalBoard(std::initializer_list<std::pair<std::uint16_t, std::size_t>> areas,
                                 std::optional<std::vector<int>> i2cDevices = std::nullopt)
        : m_i2cDevices(std::move(i2cDevices)) {
        char name[256];
        // On failure both descriptors keep their -1 and no thread starts, which is why the
        // destructor tests for each.
        if (openpty(&m_board, &m_line, name, nullptr, nullptr) != 0) {
            ADD_FAILURE() << "no pseudo-terminal pair";
            return;
        }
        m_path = name;
        for (const auto& [area, size] : areas) {
            m_memory.addArea(area, size);
        }
        m_thread = std::thread([this] { serve(); });
    }
    ~PseudoTerminalBoard() {
        // The thread must have ended before the descriptors close, since it polls one of them; its
        // 20 ms poll limit bounds the wait.
        m_stop = true;
        if (m_thread.joinable()) {
            m_thread.join();
        }
        if (m_board >= 0) {
            ::close(m_board);
            ::close(m_line);
        }
    }
    PseudoTerminalBoard(const PseudoTerminalBoard&) = delete;
    PseudoTerminalBoard& operator=(const PseudoTerminalBoard&) = delete;

    /// The serial device a master opens.
    const std::string& path() const { return m_path; }
    InMemoryBoard& memory() { return m_memory; }

private:
    void serve() {
        using Bytes = std::vector<std::uint8_t>;
        QbnSlaveResponder responder(5, m_memory);
        Bytes pending;
        while (!m_stop) {
            pollfd waiting{m_board, POLLIN, 0};
            std::uint8_t chunk[300];
            // A poll that times out or fails counts as 0 bytes, so the loop comes round to m_stop
            // again.
            const ssize_t got =
                ::poll(&waiting, 1, 20) > 0 ? ::read(m_board, chunk, sizeof chunk) : 0;
            if (got <= 0) {
                continue;
            }
            pending.insert(pending.end(), chunk, chunk + got);
            // One read may bring half a frame or several, so bytes stay pending until they decode.
            // Decoding ignores what follows the frame, hence encoding it again to learn how many
            // bytes to drop.
            while (const std::optional<QbNet::Frame> request = QbNet::decode(pending)) {
                pending.erase(pending.begin(),
                              pending.begin() +
                                  static_cast<std::ptrdiff_t>(QbNet::encode(*request).size()));
                std::optional<QbNet::Frame> reply = scanAnswer(*request);
                if (!reply) {
                    reply = responder.answer(*request);
                }
                if (reply) {
                    const Bytes bytes = QbNet::encode(*reply);
                    ASSERT_EQ(::write(m_board, bytes.data(), bytes.size()),
                              static_cast<ssize_t>(bytes.size()));
                }
            }
        }
    }

    std::optional<QbNet::Frame> scanAnswer(const QbNet::Frame& request) const {
        if (!m_i2cDevices || request.da != 5 || request.kind != QbNet::Frame::Kind::Long ||
            request.data.empty() || request.data[0] != QbnRequests::i2cMark) {
            return std::nullopt;
        }
        std::vector<std::uint8_t> map(17, 0);
        map[0] = QbnRequests::i2cReply;
        for (const int address : *m_i2cDevices) {
            // Byte 0 holds the reply mark, then come 16 bytes of eight addresses each. Address 60
            // sets bit 4 of byte 8 (1 + 60 / 8, 60 % 8). Addresses must lie in 0 to 127 to stay
            // inside the map.
            map[1 + address / 8] |= static_cast<std::uint8_t>(1 << (address % 8));
        }
        // Destination comes first, so the requester's own address leads and the reply travels
        // back.
        return QbNet::Frame::longFrame(request.sa, request.da, 0x08, map);
    }

    std::optional<std::vector<int>> m_i2cDevices;
    int m_board = -1;
    int m_line = -1;
    std::string m_path;
    InMemoryBoard m_memory;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace tarvik::testing_support

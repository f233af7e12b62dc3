#pragma once

#include "comm/S7ReadItem.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <set>
#include <span>
#include <thread>
#include <vector>

namespace tarvik {

/// A small S7 server on 127.0.0.1 that answers like a LOGO! 8 for what the system uses: TSAP
/// check, PDU negotiation, reads and writes of its VM (data block 1 and the I, Q and M areas at
/// their VM offsets), the refusals of a real LOGO! and, in Slave mode, one master at a time
/// whose leaving drops the outputs. The self-tests run the real client code against it.
class LogoTestServer {
public:
    static constexpr std::size_t vmSize = 1470;
    /// Connections served at once, each by one of as many threads; further ones wait in the
    /// listen queue for a free thread.
    static constexpr int maxConnections = 64;

    /// Listens on 127.0.0.1:`port` (0: the system chooses); throws CommError. A connection
    /// that has sent part of a frame and nothing more for `stallTimeout` is closed.
    LogoTestServer(std::uint16_t port, std::set<std::uint16_t> acceptedTsaps, int pdu,
                   std::chrono::milliseconds stallTimeout = std::chrono::seconds(10));
    /// Stops and waits for every connection thread.
    ~LogoTestServer();
    LogoTestServer(const LogoTestServer&) = delete;
    LogoTestServer& operator=(const LogoTestServer&) = delete;

    /// Closes the listener and every connection; later calls do nothing.
    void stop();

    /// Copies bytes into the VM from `address` on; bytes outside it are skipped.
    void write(int address, std::span<const std::uint8_t> bytes);
    /// Up to `count` VM bytes from `address`, fewer at the end of the VM; none outside it.
    std::vector<std::uint8_t> read(int address, int count) const;
    /// Bit (`bit` mod 8) of byte `address` + `bit` div 8; nothing outside the VM.
    void setBit(int address, int bit, bool on);
    /// The value big-endian at `address`.
    void setWord(int address, std::int16_t value);

    std::uint16_t port() const { return m_port; }
    /// S7 PDUs received and data items written.
    int requests() const;
    int writes() const;
    /// Slave mode: one master at a time, outputs dropped when it leaves.
    void setSlave(bool slave) { m_slave = slave; }
    /// Areas whose reads are refused with item code 0x0A.
    void setRefusedAreas(std::set<S7Area> areas);
    /// Connections open right now.
    int clientCount() const;
    /// Connection threads made so far; they serve one connection after another and are never
    /// more than maxConnections.
    int threadCount() const;

private:
    void acceptLoop();
    /// Waits until a connection more may be taken; false once stopped.
    bool awaitRoom();
    /// Hands the accepted socket to a free thread, making one when none is free; closes it when
    /// it cannot be served.
    void admit(int fd);
    /// One connection thread: serves the accepted connections one after another until stopped.
    void work();
    void serveClient(int fd);
    /// Connections being served or waiting for a thread.
    int openConnections() const;
    /// The answer to one S7 PDU; `negotiated` is the connection's PDU length, which a setup
    /// request sets.
    std::vector<std::uint8_t> answer(std::span<const std::uint8_t> pdu, int& negotiated);
    std::vector<std::uint8_t> readVar(std::span<const std::uint8_t> params);
    std::vector<std::uint8_t> writeVar(std::span<const std::uint8_t> params,
                                       std::span<const std::uint8_t> data);

    std::set<std::uint16_t> m_acceptedTsaps;
    int m_pdu;
    int m_stallTimeoutMs;
    std::uint16_t m_port = 0;
    int m_listenFd = -1;
    std::atomic<bool> m_slave{false};

    mutable std::mutex m_lock;
    std::vector<std::uint8_t> m_vm;
    std::set<S7Area> m_refusedAreas;
    /// Sockets being served, and accepted ones that wait for a free thread.
    std::vector<int> m_clients;
    std::deque<int> m_waiting;
    std::vector<std::thread> m_workers;
    /// Threads not serving a connection: waiting for one, or not yet running.
    int m_freeWorkers = 0;
    /// Signalled when a socket starts waiting, and when a connection ends or the server stops.
    std::condition_variable m_work;
    std::condition_variable m_room;
    bool m_stopped = false;
    int m_requests = 0;
    int m_writes = 0;
    std::thread m_acceptThread;
};

} // namespace tarvik

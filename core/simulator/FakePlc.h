#pragma once

#include "comm/QbNetFrame.h"
#include "comm/QbnSlaveMemory.h"
#include "comm/QbnSlaveResponder.h"
#include "simulator/PlcMemory.h"
#include "simulator/Simulator.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tarvik {

class PlcProfiles;
class QbnUdpSlave;

/// A school board living inside the application: answers the board protocol over UDP like a
/// real board (status, memory reads and writes, program upload, start and stop) and runs the
/// uploaded image, decoded back into modules, in a simulator on a thread of its own.
///
/// Three threads meet here: the slave's receive thread answers requests, the thread "FakePlc"
/// steps the program every 7 ms, and the owner reads and drives it. `lock` guards the state and
/// the simulator; the memory guards itself.
class FakePlc {
public:
    /// The status byte the board reports; the board itself only sets running and stopped.
    enum class State : std::uint8_t { running = 0, stopRequested = 1, stopped = 2 };

    using Change = std::function<void()>;
    using Probe = std::function<void(Simulator&, double now)>;

    /// Opens the protocol endpoint on `port` of `bindHost` (this computer only unless asked
    /// otherwise) and starts the run thread; the profile gives the program threads and their
    /// intervals. Throws the slave's CommError when the port cannot be opened.
    FakePlc(std::uint16_t port, std::uint32_t password, std::uint8_t address,
            const std::string& profile, const std::string& bindHost = "127.0.0.1",
            const PlcProfiles* profiles = nullptr);
    /// Stops and waits for both threads.
    ~FakePlc();
    FakePlc(const FakePlc&) = delete;
    FakePlc& operator=(const FakePlc&) = delete;

    /// Ends serving and running: the request being handled is the last one answered, and the
    /// run loop ends after its current pass. Waits for the run loop unless called from it.
    void stop();

    /// The answer to one request as a board of the family gives it; none for requests to
    /// another board, reads whose answer would not fit in one frame, and everything after
    /// `stop`.
    std::optional<QbNet::Frame> handle(const QbNet::Frame& request);

    /// Runs `body` with the running simulator (nullptr when none) under the board's lock.
    template <typename Body> auto withSimulator(Body&& body) {
        const std::lock_guard guard(m_lock);
        return body(m_vm.get());
    }

    /// A switch on a bit of the RAM int area.
    void setBit(int word, int bit, bool value);

    const std::shared_ptr<PlcMemory>& memory() const { return m_memory; }
    std::uint8_t address() const { return m_address; }
    State state() const;
    /// The first error of the last decode; none when it reported none.
    std::optional<std::string> lastError() const;
    /// Programs received since construction: writes into the program area at its start.
    int uploads() const { return m_uploads; }
    /// The bound port (the system's choice when 0 was asked).
    std::uint16_t port() const { return m_port; }
    const std::vector<double>& threadIntervals() const { return m_threadIntervals; }

    /// Called after each memory write request, start, stop command and simulator step, on the
    /// receive thread or the run thread.
    void setOnChange(Change onChange);
    /// Called by every simulator the board builds after each tick in which a thread ran,
    /// during the step and so under the board's lock: it reads the simulator it is given and
    /// must not call withSimulator.
    void setProbe(Probe probe);

private:
    /// The board as the protocol's slave side sees it; named apart from FakePlc because its
    /// start and stop are the program's, not the board's.
    class Slave : public QbnSlaveMemory {
    public:
        explicit Slave(FakePlc& board) : m_board(board) {}
        std::uint8_t boardState() override;
        bool isRunning() override;
        void start() override;
        void stop() override;
        std::optional<std::vector<std::uint8_t>> read(std::uint16_t area, std::uint32_t first,
                                                      std::uint32_t count,
                                                      std::uint8_t kind) override;
        bool write(std::uint16_t area, std::uint32_t first, std::uint8_t kind,
                   std::span<const std::uint8_t> bytes) override;

    private:
        FakePlc& m_board;
    };

    void startProgram();
    void stopProgram();
    void runLoop();
    void changed();

    std::shared_ptr<PlcMemory> m_memory;
    std::uint8_t m_address;
    State m_state = State::stopped;
    std::optional<std::string> m_lastError;
    std::atomic<int> m_uploads{0};
    std::unique_ptr<Simulator> m_vm;
    mutable std::mutex m_lock;
    std::vector<double> m_threadIntervals;

    /// Guards the two callbacks, which the owner may set while the threads run.
    mutable std::mutex m_callbackLock;
    Change m_onChange;
    Probe m_probe;

    Slave m_slaveSide{*this};
    QbnSlaveResponder m_responder;
    std::atomic<bool> m_alive{true};
    std::unique_ptr<QbnUdpSlave> m_slave;
    std::uint16_t m_port = 0;
    std::thread m_thread;
};

} // namespace tarvik

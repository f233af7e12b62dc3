// One polling pass over 50 Modbus TCP devices of 40 integer tags each (20 on neighbouring
// registers, read in one request, and 20 scattered, read one by one), as the device source
// makes it; beside it the same requests sent bare through ModbusTcpClient. The servers run in
// a forked child, so their work counts in neither figure; both report the wall time and the
// CPU time of this whole process.

#include "comm/ModbusTcpClient.h"
#include "core/support/ModbusTestServer.h"
#include "visualisation/OrvaneDeviceSource.h"
#include "visualisation/SerialQueue.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace tarvik;

constexpr int deviceCount = 50;
constexpr int runs = 2; // one server set for the device source, one for the bare clients
constexpr std::uint16_t contiguous = 20;
constexpr std::uint16_t scattered = 20;

std::uint16_t scatteredRegister(std::uint16_t i) {
    return static_cast<std::uint16_t>(1000 + 100 * i);
}

bool readAll(int fd, void* data, std::size_t size) {
    auto* bytes = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t got = ::read(fd, bytes, size);
        if (got <= 0) {
            return false;
        }
        bytes += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

// The Modbus servers in a child process of their own, which ends when this process closes its
// end of the pipe (also when it dies).
class ServerChild {
public:
    ServerChild() {
        int ports[2];
        int hold[2];
        if (::pipe(ports) != 0 || ::pipe(hold) != 0) {
            throw std::runtime_error("pipe");
        }
        m_child = ::fork();
        if (m_child == 0) {
            ::close(ports[0]);
            ::close(hold[1]);
            serve(ports[1], hold[0]);
        }
        ::close(ports[1]);
        ::close(hold[0]);
        m_hold = hold[1];
        if (!readAll(ports[0], m_ports.data(), sizeof m_ports)) {
            throw std::runtime_error("the server child did not start");
        }
        ::close(ports[0]);
    }
    ~ServerChild() {
        ::close(m_hold);
        ::waitpid(m_child, nullptr, 0);
    }

    std::uint16_t port(int run, int device) const { return m_ports[run * deviceCount + device]; }

private:
    [[noreturn]] static void serve(int portsOut, int holdIn) {
        std::vector<std::unique_ptr<testing_support::ModbusTestServer>> servers;
        std::array<std::uint16_t, runs * deviceCount> ports{};
        for (std::size_t s = 0; s < ports.size(); ++s) {
            auto server = std::make_unique<testing_support::ModbusTestServer>();
            for (std::uint16_t i = 0; i < contiguous; ++i) {
                server->setHolding(i, static_cast<std::uint16_t>(s + i));
            }
            for (std::uint16_t i = 0; i < scattered; ++i) {
                server->setHolding(scatteredRegister(i), i);
            }
            ports[s] = server->port();
            servers.push_back(std::move(server));
        }
        const bool told =
            ::write(portsOut, ports.data(), sizeof ports) == static_cast<ssize_t>(sizeof ports);
        char ignored = 0;
        while (told && ::read(holdIn, &ignored, 1) > 0) {
        }
        // The servers' threads are still running: leave without unwinding them.
        ::_exit(0);
    }

    pid_t m_child = -1;
    int m_hold = -1;
    std::array<std::uint16_t, runs * deviceCount> m_ports{};
};

ServerChild& servers() {
    // Forked before this process starts any thread of its own.
    static ServerChild child;
    return child;
}

// Holds the passes a device source asks for, so that each benchmark iteration runs exactly one
// pass of every device and waits for all of them to end.
class Passes {
public:
    OrvaneSourceSeams seams() {
        OrvaneSourceSeams seams;
        seams.after = [this](SerialQueue& queue, std::chrono::milliseconds,
                             std::function<void()> task) {
            const std::lock_guard guard(m_lock);
            m_pending.push_back({&queue, std::move(task)});
            m_changed.notify_all();
        };
        return seams;
    }
    /// Waits until every device has asked for its next pass.
    void awaitAll() {
        std::unique_lock guard(m_lock);
        m_changed.wait(guard, [&] { return m_pending.size() == deviceCount; });
    }
    /// Runs the next pass of every device and waits for all of them.
    void runAll() {
        dispatch();
        awaitAll();
    }
    /// Runs the passes asked for, without waiting: after a stop they close their links and
    /// ask for no further pass.
    void dispatch() {
        std::vector<Pending> due;
        {
            const std::lock_guard guard(m_lock);
            due.swap(m_pending);
        }
        for (Pending& pass : due) {
            pass.queue->async(std::move(pass.task));
        }
    }

private:
    struct Pending {
        SerialQueue* queue;
        std::function<void()> task;
    };
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<Pending> m_pending;
};

nlohmann::json document() {
    nlohmann::json devices = nlohmann::json::array();
    nlohmann::json tags = nlohmann::json::array();
    for (int d = 0; d < deviceCount; ++d) {
        const std::string id = "d" + std::to_string(d);
        devices.push_back({{"id", id},
                           {"driver", "modbus-tcp"},
                           {"host", "127.0.0.1"},
                           {"port", servers().port(0, d)},
                           {"cycle", 1000}});
        const auto tag = [&](int number) {
            tags.push_back({{"type", "int"},
                            {"source",
                             {{"kind", "device"},
                              {"device", id},
                              {"address", "HR" + std::to_string(number)}}}});
        };
        for (std::uint16_t i = 0; i < contiguous; ++i) {
            tag(i + 1);
        }
        for (std::uint16_t i = 0; i < scattered; ++i) {
            tag(scatteredRegister(i) + 1);
        }
    }
    return {{"devices", devices}, {"tags", tags}};
}

void BM_DeviceSourcePass(benchmark::State& state) {
    servers();
    Passes passes;
    const auto source = OrvaneDeviceSource::fromDocument(document(), passes.seams());
    source->start();
    // The first pass connects; the measured ones reuse the connections.
    passes.awaitAll();
    if (!source->problems().empty() || !source->value("dev:d0:HR1:int")) {
        state.SkipWithError("the devices did not answer");
        source->stop();
        passes.dispatch();
        return;
    }
    for (auto _ : state) {
        passes.runAll();
    }
    source->stop();
    passes.dispatch();
}
BENCHMARK(BM_DeviceSourcePass)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

void BM_BareClientPass(benchmark::State& state) {
    servers();
    std::vector<std::unique_ptr<ModbusTcpClient>> clients;
    std::vector<std::unique_ptr<SerialQueue>> queues;
    for (int d = 0; d < deviceCount; ++d) {
        clients.push_back(
            std::make_unique<ModbusTcpClient>("127.0.0.1", servers().port(1, d), 1, 2000));
        queues.push_back(std::make_unique<SerialQueue>("bare." + std::to_string(d)));
    }
    std::mutex lock;
    std::condition_variable changed;
    bool failed = false;
    const auto pass = [&] {
        int done = 0;
        for (int d = 0; d < deviceCount; ++d) {
            queues[d]->async([&, client = clients[d].get()] {
                bool answered = true;
                try {
                    benchmark::DoNotOptimize(client->readHoldingRegisters(0, contiguous));
                    for (std::uint16_t i = 0; i < scattered; ++i) {
                        benchmark::DoNotOptimize(
                            client->readHoldingRegisters(scatteredRegister(i), 1));
                    }
                } catch (const std::exception&) {
                    answered = false;
                }
                const std::lock_guard guard(lock);
                failed = failed || !answered;
                ++done;
                changed.notify_all();
            });
        }
        std::unique_lock guard(lock);
        changed.wait(guard, [&] { return done == deviceCount; });
    };
    // The first pass connects; the measured ones reuse the connections.
    pass();
    if (failed) {
        state.SkipWithError("the devices did not answer");
        return;
    }
    for (auto _ : state) {
        pass();
    }
}
BENCHMARK(BM_BareClientPass)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

} // namespace

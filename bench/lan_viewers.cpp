// Viewers on the local network poll the LAN server twice a second, each on a connection of its
// own. With 300 viewers on loopback (295 polling and five that stall), a poll that carries a values
// update should take under 20 ms from its request to its full answer at p99, also while ten stalled
// peers (half-sent heads, and viewers that never read their 2 MB load) hold connections, and a 300
// KB request sent a byte at a time should cost time in proportion to its length. Shown beside the
// same paced polls answered by a bare Asio loop with a fixed answer. Idle connections (6,000
// peers that connect and send nothing) should cost the transport under a few kilobytes each,
// and that memory should come back once they close.

#include "Percentile.h"
#include "ProjectWindowParts.h"
#include "QtBenchmarkMain.h"
#include "catalog/BlockCatalog.h"
#include "simulation/SimulationController.h"
#include "visualisation/OrvaneLanServer.h"
#include "visualisation/OrvaneLanTransport.h"
#include "visualisation/OrvaneRemoteHub.h"
#include "visualisation/OrvaneSource.h"

#include <QCoreApplication>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace tarvik;
using tarvik::bench::percentile;
using Clock = std::chrono::steady_clock;

/// The hub takes 300 viewers; five places stay free for the stalled peers that never read.
constexpr int viewers = static_cast<int>(OrvaneRemoteHub::maxViewers) - 5;
constexpr int clientThreads = 10;
constexpr auto roundLength = std::chrono::milliseconds(500);
constexpr int boundValues = 40;

int connectTo(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void sendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent <= 0) {
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
}

std::string readToEnd(int fd) {
    std::string got;
    char chunk[65536];
    for (;;) {
        const ssize_t read = ::recv(fd, chunk, sizeof chunk, 0);
        if (read <= 0) {
            return got;
        }
        got.append(chunk, static_cast<std::size_t>(read));
    }
}

/// One request on a connection of its own and its whole answer.
std::string askOnce(std::uint16_t port, std::string_view request) {
    const int fd = connectTo(port);
    if (fd < 0) {
        return {};
    }
    sendAll(fd, request);
    std::string answer = readToEnd(fd);
    ::close(fd);
    return answer;
}

std::string pollRequest(const std::string& id, std::int64_t seq) {
    return "GET /poll?c=" + id + "&n=" + std::to_string(seq) + " HTTP/1.1\r\nHost: x\r\n\r\n";
}

/// The `seq` of a poll's answer, or `given` when it has none.
std::int64_t answeredSeq(const std::string& answer, std::int64_t given) {
    const std::size_t at = answer.find(R"({"seq":)");
    return at == std::string::npos ? given : std::strtoll(answer.c_str() + at + 7, nullptr, 10);
}

double residentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / 1e6;
}

/// The yardstick: a bare Asio loop that reads a head and writes one fixed answer.
class FixedAnswerLoop {
public:
    FixedAnswerLoop() : m_acceptor(m_io, {boost::asio::ip::make_address("127.0.0.1"), 0}) {
        m_port = m_acceptor.local_endpoint().port();
        accept();
        m_thread = std::thread([this] { m_io.run(); });
    }
    ~FixedAnswerLoop() {
        m_io.stop();
        m_thread.join();
    }
    std::uint16_t port() const { return m_port; }

private:
    struct Connection {
        explicit Connection(boost::asio::io_context& io) : socket(io) {}
        boost::asio::ip::tcp::socket socket;
        boost::asio::streambuf head;
    };
    void accept() {
        auto connection = std::make_shared<Connection>(m_io);
        m_acceptor.async_accept(connection->socket, [this, connection](auto error) {
            if (!error) {
                boost::asio::async_read_until(
                    connection->socket, connection->head, "\r\n\r\n",
                    [connection](auto readError, std::size_t) {
                        if (readError) {
                            return;
                        }
                        static const std::string answer =
                            "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                            "Content-Length: 27\r\nConnection: close\r\n\r\n"
                            R"({"seq":1,"messages":[null]})";
                        boost::asio::async_write(connection->socket, boost::asio::buffer(answer),
                                                 [connection](auto, std::size_t) {});
                    });
            }
            accept();
        });
    }

    boost::asio::io_context m_io;
    boost::asio::ip::tcp::acceptor m_acceptor;
    std::uint16_t m_port = 0;
    std::thread m_thread;
};

/// A document of about 2 MB whose first page shows the values of 40 IntVars, served by a real
/// LAN server on loopback while the window simulates it; every viewer has had its load.
struct Rig : bench::ProjectWindowParts {
    OrvaneLanServer* server = nullptr;
    std::vector<std::string> ids;
    std::vector<std::int64_t> seqs;
    int round = 0;
    /// How many answers carried a values message.
    std::atomic<int> withValues{0};
    FixedAnswerLoop fixed;

    Rig() {
        QvnProject& project = document.project();
        nlohmann::json shown = nlohmann::json::array();
        for (int i = 0; i < boundValues; ++i) {
            project.addModule(*BlockCatalog::shared().blockOfType("IntVar"), "List 1", {0, 0});
            shown.push_back({{"id", "v" + std::to_string(i)},
                             {"type", "value"},
                             {"binding", {{"module", i + 1}, {"pin", 0}}}});
        }
        nlohmann::json pages = nlohmann::json::array({{{"id", "p0"}, {"elements", shown}}});
        for (int page = 1; pages.dump().size() < 2'000'000; ++page) {
            nlohmann::json elements = nlohmann::json::array();
            for (int element = 0; element < 500; ++element) {
                elements.push_back({{"id", "e" + std::to_string(element)},
                                    {"type", "label"},
                                    {"props", {{"hint", "Teplota v kotli"}}}});
            }
            pages.push_back({{"id", "p" + std::to_string(page)}, {"elements", elements}});
        }
        const std::string text = nlohmann::json{{"version", 3}, {"pages", pages}}.dump();
        project.setOrvaneDocument(std::vector<std::uint8_t>(text.begin(), text.end()));
        state.sim().start(project);
        server =
            &OrvaneLanServer::start(document, state, *connections, QStringLiteral("127.0.0.1"));
        server->tick();
        for (int v = 0; v < viewers; ++v) {
            char id[33];
            std::snprintf(id, sizeof id, "%032x", v + 1);
            ids.emplace_back(id);
            seqs.push_back(0);
        }
        // Every viewer takes its load and acknowledges it.
        pollAll(server->port(), true);
        pollAll(server->port(), true);
    }
    ~Rig() {
        OrvaneLanServer::stop(document);
        state.sim().stop();
    }

    /// New values for every bound IntVar, queued for every viewer by the hub's tick.
    void changeValues() {
        ++round;
        if (const std::shared_ptr<OrvaneSource> source = server->hub().source()) {
            for (int i = 0; i < boundValues; ++i) {
                source->write(OrvaneBinding(i + 1, 0), (round + i) % 100);
            }
        }
        server->tick();
    }

    /// One round: each viewer polls once, the polls spread evenly over half a second, while
    /// the main thread answers; the time of each poll in milliseconds.
    std::vector<double> pollAll(std::uint16_t port, bool acknowledge) {
        std::vector<double> taken(viewers);
        std::atomic<int> running{clientThreads};
        const Clock::time_point begin = Clock::now();
        std::vector<std::thread> clients;
        for (int t = 0; t < clientThreads; ++t) {
            clients.emplace_back([&, t] {
                for (int v = t; v < viewers; v += clientThreads) {
                    std::this_thread::sleep_until(begin + roundLength * v / viewers);
                    const Clock::time_point sent = Clock::now();
                    const std::string answer = askOnce(port, pollRequest(ids[v], seqs[v]));
                    taken[v] =
                        std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
                    if (acknowledge) {
                        seqs[v] = answeredSeq(answer, seqs[v]);
                    }
                    if (answer.find(R"({"t":"values")") != std::string::npos) {
                        ++withValues;
                    }
                }
                --running;
            });
        }
        while (running > 0) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
        for (std::thread& client : clients) {
            client.join();
        }
        return taken;
    }
};

void report(benchmark::State& state, const std::vector<double>& samples, int withValues) {
    state.counters["with_values"] =
        samples.empty() ? 0 : withValues / static_cast<double>(samples.size());
    state.counters["p50_ms"] = percentile(samples, 0.5);
    state.counters["p99_ms"] = percentile(samples, 0.99);
    state.counters["max_ms"] = percentile(samples, 1.0);
    state.counters["rss_MB"] = residentMegabytes();
}

void pollRounds(benchmark::State& state) {
    Rig& rig = lazyRig<Rig>();
    std::vector<double> samples;
    rig.withValues = 0;
    for (auto _ : state) {
        rig.changeValues();
        const std::vector<double> taken = rig.pollAll(rig.server->port(), true);
        samples.insert(samples.end(), taken.begin(), taken.end());
    }
    report(state, samples, rig.withValues);
}

void BM_ViewersPoll(benchmark::State& state) {
    pollRounds(state);
}
BENCHMARK(BM_ViewersPoll)->Iterations(6)->UseRealTime()->Unit(benchmark::kMillisecond);

/// Ten peers that hold their connections: five stop in the middle of a head, five are new
/// viewers that never read their load.
void BM_ViewersPollBesideStalledPeers(benchmark::State& state) {
    Rig& rig = lazyRig<Rig>();
    std::vector<int> stalled;
    for (int p = 0; p < 10; ++p) {
        const int fd = connectTo(rig.server->port());
        const int small = 4096;
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        char id[33];
        std::snprintf(id, sizeof id, "%032x", 0x10000 + p);
        const std::string poll = pollRequest(id, 0);
        sendAll(fd, p < 5 ? std::string_view(poll).substr(0, poll.size() / 2) : poll);
        stalled.push_back(fd);
    }
    pollRounds(state);
    for (const int fd : stalled) {
        ::close(fd);
    }
}
BENCHMARK(BM_ViewersPollBesideStalledPeers)
    ->Iterations(6)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_FixedAnswerLoop(benchmark::State& state) {
    Rig& rig = lazyRig<Rig>();
    std::vector<double> samples;
    for (auto _ : state) {
        const std::vector<double> taken = rig.pollAll(rig.fixed.port(), false);
        samples.insert(samples.end(), taken.begin(), taken.end());
    }
    report(state, samples, 0);
}
BENCHMARK(BM_FixedAnswerLoop)->Iterations(6)->UseRealTime()->Unit(benchmark::kMillisecond);

/// A request whose head grows a byte at a time up to the given length before it ends.
void BM_RequestSentByteByByte(benchmark::State& state) {
    Rig& rig = lazyRig<Rig>();
    const std::string request = "GET /poll?c=" + rig.ids.front() + " HTTP/1.1\r\nX-Pad: " +
                                std::string(static_cast<std::size_t>(state.range(0)), 'a') +
                                "\r\n\r\n";
    for (auto _ : state) {
        std::atomic<bool> answered{false};
        std::string answer;
        std::thread peer([&] {
            const int fd = connectTo(rig.server->port());
            const int on = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            for (const char byte : request) {
                sendAll(fd, std::string_view(&byte, 1));
            }
            answer = readToEnd(fd);
            ::close(fd);
            answered = true;
        });
        while (!answered) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
        peer.join();
        if (!answer.starts_with("HTTP/1.1 200")) {
            state.SkipWithError("the request was not answered");
        }
    }
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * request.size()));
}
BENCHMARK(BM_RequestSentByteByByte)
    ->Arg(30'000)
    ->Arg(290'000)
    ->Complexity(benchmark::oN)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

/// Raises the soft limit of open files to the hard one; the limit now in force.
std::size_t raisedDescriptorLimit() {
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
    ::getrlimit(RLIMIT_NOFILE, &limit);
    return static_cast<std::size_t>(limit.rlim_cur);
}

/// Peers that connect and send nothing, twice as many rounds: resident memory per open
/// connection in the first, what stays once they have all closed, and what the second crowd
/// adds to that (memory given back for reuse is taken again instead of growing).
void BM_IdleConnections(benchmark::State& state) {
    OrvaneLanTransport::Options options;
    options.address = "127.0.0.1";
    options.timeout = std::chrono::hours(1);
    // Raised before the transport reads it; both ends of every connection are in this process.
    const std::size_t files = raisedDescriptorLimit();
    OrvaneLanTransport transport([](OrvaneLanRequest, OrvaneLanTransport::Reply) {}, options);
    const std::size_t peers =
        std::min({static_cast<std::size_t>(state.range(0)), transport.maxConnections(),
                  files > 512 ? (files - 512) / 2 : 0});
    const auto waitFor = [&transport](std::size_t open) {
        while (transport.openConnections() != open) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    // The resident megabytes with every peer connected, and after they all closed.
    const auto crowd = [&] {
        std::vector<int> fds;
        for (std::size_t i = 0; i < peers; ++i) {
            if (const int fd = connectTo(transport.port()); fd >= 0) {
                fds.push_back(fd);
            }
        }
        waitFor(fds.size());
        const double open = residentMegabytes();
        for (const int fd : fds) {
            ::close(fd);
        }
        waitFor(0);
        if (fds.size() < peers) {
            state.SkipWithError("a peer could not connect");
        }
        return std::pair(open, residentMegabytes());
    };
    for (auto _ : state) {
        const double before = residentMegabytes();
        const auto [open, closed] = crowd();
        const auto [openAgain, closedAgain] = crowd();
        state.counters["bytes_per_idle_connection"] =
            peers == 0 ? 0 : (open - before) * 1e6 / static_cast<double>(peers);
        state.counters["kept_after_close_MB"] = closed - before;
        state.counters["second_crowd_grew_MB"] = openAgain - closed;
        state.counters["kept_after_second_MB"] = closedAgain - before;
    }
    state.counters["peers"] = static_cast<double>(peers);
}
BENCHMARK(BM_IdleConnections)
    ->Arg(6'000)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return tarvik::runQtBenchmarks(argc, argv, [] { madeRig<Rig>().reset(); });
}

// The remote-viewer hub on simulated time: 300 viewers of a 1 MB document that changes every
// 60 s, with 2,000 values. Each 0.5 s round runs one tick and 300 acknowledging polls; one
// viewer never acknowledges (it sends the same number each time) and one stops polling after
// the first minute. Goals: a tick under 5 ms, a poll under 50 µs at the 99th percentile, and
// under 2 MB of queued texts per document version still queued, however many viewers hold it.
// Beside it, the same shared texts appended to 300 plain queues in the same run.

#include "Percentile.h"

#include "visualisation/OrvaneRemoteHub.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using tarvik::OrvaneRemoteHub;
using tarvik::bench::percentile;
using Clock = std::chrono::steady_clock;

constexpr int viewers = 300;
constexpr int valueCount = 2000;
constexpr std::size_t documentBytes = 1 << 20;
constexpr int roundsPerVersion = 120; // 60 s of 0.5 s rounds
constexpr int rounds = 600;
constexpr double start = 1'700'000'000;
constexpr int neverAcknowledges = 0;
constexpr int stopsPolling = 1;
constexpr int stopsAfterRound = 120;

/// A visualisation whose document and values change as the rounds go on.
struct BenchProvider : tarvik::OrvaneRemoteProvider {
    std::vector<std::uint8_t> document;
    std::string documentText;
    std::string values;

    void setVersion(int version) {
        documentText = R"({"version":)" + std::to_string(version) + R"(,"pad":")";
        documentText += std::string(documentBytes - documentText.size() - 2, 'x') + "\"}";
        document.assign(documentText.begin(), documentText.end());
    }
    void setValues(int round) {
        values = R"({"t":"values","values":{)";
        for (int i = 0; i < valueCount; ++i) {
            values += (i ? ",\"" : "\"") + std::to_string(i / 8 + 1) + "." + std::to_string(i % 8) +
                      "\":" + std::to_string((i + round) % 1000);
        }
        values += "}}";
    }

    std::optional<std::vector<std::uint8_t>> documentData() const override { return document; }
    std::string viewerLoadMessage() override {
        return R"({"t":"load","doc":)" + documentText + R"(,"mode":"run"})";
    }
    std::string connectionMessage() const override {
        return R"({"t":"connection","state":"simulation","reason":""})";
    }
    std::optional<std::string> valuesMessage() override { return values; }
    std::string writableKeysMessage() override { return R"({"t":"writable","keys":["1.0"]})"; }
    void receiveRemoteMessage(const nlohmann::json&) override {}
    bool hasSource() const override { return true; }
    void shelveAlarm(const std::string&, double) override {}
};

/// The IDs of the viewers, made once so that the polls' times hold no string building.
std::vector<std::string> viewerIDs() {
    std::vector<std::string> ids;
    for (int n = 0; n < viewers; ++n) {
        const std::string digits = std::to_string(n);
        ids.push_back(std::string(32 - digits.size(), 'c') + digits);
    }
    return ids;
}

double microseconds(Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

void BM_HubRounds(benchmark::State& state) {
    const std::vector<std::string> ids = viewerIDs();
    for (auto _ : state) {
        auto provider = std::make_shared<BenchProvider>();
        provider->setVersion(0);
        provider->setValues(0);
        OrvaneRemoteHub hub(provider);
        std::vector<std::int64_t> seqs(viewers, 0);
        std::vector<double> ticks;
        std::vector<double> polls;
        std::vector<OrvaneRemoteHub::PollResult> last(viewers);
        for (int round = 0; round < rounds; ++round) {
            const double now = start + round * 0.5;
            if (round > 0 && round % roundsPerVersion == 0) {
                provider->setVersion(round / roundsPerVersion);
            }
            provider->setValues(round);
            const Clock::time_point tickStart = Clock::now();
            hub.tick(now);
            ticks.push_back(microseconds(Clock::now() - tickStart) / 1000);
            for (int v = 0; v < viewers; ++v) {
                if (v == stopsPolling && round >= stopsAfterRound) {
                    continue;
                }
                const std::int64_t after = v == neverAcknowledges ? 0 : seqs[v];
                const Clock::time_point pollStart = Clock::now();
                last[v] = hub.poll(ids[v], after, now);
                polls.push_back(microseconds(Clock::now() - pollStart));
                seqs[v] = last[v].seq;
            }
        }
        // What the queues hold now, each shared text once, and how many document versions
        // those texts carry.
        hub.tick(start + rounds * 0.5);
        const auto left = static_cast<double>(hub.viewerCount());
        std::set<const std::string*> held;
        std::size_t heldBytes = 0;
        std::size_t versions = 0;
        for (int v = 0; v < viewers; ++v) {
            if (v == stopsPolling) {
                continue;
            }
            const std::int64_t after = v == neverAcknowledges ? 0 : seqs[v];
            for (const auto& text : hub.poll(ids[v], after, start + rounds * 0.5).messages) {
                if (held.insert(text.get()).second) {
                    heldBytes += text->size();
                    versions += text->starts_with(R"({"t":"load")") ? 1 : 0;
                }
            }
        }
        state.counters["tick_ms_max"] = *std::ranges::max_element(ticks);
        state.counters["tick_ms_p50"] = percentile(ticks, 0.5);
        state.counters["poll_us_p99"] = percentile(polls, 0.99);
        state.counters["poll_us_p50"] = percentile(polls, 0.5);
        state.counters["viewers_left"] = left;
        state.counters["queued_MB_per_version"] =
            static_cast<double>(heldBytes) / (1 << 20) / static_cast<double>(std::max<std::size_t>(versions, 1));
    }
}
BENCHMARK(BM_HubRounds)->Unit(benchmark::kMillisecond)->Iterations(1);

/// The same traffic on 300 plain queues of the same shared texts: each round appends the
/// values text (replacing the older one), a document change appends the load, and every
/// queue but one is emptied by its acknowledgement.
void BM_PlainQueues(benchmark::State& state) {
    for (auto _ : state) {
        BenchProvider provider;
        provider.setVersion(0);
        std::vector<std::deque<std::pair<bool, std::shared_ptr<const std::string>>>> queues(viewers);
        std::vector<double> roundsMs;
        for (int round = 0; round < rounds; ++round) {
            if (round > 0 && round % roundsPerVersion == 0) {
                provider.setVersion(round / roundsPerVersion);
            }
            provider.setValues(round);
            const Clock::time_point roundStart = Clock::now();
            std::shared_ptr<const std::string> load;
            if (round % roundsPerVersion == 0) {
                load = std::make_shared<const std::string>(provider.viewerLoadMessage());
            }
            const auto values = std::make_shared<const std::string>(provider.values);
            for (int v = 0; v < viewers; ++v) {
                auto& queue = queues[v];
                if (load) {
                    queue.emplace_back(false, load);
                }
                std::erase_if(queue, [](const auto& entry) { return entry.first; });
                queue.emplace_back(true, values);
                if (v != neverAcknowledges) {
                    benchmark::DoNotOptimize(queue.back().second->size());
                    queue.clear();
                }
            }
            roundsMs.push_back(microseconds(Clock::now() - roundStart) / 1000);
        }
        state.counters["round_ms_max"] = *std::ranges::max_element(roundsMs);
        state.counters["round_ms_p50"] = percentile(roundsMs, 0.5);
    }
}
BENCHMARK(BM_PlainQueues)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

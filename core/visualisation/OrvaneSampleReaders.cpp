#include "visualisation/OrvaneSampleReaders.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <system_error>
#include <thread>

namespace tarvik {

namespace {

OrvaneSampleReader::KeyIndex indexOf(const std::vector<std::string>& keys) {
    OrvaneSampleReader::KeyIndex index;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        index.emplace(keys[i], i);
    }
    return index;
}

} // namespace

OrvaneSampleReaders::OrvaneSampleReaders(const std::filesystem::path& url, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        if (auto reader = OrvaneSampleReader::open(url)) {
            m_readers.push_back(std::move(reader));
        }
    }
}

void OrvaneSampleReaders::each(const std::vector<std::string>& keys, double fromMs, double toMs,
                               const Use& use, const Fallback& fallback) const {
    if (scanPays(keys, fromMs, toMs)) {
        byScan(keys, fromMs, toMs, use, fallback);
    } else {
        byKey(keys, fromMs, toMs, use, fallback);
    }
}

bool OrvaneSampleReaders::scanPays(const std::vector<std::string>& keys, double fromMs,
                                   double toMs) const {
    if (keys.empty() || m_readers.empty() || !m_readers.front()->rows()) {
        return false;
    }
    const OrvaneSampleReader& reader = *m_readers.front();
    const auto [first, last] = *reader.rows();
    const std::int64_t span = last - first + 1;
    // Runs spread by the golden ratio: evenly spaced ones could all fall on the same place of
    // the batches the rows were written in, and so on the same keys.
    std::vector<OrvaneSampleReader::Rows> runs;
    if (span <= probeRuns * probeRunRows) {
        runs.push_back({first, last});
    } else {
        for (int run = 0; run < probeRuns; ++run) {
            const double place = std::fmod(run * 0.6180339887498949, 1.0);
            const std::int64_t start =
                first + static_cast<std::int64_t>(place * static_cast<double>(span - probeRunRows));
            runs.push_back({start, start + probeRunRows - 1});
        }
    }
    const OrvaneSampleReader::KeyIndex index = indexOf(keys);
    std::vector<std::vector<Sample>> found(keys.size());
    const auto passed = reader.scan(runs, index, fromMs, toMs, found);
    if (!passed || *passed == 0) {
        return false;
    }
    std::size_t wanted = 0;
    for (const auto& rows : found) {
        wanted += rows.size();
    }
    // Reading by key costs its rows over the threads it keeps busy, one key each; the pass
    // costs every row of the table over all of them.
    const double readers = static_cast<double>(m_readers.size());
    const double keyReaders = static_cast<double>(std::min(keys.size(), m_readers.size()));
    return static_cast<double>(wanted) / keyReaders >
           scanRowCost * static_cast<double>(*passed) / readers;
}

void OrvaneSampleReaders::byKey(const std::vector<std::string>& keys, double fromMs, double toMs,
                                const Use& use, const Fallback& fallback) const {
    if (m_readers.empty()) {
        for (const std::string& key : keys) {
            use(key, fallback(key));
        }
        return;
    }
    std::atomic<std::size_t> next{0};
    onEachReader([&](const OrvaneSampleReader& reader) {
        for (std::size_t i = next++; i < keys.size(); i = next++) {
            // A reader that breaks off leaves the key to the fallback, so that no report is
            // made of part of a key's samples.
            auto found = reader.samples(keys[i], fromMs, toMs);
            use(keys[i], found ? std::move(*found) : fallback(keys[i]));
        }
    });
}

void OrvaneSampleReaders::byScan(const std::vector<std::string>& keys, double fromMs, double toMs,
                                 const Use& use, const Fallback& fallback) const {
    if (m_readers.empty() || !m_readers.front()->rows()) {
        byKey(keys, fromMs, toMs, use, fallback);
        return;
    }
    // Plain names rather than a structured binding: the lambdas below capture them.
    const std::int64_t first = m_readers.front()->rows()->first;
    const std::int64_t last = m_readers.front()->rows()->last;
    const OrvaneSampleReader::KeyIndex index = indexOf(keys);
    // Runs smaller than a reader's share: a reader held up by the rest of the machine leaves
    // its last ones to the others.
    const std::size_t runs = m_readers.size() * runsPerReader;
    // found[run][key]: each run's rows of each key, in row order.
    std::vector<std::vector<std::vector<Sample>>> found(
        runs, std::vector<std::vector<Sample>>(keys.size()));
    const auto start = [&](std::size_t run) {
        return first +
               static_cast<std::int64_t>(static_cast<double>(last - first + 1) *
                                         static_cast<double>(run) / static_cast<double>(runs));
    };
    std::atomic<bool> failed{false};
    std::atomic<std::size_t> next{0};
    onEachReader([&](const OrvaneSampleReader& reader) {
        for (std::size_t run = next++; run < runs; run = next++) {
            const std::int64_t end = run + 1 == runs ? last : start(run + 1) - 1;
            if (!reader.scan({{start(run), end}}, index, fromMs, toMs, found[run])) {
                failed = true;
            }
        }
    });
    if (failed) {
        byKey(keys, fromMs, toMs, use, fallback);
        return;
    }
    next = 0;
    onEachReader([&](const OrvaneSampleReader& reader) {
        for (std::size_t i = next++; i < keys.size(); i = next++) {
            std::size_t count = 0;
            for (const auto& rows : found) {
                count += rows[i].size();
            }
            std::vector<Sample> samples;
            samples.reserve(count);
            for (auto& rows : found) {
                samples.insert(samples.end(), rows[i].begin(), rows[i].end());
                std::vector<Sample>().swap(rows[i]);
            }
            // The index gives a key's rows by time and those of one moment in row order: a
            // stable sort of the rows in row order gives the same.
            const auto earlier = [](const Sample& a, const Sample& b) { return a.t < b.t; };
            if (!std::is_sorted(samples.begin(), samples.end(), earlier)) {
                std::stable_sort(samples.begin(), samples.end(), earlier);
            }
            OrvaneSampleReader::keepDistinct(samples);
            auto read = reader.withPrevious(keys[i], fromMs, std::move(samples));
            use(keys[i], read ? std::move(*read) : fallback(keys[i]));
        }
    });
}

void OrvaneSampleReaders::onEachReader(
    const std::function<void(const OrvaneSampleReader&)>& work) const {
    std::vector<std::thread> others;
    try {
        for (std::size_t i = 1; i < m_readers.size(); ++i) {
            others.emplace_back(work, std::cref(*m_readers[i]));
        }
    } catch (const std::system_error&) {
        // No thread to spare: the threads that did start, and this one, do all the work.
    }
    work(*m_readers.front());
    for (std::thread& other : others) {
        other.join();
    }
}

} // namespace tarvik

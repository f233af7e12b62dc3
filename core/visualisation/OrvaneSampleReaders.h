#pragma once

#include "visualisation/OrvaneHistorian.h"
#include "visualisation/OrvaneSampleReader.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tarvik {

/// The connections that read one report's samples, each on a thread of its own. They are opened
/// one after another, so that while the historian's lock is held every one sees the same rows.
/// A report of much of the table reads it in one pass split by row numbers; one of a small part
/// reads each key through the (key, t) index.
class OrvaneSampleReaders {
public:
    using Sample = OrvaneHistorian::Sample;
    using Samples = OrvaneHistorian::Samples;
    using Use = std::function<void(const std::string&, Samples)>;
    /// The samples of a key that no reader could read.
    using Fallback = std::function<Samples(const std::string&)>;

    /// What a table row costs one pass over the table, against a row read through the index:
    /// the index's rows lie scattered over the table, the pass reads its pages in order.
    static constexpr double scanRowCost = 0.35;
    /// The runs of rows a pass over the table reads, per reader.
    static constexpr std::size_t runsPerReader = 4;
    /// The runs of rows a report looks at to tell how much of the table it reads: short ones,
    /// since a run sees the keys of a part of one written batch only.
    static constexpr int probeRuns = 128;
    static constexpr std::int64_t probeRunRows = 32;

    /// Opens up to count readers; fewer when some cannot be opened.
    OrvaneSampleReaders(const std::filesystem::path& url, std::size_t count);

    std::size_t size() const { return m_readers.size(); }

    /// Reads each of the distinct keys the way that costs less. use gets each key once, on the
    /// thread that read it: one key at a time per thread, several threads at once.
    void each(const std::vector<std::string>& keys, double fromMs, double toMs, const Use& use,
              const Fallback& fallback) const;
    /// Whether one pass over the table costs less than reading each key through the index.
    bool scanPays(const std::vector<std::string>& keys, double fromMs, double toMs) const;
    /// Reads each key through the index, several keys side by side.
    void byKey(const std::vector<std::string>& keys, double fromMs, double toMs, const Use& use,
               const Fallback& fallback) const;
    /// Reads the table in one pass, in runs of rows shared out among the readers, and gives
    /// each key its rows as the index gives them; reads by key when the pass fails.
    void byScan(const std::vector<std::string>& keys, double fromMs, double toMs, const Use& use,
                const Fallback& fallback) const;

private:
    /// Runs work with each reader on a thread of its own, this thread's among them; the work
    /// takes its items from a shared counter, so that a thread that cannot start leaves none
    /// undone.
    void onEachReader(const std::function<void(const OrvaneSampleReader&)>& work) const;

    std::vector<std::unique_ptr<OrvaneSampleReader>> m_readers;
};

} // namespace tarvik

// The import from Kalmet of a crafted project: a 20 MB form whose one combo box holds 4,000,000
// tiny items. Goals: the import ends (refused or done) within 2 s, and its peak memory stays
// within 10 times the file's size; the counters report the peak growth of the resident set.
// The second case, without a goal, is the largest such form the import takes and converts whole:
// the most that the bound on a form's parts lets one import cost.
#include "interchange/DfmReader.h"
#include "interchange/KalmetImporter.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string crowdedComboBox(std::int64_t items) {
    std::string text =
        "object Prj: TKalmetProject\r\nobject Volba: TVizComboBox\r\nItems.Strings = (\r\n";
    text.reserve(text.size() + static_cast<std::size_t>(items) * 5 + 16);
    for (std::int64_t i = 0; i < items; ++i) {
        text += "'x'\r\n";
    }
    text += ")\r\nend\r\nend\r\n";
    return text;
}

// A line of /proc/self/status in kB, 0 when it cannot be read.
double statusKilobytes(const std::string& key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key + ":", 0) == 0) {
            std::istringstream value(line.substr(key.size() + 1));
            double kilobytes = 0;
            value >> kilobytes;
            return kilobytes;
        }
    }
    return 0;
}

// Starts the peak of the resident set anew at its present size.
void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

void BM_KalmetImportOfACrowdedComboBox(benchmark::State& state) {
    const std::string bytes = crowdedComboBox(state.range(0));
    double peakGrowth = 0;
    bool stored = false;
    for (auto _ : state) {
        resetPeak();
        const double before = statusKilobytes("VmRSS");
        const auto result = tarvik::KalmetImporter::convert(tarvik::DfmReader::text(bytes), {}, {});
        stored = result.document.has_value();
        benchmark::DoNotOptimize(result);
        peakGrowth = std::max(peakGrowth, (statusKilobytes("VmHWM") - before) * 1024);
    }
    state.counters["items"] = static_cast<double>(state.range(0));
    state.counters["stored"] = stored ? 1 : 0;
    state.counters["file_MB"] = static_cast<double>(bytes.size()) / 1e6;
    state.counters["peak_MB"] = peakGrowth / 1e6;
    state.counters["peak_per_file"] = peakGrowth / static_cast<double>(bytes.size());
}
BENCHMARK(BM_KalmetImportOfACrowdedComboBox)
    ->Arg(4'000'000)
    // The root, the combo box and its list property are parts too.
    ->Arg(static_cast<std::int64_t>(tarvik::DfmReader::maxParts) - 3)
    ->Unit(benchmark::kMillisecond);

} // namespace

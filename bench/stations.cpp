// The stations of a visualisation follow its document on every tick of every host, up to ten
// times a second: a refresh while a 5 MB document and its one station stay as they were should
// stay under 1 ms, shown beside one parse of that document.

#include "QtBenchmarkMain.h"
#include "connection/WatchController.h"
#include "settings/SettingsStore.h"
#include "shell/EditorState.h"
#include "shell/QvnDocument.h"
#include "visualisation/OrvaneJson.h"
#include "visualisation/OrvaneStations.h"
#include "window/WindowControllers.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>

namespace {

using namespace tarvik;

/// A visualisation of about 5 MB: pages full of bound elements, and one station.
std::string largeDocument(const std::string& stationFile) {
    nlohmann::json pages = nlohmann::json::array();
    // The array is serialised again before each page to measure it, so building is slow and
    // belongs outside timed code. The loop stops after the page that reaches 5,000,000 bytes, so
    // the text ends somewhat above that.
    for (int page = 0; pages.dump().size() < 5'000'000; ++page) {
        nlohmann::json elements = nlohmann::json::array();
        for (int element = 0; element < 500; ++element) {
            elements.push_back({{"id", "e" + std::to_string(page) + "_" + std::to_string(element)},
                                {"type", "value"},
                                {"x", element},
                                {"y", page},
                                {"w", 80},
                                {"h", 24},
                                {"props", {{"hint", "Teplota v kotli"}, {"unit", "°C"}}},
                                {"binding", {{"module", element}, {"pin", 0}}}});
        }
        pages.push_back(
            {{"id", "p" + std::to_string(page)}, {"name", "Stránka"}, {"elements", elements}});
    }
    // The braces decide the JSON type: a list made up only of pairs that start with a string
    // becomes an object, and the extra pair around the station makes an array holding that one
    // object.
    return nlohmann::json{
        {"version", 3}, {"pages", pages}, {"stations", {{{"id", "kotel"}, {"file", stationFile}}}}}
        .dump();
}

// Member order matters: settings takes its path from folder, and watch is built on settings.
// Members are destroyed in reverse, so stations goes first and the folder last.
struct Rig {
    QTemporaryDir folder;
    SettingsStore settings{folder.filePath(QStringLiteral("settings.json")).toStdString()};
    QvnDocument document;
    EditorState state;
    WatchController watch{settings};
    std::string text;
    std::unique_ptr<OrvaneStations> stations;

    Rig() {
        WindowControllers::attach(state);
        const std::string station = folder.filePath(QStringLiteral("kotel.jzt")).toStdString();
        // The unnamed stream closes at the end of this statement, so the station file is complete
        // on disk before refresh() runs.
        std::ofstream(station) << QvnProject(QvnProject::newProjectRoot(std::nullopt))
                                      .data(QvnProject::FileFormat::tarvik);
        text = largeDocument(station);
        // The copy must be taken before setOrvaneDocument changes the tree, as it is the state
        // handed to the undo step.
        XmlNodePtr before = document.project().root()->copy();
        document.project().setOrvaneDocument(std::vector<std::uint8_t>(text.begin(), text.end()));
        document.registerUndo(std::move(before), QStringLiteral("Dokument"));
        stations = std::make_unique<OrvaneStations>(document, state, watch);
        // The first refresh meets a new document; doing it here leaves the benchmark only the
        // unchanged case.
        stations->refresh();
    }
};

void BM_RefreshUnchanged(benchmark::State& state) {
    // The rig is fetched outside the loop, so building it is not timed.
    OrvaneStations& stations = *lazyRig<Rig>().stations;
    for (auto _ : state) {
        benchmark::DoNotOptimize(stations.refresh().size());
    }
}
BENCHMARK(BM_RefreshUnchanged)->Unit(benchmark::kMicrosecond);

void BM_ParseDocument(benchmark::State& state) {
    // The same text the rig put into its document, so both benchmarks deal with the same content.
    const std::string& text = lazyRig<Rig>().text;
    for (auto _ : state) {
        benchmark::DoNotOptimize(OrvaneJson::parse(text).has_value());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseDocument)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // The callback destroys the rig, and its QTemporaryDir then deletes the folder with the
    // station file.
    return tarvik::runQtBenchmarks(argc, argv, [] { madeRig<Rig>().reset(); });
}

// The visualisation page takes the live values up to ten times a second: one "values" message
// for 2,000 bound elements through the page's receive should stay under 5 ms. Each message is
// sent as the window sends it; the benchmark's time is the round trip until the page answers
// (the engine's style, layout and paint of the previous message included), and the counter
// page_ms the time spent inside receive, measured by the page's own clock. Beside them a script
// that runs an empty function: the cost of the trip into the page alone; and the engine's own
// cost of changing the 2,000 shown texts, new text written straight into each element's text
// node with nothing of the page's around it: the floor under receive's page_ms.

#include "ProjectWindowParts.h"
#include "QtBenchmarkMain.h"
#include "visualisation/OrvaneCoordinator.h"
#include "visualisation/OrvaneJson.h"
#include "visualisation/OrvaneScheme.h"
#include "visualisation/OrvaneWebView.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace tarvik;

constexpr int elementCount = 2000;
constexpr int messageCount = 100;

std::string boundDocument() {
    nlohmann::json elements = nlohmann::json::array();
    for (int i = 0; i < elementCount; ++i) {
        elements.push_back({{"id", "e" + std::to_string(i)},
                            {"type", "value"},
                            {"x", (i % 40) * 32},
                            {"y", (i / 40) * 16},
                            {"w", 30},
                            {"h", 14},
                            {"binding", {{"module", i}, {"pin", 0}}}});
    }
    return nlohmann::json{{"pages", {{{"id", "p1"}, {"elements", elements}}}}}.dump();
}

/// The scripts that hand the page one "values" message each, every value changed; each answers
/// the milliseconds its receive took.
std::vector<QString> valueScripts() {
    std::vector<QString> scripts;
    for (int m = 0; m < messageCount; ++m) {
        nlohmann::json values = nlohmann::json::object();
        for (int i = 0; i < elementCount; ++i) {
            values[std::to_string(i) + ".0"] = m * 0.5 + i;
        }
        const std::string message = nlohmann::json{{"t", "values"}, {"values", values}}.dump();
        scripts.push_back(OrvaneCoordinator::sendScript(message) +
                          QStringLiteral("; window.benchReceiveMs"));
    }
    return scripts;
}

struct Rig : bench::ProjectWindowParts {
    std::unique_ptr<OrvaneWebView> view;
    std::vector<QString> scripts = valueScripts();

    Rig() {
        const std::string text = boundDocument();
        document.project().setOrvaneDocument(std::vector<std::uint8_t>(text.begin(), text.end()));
        view = std::make_unique<OrvaneWebView>(document, state, *connections, true,
                                               OrvaneWebView::Pages::shipped());
        view->resize(1280, 800);
        view->show();
        while (run(QStringLiteral("document.querySelectorAll('.element').length")).toInt() <
               elementCount) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        // The page's own clock around its receive, from the page's side alone.
        run(QStringLiteral("{ const inner = Orvane.receive; window.benchReceiveMs = 0;"
                           " Orvane.receive = (m) => { const t = performance.now(); inner(m);"
                           " window.benchReceiveMs = performance.now() - t; }; } 0"));
    }
    /// Runs a script in the page and waits for its result.
    QVariant run(const QString& script) {
        std::optional<QVariant> result;
        view->evaluate(script, [&](const QVariant& value) { result = value; });
        while (!result) {
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents,
                                            5);
        }
        return *result;
    }
};

void BM_ValuesOf2000ElementsThroughReceive(benchmark::State& state) {
    Rig& r = lazyRig<Rig>();
    std::size_t next = 0;
    double pageMs = 0;
    for (auto _ : state) {
        pageMs += r.run(r.scripts[next]).toDouble();
        next = (next + 1) % r.scripts.size();
    }
    state.counters["page_ms"] = benchmark::Counter(pageMs, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ValuesOf2000ElementsThroughReceive)->Unit(benchmark::kMillisecond);

void BM_EmptyFunctionInThePage(benchmark::State& state) {
    Rig& r = lazyRig<Rig>();
    for (auto _ : state) {
        r.run(QStringLiteral("(function () {})(); 0"));
    }
}
BENCHMARK(BM_EmptyFunctionInThePage)->Unit(benchmark::kMillisecond);

void BM_TextWritesOf2000ElementsInThePage(benchmark::State& state) {
    Rig& r = lazyRig<Rig>();
    // Rounds count on from where no "values" message of the rig reaches, so every write changes
    // what an element shows; the texts are made before the page's clock starts.
    r.run(QStringLiteral(
        "window.benchTexts = [...document.querySelectorAll('#stage .element')]"
        ".map((node) => node.lastChild); window.benchRound = window.benchRound || 1000; 0"));
    const QString script =
        QStringLiteral("(() => { const round = ++window.benchRound;"
                       " const shown = window.benchTexts.map((_, i) => String(round * 0.5 + i));"
                       " const t = performance.now();"
                       " window.benchTexts.forEach((text, i) => { text.data = shown[i]; });"
                       " return performance.now() - t; })()");
    double pageMs = 0;
    for (auto _ : state) {
        pageMs += r.run(script).toDouble();
    }
    state.counters["page_ms"] = benchmark::Counter(pageMs, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TextWritesOf2000ElementsInThePage)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    OrvaneScheme::registerScheme();
    return runQtBenchmarks(argc, argv, [] { madeRig<Rig>().reset(); });
}

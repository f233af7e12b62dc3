// The Kalmet export of a large visualisation, compiled once outside the loop. Goals: a document
// of 2,000 elements of every type on 20 pages with a template, faceplates and tags well under a
// second (the export runs on the GUI thread); 10,000 unnamed elements, and 10,000 logged
// signals of one name, within 12 times the cost of 1,000 (the counted names are not quadratic).
#include "catalog/BlockCatalog.h"
#include "compiler/CompiledProgram.h"
#include "interchange/KalmetFiles.h"
#include "project/QvnProject.h"
#include "project/XmlReader.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace {

using nlohmann::json;
using tarvik::CompiledProgram;
using tarvik::KalmetFiles;
using tarvik::QvnProject;

/// A project of `signals` adders with one output each, all named alike, and its program.
struct Plant {
    // The two belong together: the keys of program.outputs are the module ids in the project's
    // XML. plant fills this struct by position, so the order of the fields matters.
    QvnProject project;
    CompiledProgram program;
};

// Module ids run from 1 to `signals`, and each module has the single pin 0. A document passed in
// should refer only to modules in that range, which is why the callers build their documents from
// the same count.
Plant plant(int signals, const json& document) {
    // The lookup may give null, in which case the modules are written with an empty GUID.
    const tarvik::BlockDef* adder = tarvik::BlockCatalog::shared().blockOfType("IAdd");
    std::string modules;
    CompiledProgram program;
    for (int id = 1; id <= signals; ++id) {
        const std::string n = std::to_string(id);
        modules += "<MODULE ID=\"" + n + "\" GUID=\"" + (adder ? adder->guid : "") + "\" NAME=\"B" +
                   n +
                   "\" PAGE=\"List 1\" THREAD_ID=\"1\"><OUT_PINS><OUT_PIN NAME=\"Teplota kotle\"/>"
                   "</OUT_PINS></MODULE>";
        // Pin 0 of each module gets an integer word of its own, numbered like the module: module 5
        // is in word 5. The bindings and log keys of the documents below name this same pin.
        program.outputs[id] = {{0, tarvik::VarRef::intWord(id)}};
    }
    QvnProject project(tarvik::XmlReader::parse(
        "<QVN_PROJ PROFILE=\"Braxo-P\"><PAGES><PAGE CAPTION=\"List 1\"/></PAGES><MODULES>" +
        modules + "</MODULES></QVN_PROJ>"));
    // The project takes the document as bytes, so the JSON is serialised here, outside any timed
    // loop.
    const std::string text = document.dump();
    project.setOrvaneDocument(std::vector<std::uint8_t>(text.begin(), text.end()));
    return {std::move(project), std::move(program)};
}

// Elements take these in rotation. With 30 types and 2,000 elements, the first twenty types occur
// 67 times each and the other ten 66 times.
const char* const elementTypes[] = {
    "text",   "gauge",  "value",  "button",     "bar",        "lamp",       "checkbox", "slider",
    "select", "image",  "shape",  "frame",      "pagebutton", "exitbutton", "popup",    "divider",
    "switch", "number", "state",  "radio",      "table",      "pump",       "tank",     "valve",
    "pipe",   "arrow",  "preset", "breadcrumb", "faceplate",  "chart"};

// `signals` must be above zero, since it is used as a divisor, and must match the count given to
// plant so that the bound modules exist.
json richDocument(int signals) {
    json pages = json::array();
    int n = 0;
    for (int p = 0; p < 20; ++p) {
        json elements = json::array();
        // n is not reset between pages, so it numbers the elements of the whole document. Element
        // 5 of page 3 has n = 305: type 305 % 30 = 5, a lamp, and with 200 signals it is bound to
        // module 106.
        for (int e = 0; e < 100; ++e, ++n) {
            const std::string type = elementTypes[n % std::size(elementTypes)];
            json element = {{"type", type},
                            {"id", "el " + std::to_string(n)},
                            {"x", e * 3},
                            {"y", e * 2},
                            {"w", 80},
                            {"h", 30},
                            {"binding", {{"module", 1 + n % signals}, {"pin", 0}}}};
            // Each element gets the full set whatever its type, so a lamp carries options and rows
            // too. The lists are spelled json::array because nlohmann::json turns a brace list of
            // pairs that begin with strings into an object. The page link wraps round: page 19
            // leads to p0.
            json props = {
                {"text", "Prvek č. " + std::to_string(n)},
                {"options", json::array({{{"text", "A"}, {"value", 1}}, {{"text", "B"}}})},
                {"rows", json::array({{{"binding", {{"module", 1 + n % signals}, {"pin", 0}}}}})},
                {"path", json::array({{{"id", "p0"}, {"name", "Domů"}}})},
                {"faceplate", "Motor"},
                {"page", "p" + std::to_string((p + 1) % 20)},
                {"color", "var(--ov-ink)"}};
            element["props"] = props;
            // Replaces the whole module binding, so an element has either a module or a tag. This
            // happens for 286 elements, n = 56 for example taking T6, and between them they use
            // all the tags.
            if (n % 7 == 0) {
                element["binding"] = {{"tag", "T" + std::to_string(n % 50)}};
            }
            elements.push_back(std::move(element));
        }
        // The first page has an empty parent and the other 19 hang directly under it.
        pages.push_back({{"id", "p" + std::to_string(p)},
                         {"name", "Stránka " + std::to_string(p)},
                         {"parent", p ? "p0" : ""},
                         {"elements", std::move(elements)}});
    }
    json tags = json::array();
    // The count has to agree with the n % 50 above, or elements would name tags that are not
    // defined.
    for (int t = 0; t < 50; ++t) {
        tags.push_back({{"name", "T" + std::to_string(t)},
                        {"type", "int"},
                        {"unit", "°C"},
                        {"source", {{"kind", "plc"}, {"module", 1 + t % signals}, {"pin", 0}}}});
    }
    return {{"pages", std::move(pages)},
            {"template", {{"elements", json::array({{{"type", "text"}, {"id", "hlavicka"}}})}}},
            {"faceplates",
             json::array({{{"name", "Motor"},
                           {"w", 80},
                           {"h", 30},
                           {"elements", json::array({{{"type", "lamp"}, {"id", "l"}},
                                                     {{"type", "value"}, {"id", "v"}}})}}})},
            {"tags", std::move(tags)}};
}

void BM_KalmetExportOfALargeVisualisation(benchmark::State& state) {
    Plant p = plant(200, richDocument(200));
    for (auto _ : state) {
        benchmark::DoNotOptimize(KalmetFiles::build(p.project, p.program));
    }
}
BENCHMARK(BM_KalmetExportOfALargeVisualisation)->Unit(benchmark::kMillisecond);

void BM_KalmetExportOfUnnamedElements(benchmark::State& state) {
    json elements = json::array();
    for (int i = 0; i < state.range(0); ++i) {
        // No id or name is given, so the export has only the type and position to go by; without a
        // binding, the plant's single signal stays unused.
        elements.push_back({{"type", "text"}, {"x", i}});
    }
    Plant p = plant(1, {{"pages", json::array({{{"elements", std::move(elements)}}})}});
    for (auto _ : state) {
        benchmark::DoNotOptimize(KalmetFiles::build(p.project, p.program));
    }
}
// Ten times the elements should cost about ten times as much if the work is linear and nearer a
// hundred times if it is quadratic, so the ratio of the two results tells them apart.
BENCHMARK(BM_KalmetExportOfUnnamedElements)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_KalmetExportOfLoggedSignalsOfOneName(benchmark::State& state) {
    const int signals = static_cast<int>(state.range(0));
    json keys = json::array();
    for (int id = 1; id <= signals; ++id) {
        // A key is the module id, a dot and the pin, so these run from "1.0" to "1000.0" or
        // "10000.0" and match the modules plant creates, whose outputs all share one name.
        keys.push_back(std::to_string(id) + ".0");
    }
    Plant p =
        plant(signals, {{"logs", json::array({{{"name", "Archiv"}, {"keys", std::move(keys)}}})}});
    for (auto _ : state) {
        benchmark::DoNotOptimize(KalmetFiles::build(p.project, p.program));
    }
}
BENCHMARK(BM_KalmetExportOfLoggedSignalsOfOneName)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond);

} // namespace

// The Kalmet interchange at project scale. A generated form text of about 10 MB (sheets of
// panels, labels, meters and grids with every value kind) is read by BM_DfmParse (goal: under
// 1 s, and within 3x of BM_JsonParse, which parses JSON of the same size with nlohmann::json)
// and imported by BM_Import (goal: under 2 s). BM_DbfData and BM_ParseDbf write and read a
// signal table of 10,000 rows (goal: under 50 ms each).

#include "interchange/DfmReader.h"
#include "interchange/DfmWriter.h"
#include "interchange/KalmetImporter.h"
#include "interchange/KalmetSignals.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <string>
#include <vector>

namespace {

using namespace tarvik;

// A lower bound rather than an exact size: formText adds whole sheets until their summed text
// reaches it, so the form ends somewhat past this many bytes.
constexpr std::size_t formBytes = 10'000'000;
// Shared by component, rows and BM_Import. The form's signal numbers are taken modulo this or a
// smaller number, so each of them, 0 to 9999, has an entry in the table BM_Import builds.
constexpr int signalCount = 10'000;

// Everything follows from the index, so each run builds the same form, and the index inside the
// name keeps names unique. Index 10001 gives Left 1, Top 201 and Signal 1, and since 10001 % 4 is
// 1 it becomes the TVizPanel named Panel10001.
DfmObject::Ptr component(int index) {
    const std::string id = std::to_string(index);
    DfmProperties properties = {
        {"Left", DfmValue::integer(index % 1000)},
        {"Top", DfmValue::integer(index % 700)},
        {"Width", DfmValue::integer(120)},
        {"Height", DfmValue::integer(24)},
        {"Caption", DfmValue::string("Čerpadlo " + id)},
        {"Font.Height", DfmValue::integer(-11)},
        {"Font.Style", DfmValue::set({"fsBold"})},
        {"Color", DfmValue::integer(0x00FF8040)},
        {"DataVizItem.Signal", DfmValue::integer(index % signalCount)},
        {"DataVizItem.SignalK", DfmValue::real(0.1)},
    };
    // Each branch moves the shared properties into its object, so a property of one class has to
    // be added before that branch's return. The 200 consecutive indexes of a sheet give 50 objects
    // of each class.
    switch (index % 4) {
    case 0:
        return std::make_shared<DfmObject>("Label" + id, "TLabel", std::move(properties));
    case 1:
        properties.emplace("Style", DfmValue::ident("vsBar"));
        properties.emplace("LowColorValue", DfmValue::real(10.5));
        properties.emplace("HighColorValue", DfmValue::real(90.25));
        return std::make_shared<DfmObject>("Panel" + id, "TVizPanel", std::move(properties));
    case 2:
        properties.emplace("Max", DfmValue::integer(200));
        properties.emplace("Items.Strings",
                           DfmValue::list({DfmValue::string("Zima"), DfmValue::string("Léto")}));
        return std::make_shared<DfmObject>("Meter" + id, "TAnalogMeter", std::move(properties));
    default:
        // Two items with one property each; index 100 refers to signals 3 and 11.
        properties.emplace("Signals",
                           DfmValue::collection({{{"Signal", DfmValue::integer(index % 97)}},
                                                 {{"Signal", DfmValue::integer(index % 89)}}}));
        properties.emplace("Picture.Data", DfmValue::binary(DfmValue::Bytes(48, 0x5A)));
        return std::make_shared<DfmObject>("Grid" + id, "TVizGrid", std::move(properties));
    }
}

// Built on the first call and kept for the rest of the run. The benchmarks fetch the reference
// before their loops, so generating the text is not timed.
const std::string& formText() {
    static const std::string text = [] {
        auto pages = std::make_shared<DfmObject>("Pages", "TVizPageControl");
        // The root holds the same pointer as the local variable, so sheets appended to pages
        // afterwards are part of the root when it is written at the end.
        DfmObject root("Projekt", "TVizProject", {{"ProjectWidth", DfmValue::integer(1280)}},
                       {pages});
        std::size_t size = 0;
        int index = 0;
        while (size < formBytes) {
            // The index runs on across sheets, so each sheet is named after its first component:
            // Sheet0, Sheet200, Sheet400.
            auto sheet = std::make_shared<DfmObject>("Sheet" + std::to_string(index), "TTabSheet");
            for (int i = 0; i < 200; ++i) {
                sheet->children.push_back(component(index++));
            }
            std::string part;
            // This text is only measured and then dropped. Writing just the new sheet keeps the
            // work proportional to the form's size, where writing the whole tree to check its
            // length would repeat all earlier sheets each round. The sheet must be written before
            // it is moved into pages, which leaves the pointer empty.
            DfmWriter::write(*sheet, "object", "    ", part);
            size += part.size();
            pages->children.push_back(std::move(sheet));
        }
        return DfmWriter::write(root, "object");
    }();
    return text;
}

const std::string& jsonText() {
    static const std::string text = [] {
        nlohmann::json items = nlohmann::json::array();
        std::size_t size = 0;
        // The form's length is the target, so the first call here also builds the form, even when
        // only BM_JsonParse is run.
        for (int i = 0; size < formText().size(); ++i) {
            nlohmann::json item = {{"id", "Panel" + std::to_string(i)},
                                   {"caption", "Čerpadlo " + std::to_string(i)},
                                   {"x", i % 1000},
                                   {"y", i % 700},
                                   {"k", 0.1},
                                   {"style", {"fsBold"}},
                                   {"signals", {{{"signal", i % 97}}, {{"signal", i % 89}}}}};
            // The added byte is the comma between items. Two items of 100 bytes count as 202, and
            // the array's real dump is 203 with its brackets, so the result is at least as long as
            // the form and exceeds it by about one item at most.
            size += item.dump().size() + 1;
            items.push_back(std::move(item));
        }
        return items.dump();
    }();
    return text;
}

// Ids count from 0 and signals fill modules four pins at a time: row 10 is module 2, pin 2, and
// the last row, 9999, is module 2499, pin 3.
std::vector<VariableRow> rows() {
    std::vector<VariableRow> out;
    for (int i = 0; i < signalCount; ++i) {
        VariableRow row;
        row.id = i;
        row.name = "Signál " + std::to_string(i);
        row.description = "Popis signálu " + std::to_string(i);
        row.k = "0.1";
        row.module = i / 4;
        row.pin = i % 4;
        out.push_back(std::move(row));
    }
    return out;
}

void BM_DfmParse(benchmark::State& state) {
    const std::string& text = formText();
    for (auto _ : state) {
        // The parsed tree is a temporary that dies at the end of this statement, so freeing it is
        // part of the measured time, as it is in BM_JsonParse.
        benchmark::DoNotOptimize(DfmReader::parse(text));
    }
    // Reported as bytes per second, which stays comparable with BM_JsonParse although the two
    // texts differ slightly in length.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_DfmParse)->Unit(benchmark::kMillisecond);

void BM_JsonParse(benchmark::State& state) {
    const std::string& text = jsonText();
    for (auto _ : state) {
        benchmark::DoNotOptimize(nlohmann::json::parse(text));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_JsonParse)->Unit(benchmark::kMillisecond);

void BM_Import(benchmark::State& state) {
    const std::string& text = formText();
    std::vector<KalmetSignal> table;
    std::vector<OrvaneSignal> offered;
    for (int i = 0; i < signalCount; ++i) {
        table.push_back({i, "s" + std::to_string(i), "", 1.0, 0.0, 2});
        // Only even ids are offered, under the same name as in the table, so 5,000 of the 10,000
        // signals have an offered namesake and the others have none.
        if (i % 2 == 0) {
            offered.push_back({OrvaneBinding(i, 0), "s" + std::to_string(i), "s", "Y",
                               PinDataType::integer, true, std::nullopt});
        }
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(KalmetImporter::convert(text, table, offered));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Import)->Unit(benchmark::kMillisecond);

void BM_DbfData(benchmark::State& state) {
    const std::vector<VariableRow> table = rows();
    // Taken once, so that each iteration encodes identical input.
    const auto now = std::chrono::system_clock::now();
    for (auto _ : state) {
        benchmark::DoNotOptimize(KalmetSignals::dbfData(table, now));
    }
}
BENCHMARK(BM_DbfData)->Unit(benchmark::kMillisecond);

void BM_ParseDbf(benchmark::State& state) {
    // The input is the output of dbfData, encoded once before the loop, so only parsing is timed;
    // a change to the written format also changes what this benchmark reads.
    const std::vector<std::uint8_t> data =
        KalmetSignals::dbfData(rows(), std::chrono::system_clock::now());
    for (auto _ : state) {
        benchmark::DoNotOptimize(KalmetSignals::parseDbf(data));
    }
}
BENCHMARK(BM_ParseDbf)->Unit(benchmark::kMillisecond);

} // namespace

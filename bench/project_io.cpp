// Reading and writing a large project in both forms: a generated tree of 10,000 blocks (with
// their pins) and 12,000 wires in the qvn layout. Each benchmark reports bytes per second of
// the document it reads or writes. BM_PugixmlParse parses the same XML bytes with pugixml, a
// fast DOM parser, as the yardstick for BM_XmlRead (goal: within 1.5x of its time); the JSON
// form of the same project should read at least as fast as the XML form. Readers are timed
// without freeing the tree they built, each on the same settled heap (see main).

#include "project/TarvikFileFormat.h"
#include "project/XmlReader.h"
#include "project/XmlWriter.h"

#include <benchmark/benchmark.h>

#ifdef TARVIK_HAVE_PUGIXML
#include <pugixml.hpp>
#endif

#include <malloc.h>

#include <cstdint>
#include <memory>
#include <string>

namespace {

using tarvik::XmlNode;
using tarvik::XmlNodePtr;

constexpr int blockCount = 10000;
constexpr int wireCount = 12000;
constexpr int pageCount = 40;

// A small deterministic generator, so that every run measures the same bytes.
class Sequence {
public:
    std::uint32_t next(std::uint32_t bound) {
        m_state = m_state * 1664525u + 1013904223u;
        return (m_state >> 8) % bound;
    }

private:
    std::uint32_t m_state = 12345;
};

XmlNodePtr pin(const char* name, int index, Sequence& random) {
    auto node = XmlNode::make(name);
    node->attributes = {{"PIN_NAME", "X" + std::to_string(index)},
                        {"VALUE", std::to_string(random.next(1000))},
                        {"TYPE", "1"}};
    return node;
}

XmlNodePtr generateProject() {
    Sequence random;
    auto root =
        XmlNode::make("QVN_PROJ", {{"NAME", "Velký projekt"},
                                   {"AUTHOR", "Benchmark"},
                                   {"DESCRIPTION", "Generovaný projekt\r\npro měření rychlosti"},
                                   {"PROFILE", "Braxo-P"},
                                   {"APPLICATION", "Tarvik"},
                                   {"APPLICATION_VERSION", "v0.1"},
                                   {"CREATED_BY", "Tarvik 0.1"}});
    auto pages = root->append(XmlNode::make("PAGES"));
    for (int p = 1; p <= pageCount; ++p) {
        pages->append(XmlNode::make("PAGE", {{"CAPTION", "List " + std::to_string(p)}}));
    }
    pages->append(XmlNode::make("PAGE", {{"CAPTION", "*Blikač"}, {"HIDDEN", "True"}}));

    static const char* const types[] = {"And", "Or", "Timer", "Counter", "Add", "Compare"};
    auto modules = root->append(XmlNode::make("MODULES"));
    for (int id = 1; id <= blockCount; ++id) {
        const char* type = types[id % 6];
        auto module = modules->append(XmlNode::make(
            "MODULE",
            {{"ID", std::to_string(id)},
             {"GUID", "{6F9619FF-8B86-D011-B42D-00C04FC964" + std::to_string(10 + id % 6) + "}"},
             {"NAME", type + std::to_string(id)},
             {"PAGE", "List " + std::to_string(1 + id % pageCount)},
             {"X", std::to_string(14 * random.next(120))},
             {"Y", std::to_string(14 * random.next(80))},
             {"ORDER", std::to_string(10 * id)},
             {"THREAD_ID", "1"},
             {"INPUT_COUNT", "2"},
             {"PINS_VISIBLE", "True"}}));
        auto inputs = module->append(XmlNode::make("IN_PINS"));
        inputs->append(pin("IN_PIN", 0, random));
        inputs->append(pin("IN_PIN", 1, random));
        module->append(XmlNode::make("PARAM_PINS"))->append(pin("PARAM_PIN", 0, random));
        module->append(XmlNode::make("OUT_PINS"))->append(pin("OUT_PIN", 0, random));
    }

    auto connections = root->append(XmlNode::make("CONNECTIONS"));
    auto inputConnections = connections->append(XmlNode::make("IN_CONNECTIONS"));
    for (int w = 0; w < wireCount; ++w) {
        auto wire = inputConnections->append(XmlNode::make(
            "CONNECTION", {{"IN_MODULE_ID", std::to_string(1 + random.next(blockCount))},
                           {"IN_PIN_ID", std::to_string(random.next(2))},
                           {"OUT_MODULE_ID", std::to_string(1 + random.next(blockCount))},
                           {"OUT_PIN_ID", "0"},
                           {"NAME_X", "0"},
                           {"NAME_Y", "0"}}));
        auto points = wire->append(XmlNode::make("POINTS"));
        for (int p = 0; p < 2; ++p) {
            points->append(XmlNode::make("POINT", {{"X", std::to_string(14 * random.next(120))},
                                                   {"Y", std::to_string(14 * random.next(80))}}));
        }
    }
    connections->append(XmlNode::make("PARAM_CONNECTIONS"));
    auto constants = root->append(XmlNode::make("CONSTANTS"));
    for (int c = 1; c <= 50; ++c) {
        constants->append(XmlNode::make("CONSTANT", {{"ID", std::to_string(c)},
                                                     {"NAME", "Konstanta" + std::to_string(c)},
                                                     {"DATA_TYPE", "2"},
                                                     {"VALUE", std::to_string(c * 7)}}));
    }
    auto graphics = root->append(XmlNode::make("PROJECT_GRAPHICS"));
    for (int g = 0; g < 200; ++g) {
        auto graphic = graphics->append(XmlNode::make(
            "GRAPHICS", {{"TYPE", "3"},
                         {"PAGE", "List " + std::to_string(1 + g % pageCount)},
                         {"TEXT", "Popis č. " + std::to_string(g) + "\r\ndruhý řádek"}}));
        graphic->append(XmlNode::make("NODES"));
        graphic->append(XmlNode::make("FONT", {{"NAME", "Tahoma"}, {"SIZE", "10"}}));
    }
    return root;
}

const XmlNode& project() {
    static const XmlNodePtr tree = generateProject();
    return *tree;
}

const std::string& projectXml() {
    static const std::string bytes = tarvik::XmlWriter::write(project());
    return bytes;
}

const std::string& projectJson() {
    static const std::string bytes = tarvik::TarvikFileFormat::write(project());
    return bytes;
}

void report(benchmark::State& state, std::size_t bytes) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(bytes));
    state.counters["document_MB"] = static_cast<double>(bytes) / 1e6;
}

void BM_XmlWrite(benchmark::State& state) {
    const XmlNode& tree = project();
    std::size_t size = 0;
    for (auto _ : state) {
        const std::string bytes = tarvik::XmlWriter::write(tree);
        size = bytes.size();
        benchmark::DoNotOptimize(bytes.data());
    }
    report(state, size);
}
BENCHMARK(BM_XmlWrite)->Unit(benchmark::kMillisecond);

// Times read(), which gives the tree it built or nullptr when it failed (it has said why). One
// read freed before the loop leaves the heap holding what a read takes, whichever benchmark ran
// before this one or none did.
template <typename Read>
void timeReads(benchmark::State& state, const std::string& bytes, const Read& read) {
    if (!read()) {
        return;
    }
    for (auto _ : state) {
        auto tree = read();
        if (!tree) {
            break;
        }
        benchmark::DoNotOptimize(tree.get());
        state.PauseTiming();
        tree.reset();
        state.ResumeTiming();
    }
    report(state, bytes.size());
}

void BM_XmlRead(benchmark::State& state) {
    const std::string& bytes = projectXml();
    timeReads(state, bytes, [&] { return tarvik::XmlReader::parse(bytes); });
}
BENCHMARK(BM_XmlRead)->Unit(benchmark::kMillisecond);

void BM_JsonWrite(benchmark::State& state) {
    const XmlNode& tree = project();
    std::size_t size = 0;
    for (auto _ : state) {
        const std::string bytes = tarvik::TarvikFileFormat::write(tree);
        size = bytes.size();
        benchmark::DoNotOptimize(bytes.data());
    }
    report(state, size);
}
BENCHMARK(BM_JsonWrite)->Unit(benchmark::kMillisecond);

void BM_JsonRead(benchmark::State& state) {
    const std::string& bytes = projectJson();
    timeReads(state, bytes, [&] { return tarvik::TarvikFileFormat::read(bytes); });
}
BENCHMARK(BM_JsonRead)->Unit(benchmark::kMillisecond);

#ifdef TARVIK_HAVE_PUGIXML
// The same bytes with pugixml's default options (escapes, line ends, attribute white space;
// white-space-only text dropped), copying the buffer as our reader keeps its own strings.
// Like the other readers, it is timed without freeing the tree.
void BM_PugixmlParse(benchmark::State& state) {
    const std::string& bytes = projectXml();
    timeReads(state, bytes, [&]() -> std::unique_ptr<pugi::xml_document> {
        auto document = std::make_unique<pugi::xml_document>();
        const auto result = document->load_buffer(bytes.data(), bytes.size(), pugi::parse_default,
                                                  pugi::encoding_utf8);
        if (!result) {
            state.SkipWithError(result.description());
            return nullptr;
        }
        return document;
    });
}
BENCHMARK(BM_PugixmlParse)->Unit(benchmark::kMillisecond);
#endif

} // namespace

int main(int argc, char** argv) {
    // glibc gives memory freed at the top of its heap back to the system and faults it in again
    // at the next use, and it moves its thresholds for that as blocks come and go. So a reader's
    // time would swing several times over with what the benchmarks before it left behind (a
    // reader run alone would pay for faulting in its whole tree at every read). Here the heap
    // keeps what is freed, and only blocks beyond every read's size are mapped on their own, so
    // that every reader meets the same settled heap, run first, alone or among the others.
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

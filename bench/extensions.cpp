// The extension library under load, each case beside its yardstick:
//
// - BM_DefinitionWhileInstalling: four threads look a block up by GUID while a fifth installs
//   again and again; should stay under 200 ns a look-up.
//   BM_PlainMapLookup is one look-up in a plain map from four threads.
// - BM_Problems200Nested: the check of a package of 200 blocks, each using the next in chains
//   five deep; should stay within 3x of BM_ReadLibrary200, reading its library project.
// - BM_RefreshPins10000: refreshing 10,000 placed extension blocks that are up to date; should
//   stay under 10 ms. BM_WalkBlocks10000 is one walk over the same blocks and their pins.

#include "Base64.h"
#include "catalog/BlockCatalog.h"
#include "extensions/ExtensionLibrary.h"
#include "project/QvnProject.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace tarvik;

// Pads the number to the twelve digits of the last group: 7 gives
// "{00000000-0000-0000-0000-000000000007}". That is 38 characters and the terminator, which fit
// the buffer of 40.
std::string guid(int n) {
    char text[40];
    std::snprintf(text, sizeof text, "{00000000-0000-0000-0000-%012d}", n);
    return text;
}

std::string blockName(int n) {
    return "Blok" + std::to_string(n);
}

/// A package of `count` blocks. Block i's page has an input and an output "Macro IO" block,
/// eight plain blocks with their pins and, unless it ends a chain of five, an instance of
/// block i + 1.
ExtensionPackage nestedPackage(int count) {
    // Both block types are dereferenced without a check, so the catalog has to contain "Macro IO"
    // and "And".
    const BlockCatalog& catalog = BlockCatalog::shared();
    QvnProject library(QvnProject::newProjectRoot(std::nullopt));
    XmlNodePtr modules = library.section("MODULES");
    const std::string macroIO = catalog.blockOfType("Macro IO")->guid;
    const std::string plain = catalog.blockOfType("And")->guid;
    // One counter for all pages, so IDs are unique in the whole library project. place() advances
    // it, and afterwards it stands one past the ID of the block just placed.
    int id = 1;
    const auto place = [&](const std::string& page, const std::string& guid) {
        return modules->append(XmlNode::make(
            "MODULE", {{"ID", std::to_string(id++)}, {"PAGE", page}, {"GUID", guid}}));
    };
    std::vector<ExtensionBlock> blocks;
    for (int i = 0; i < count; ++i) {
        // A block's page is its name with an asterisk in front, so "Blok0" is drawn on "*Blok0".
        const std::string page = "*" + blockName(i);
        library.addPage(page);
        XmlNodePtr inputs = place(page, macroIO);
        // KIND 0 is the block's input side: seen from inside the page it is a source, so its pin
        // "A" lies under OUT_PINS. KIND 1 below is the reverse, with "Y" under IN_PINS.
        inputs->setAttribute(std::string("0"), "KIND");
        inputs->append(XmlNode::make("OUT_PINS"))
            ->append(XmlNode::make("OUT_PIN", {{"PIN_NAME", "A"}, {"TYPE", "I"}}));
        XmlNodePtr outputs = place(page, macroIO);
        outputs->setAttribute(std::string("1"), "KIND");
        outputs->append(XmlNode::make("IN_PINS"))
            ->append(XmlNode::make("IN_PIN", {{"PIN_NAME", "Y"}, {"TYPE", "I"}}));
        // Plain blocks as the editor writes them: placed, numbered, with their pins.
        for (int k = 0; k < 8; ++k) {
            XmlNodePtr block = place(page, plain);
            // The counter has already moved on here: the first plain block of the first page has
            // ID 3, but NAME "And4" and ORDER 40. The list needs pairs of one type, which is why
            // "1" is wrapped in a std::string. Note that setAttribute takes the value before the
            // name.
            for (const auto& [name, value] :
                 {std::pair{"NAME", "And" + std::to_string(id)},
                  std::pair{"X", std::to_string(k * 40)}, std::pair{"Y", std::to_string(k * 20)},
                  std::pair{"ORDER", std::to_string(id * 10)},
                  std::pair{"THREAD_ID", std::string("1")}}) {
                block->setAttribute(value, name);
            }
            XmlNodePtr ins = block->append(XmlNode::make("IN_PINS"));
            ins->append(XmlNode::make("IN_PIN", {{"PIN_NAME", "I1"}, {"VALUE", "0"}}));
            ins->append(XmlNode::make("IN_PIN", {{"PIN_NAME", "I2"}, {"VALUE", "0"}}));
            block->append(XmlNode::make("PARAM_PINS"));
            block->append(XmlNode::make("OUT_PINS"))
                ->append(XmlNode::make("OUT_PIN", {{"PIN_NAME", "Q"}}));
        }
        // Blocks 0 to 4 form the first chain, 5 to 9 the next, so 200 blocks give 40 chains. The
        // second condition matters when count is no multiple of five: the last block would
        // otherwise refer to a GUID that no block has. The block referred to is itself described
        // only in the next turn of the loop.
        if (i % 5 != 4 && i + 1 < count) {
            place(page, guid(i + 1));
        }
        // The GUID must come from the same guid(i) as the instances placed above, as it is what
        // ties an instance to its block.
        blocks.push_back({.name = blockName(i),
                          .guid = guid(i),
                          .title = blockName(i),
                          .description = "",
                          .category = "Bench",
                          .help = std::nullopt,
                          .defaults = std::nullopt});
    }
    return {.manifest = {.id = "bench",
                         .version = "1.0.0",
                         .title = "Bench",
                         .summary = "",
                         .description = "",
                         .publisher = "",
                         .profiles = {},
                         .minApp = "0",
                         .blocks = {},
                         .icon = std::nullopt,
                         .changes = std::nullopt},
            .examples = {},
            .macros = blocks,
            .library =
                base64Encode(std::string_view(library.data(QvnProject::FileFormat::tarvikXML)))};
}

// All four threads run this function, so what they share is static. Thread 0 sets it up before the
// loop and takes it down after it; the library starts the loop only when every thread has reached
// it and lets none leave before all have finished, so the others never see a half-made or deleted
// library.
void BM_DefinitionWhileInstalling(benchmark::State& state) {
    static ExtensionLibrary* library = nullptr;
    static std::vector<ExtensionPackage> packages;
    static std::thread installer;
    static std::atomic<bool> stop{false};
    if (state.thread_index() == 0) {
        packages = {nestedPackage(20)};
        library = new ExtensionLibrary;
        // The first install is done before the loop, so look-ups do not begin on an empty library.
        library->install(packages, BlockCatalog::shared());
        stop = false;
        // Needs no captures, as everything it uses is static. It installs the same package without
        // a pause until stop is set.
        installer = std::thread([] {
            while (!stop.load()) {
                library->install(packages, BlockCatalog::shared());
            }
        });
    }
    const std::string wanted = guid(7);
    for (auto _ : state) {
        benchmark::DoNotOptimize(library->definition(wanted));
    }
    if (state.thread_index() == 0) {
        // The order matters: the installer uses the library until it is joined, so the generation
        // is read and the library deleted only after that. The pointer and the flag are set anew
        // by thread 0 if the benchmark runs again.
        stop = true;
        installer.join();
        state.counters["installs"] = static_cast<double>(library->generation());
        delete library;
        library = nullptr;
    }
}
// Wall-clock time also counts what a look-up spends waiting for the installer, which CPU time
// would leave out.
BENCHMARK(BM_DefinitionWhileInstalling)->Threads(4)->UseRealTime();

void BM_PlainMapLookup(benchmark::State& state) {
    static std::map<std::string, std::size_t, std::less<>> map;
    // Only thread 0 writes, before the loop; within it all threads just read. The map outlives a
    // run, and on a repeat emplace leaves the existing 20 entries alone. Their number matches the
    // blocks of the package above.
    if (state.thread_index() == 0) {
        for (int i = 0; i < 20; ++i) {
            map.emplace(guid(i), static_cast<std::size_t>(i));
        }
    }
    const std::string wanted = guid(7);
    for (auto _ : state) {
        benchmark::DoNotOptimize(map.find(wanted));
    }
}
BENCHMARK(BM_PlainMapLookup)->Threads(4)->UseRealTime();

void BM_Problems200Nested(benchmark::State& state) {
    const ExtensionPackage package = nestedPackage(200);
    const BlockCatalog& catalog = BlockCatalog::shared();
    // A package with problems would time the reporting of them as well. After SkipWithError the
    // loop makes no pass, so no return is needed.
    if (!package.problems(catalog).empty()) {
        state.SkipWithError("the bench package has problems");
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(package.problems(catalog));
    }
}
BENCHMARK(BM_Problems200Nested)->Unit(benchmark::kMillisecond);

void BM_ReadLibrary200(benchmark::State& state) {
    // Building the package and decoding its library stay outside the timing. The bytes are kept in
    // a variable of their own because text is only a view of them.
    const std::vector<std::uint8_t> bytes = *nestedPackage(200).libraryData();
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(QvnProject::read(text));
    }
}
BENCHMARK(BM_ReadLibrary200)->Unit(benchmark::kMillisecond);

/// 10,000 placed instances of the package's first block, pins named as its template's.
QvnProject placedProject(int count) {
    QvnProject project(QvnProject::newProjectRoot(std::nullopt));
    XmlNodePtr modules = project.section("MODULES");
    for (int i = 0; i < count; ++i) {
        // guid(0) is the block at the head of the first chain; its pins "A" and "Y" are those of
        // the two "Macro IO" blocks on its page.
        XmlNodePtr block = modules->append(XmlNode::make(
            "MODULE", {{"ID", std::to_string(i + 1)}, {"PAGE", "List 1"}, {"GUID", guid(0)}}));
        block->append(XmlNode::make("IN_PINS"))
            ->append(XmlNode::make("IN_PIN", {{"PIN_NAME", "A"}, {"VALUE", "0"}}));
        block->append(XmlNode::make("PARAM_PINS"));
        block->append(XmlNode::make("OUT_PINS"))
            ->append(XmlNode::make("OUT_PIN", {{"PIN_NAME", "Y"}}));
    }
    return project;
}

void BM_RefreshPins10000(benchmark::State& state) {
    ExtensionLibrary library;
    // Five blocks make one whole chain, so the block placed 10,000 times has its nested instances
    // at hand.
    library.install({nestedPackage(5)}, BlockCatalog::shared());
    QvnProject project = placedProject(10000);
    // A true result means that pins were changed, so the project did not match the package and the
    // loop would not measure the up-to-date case.
    if (library.refreshPins(project)) {
        state.SkipWithError("the bench blocks are not up to date");
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(library.refreshPins(project));
    }
}
BENCHMARK(BM_RefreshPins10000)->Unit(benchmark::kMillisecond);

void BM_WalkBlocks10000(benchmark::State& state) {
    QvnProject project = placedProject(10000);
    for (auto _ : state) {
        // Each block has one input, one output and an empty parameter list, so a pass counts
        // 20,000 named pins. Handing the count and the GUIDs to DoNotOptimize keeps the walk from
        // being optimised away.
        std::size_t named = 0;
        for (const QvnModule& block : project.modules()) {
            for (PinKind kind : {PinKind::input, PinKind::parameter, PinKind::output}) {
                block.visitPins(kind, [&](const XmlNodePtr& pin) {
                    named += pin->findAttribute("PIN_NAME") != nullptr ? 1 : 0;
                });
            }
            benchmark::DoNotOptimize(block.guid());
        }
        benchmark::DoNotOptimize(named);
    }
}
BENCHMARK(BM_WalkBlocks10000)->Unit(benchmark::kMillisecond);

} // namespace

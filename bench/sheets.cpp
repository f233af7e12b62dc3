// The work the editor sheets redo at every redraw: the custom block sheet's live check of the
// template and of a generated 200-line block (goal: under 10 ms each), and the history sheet's
// change list between two 2,000-block projects (goal: under 50 ms), beside reading the stored
// snapshot of the same project.

#include "catalog/BlockCatalog.h"
#include "macros/BuiltinMacros.h"
#include "macros/CustomBlock.h"
#include "project/ProjectHistory.h"
#include "project/QvnProject.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace {

using namespace tarvik;

// The code uses the inputs, params and outputs by the names declared here, so a rename has to be
// made in both places. With limit 3, the first three presses give pocet 1, 2 and 3, and plno is
// true at 3; the fourth makes n 4, which is above the limit, so n falls back to 0 in the same
// cycle.
const CustomBlock::Spec templateSpec{
    .inputs = {{"tlacitko", "1"}, {"nulovat", "1"}},
    .params = {{"limit", "I"}},
    .outputs = {{"pocet", "I"}, {"plno", "1"}},
    .code = "// Příklad: čítač stisků tlačítka do limitu.\n"
            "static int n = 0;          // static = pamatuje si hodnotu mezi cykly\n"
            "\n"
            "if (rising(tlacitko)) {    // náběžná hrana = právě stisknuto\n"
            "    n++;\n"
            "}\n"
            "if (nulovat || n > limit) {\n"
            "    n = 0;\n"
            "}\n"
            "\n"
            "pocet = n;\n"
            "plno = n == limit;",
};

/// 200 lines: a chain of sums, each line one more block, and the result as the output.
CustomBlock::Spec generatedSpec() {
    std::string code = "int v0 = x + 1;\n";
    // One line comes before the loop, 198 from it (v1 to v198) and one after, which makes 200.
    // Each sum reads the one before it, so y ends as 199 * x + 1. The bound is tied to the v198
    // named in the last line.
    for (int i = 1; i < 199; ++i) {
        code += "int v" + std::to_string(i) + " = v" + std::to_string(i - 1) + " + x;\n";
    }
    code += "y = v198;\n";
    return {.inputs = {{"x", "I"}}, .params = {}, .outputs = {{"y", "I"}}, .code = code};
}

/// 2,000 blocks on 20 pages; the second project has every tenth value changed and a block more.
QvnProject project(bool changed) {
    QvnProject project(QvnProject::newProjectRoot(std::nullopt));
    // Whatever pages the new root brings are dropped, so the project holds just the 20 added
    // below.
    project.pagesElement()->children.clear();
    const BlockCatalog& catalog = BlockCatalog::shared();
    // The loop dereferences these pointers unchecked, so the catalog must know all four types.
    const BlockDef* types[] = {catalog.blockOfType("Timer"), catalog.blockOfType("And"),
                               catalog.blockOfType("IntVar"), catalog.blockOfType("IAdd")};
    for (int page = 0; page < 20; ++page) {
        project.addPage("List " + std::to_string(page + 1));
    }
    for (int i = 0; i < 2000; ++i) {
        // As 4 divides 20, a page gets blocks of one type only, 100 of them in a single column:
        // List 1 takes i = 0, 20, 40 and so on, all Timers at x 0, with y 0, 100, 200.
        const QvnModule module = project.addModule(
            *types[i % 4], "List " + std::to_string(i % 20 + 1), {(i % 10) * 100, (i / 10) * 50});
        // Multiples of ten meet only types 0 and 2, the Timer and IntVar blocks. The empty check
        // guards front(), and setAttribute takes the value first, then the attribute's name.
        if (changed && i % 10 == 0 && !module.inputPins().empty()) {
            module.inputPins().front().node->setAttribute(std::string("7"), "VALUE");
        }
    }
    if (changed) {
        project.addModule(*types[0], "List 1", {0, 9000});
    }
    return project;
}

void BM_CheckTemplate(benchmark::State& state) {
    BuiltinMacros::installHooks();
    for (auto _ : state) {
        benchmark::DoNotOptimize(CustomBlock::check("Blok1", templateSpec));
    }
}
BENCHMARK(BM_CheckTemplate)->Unit(benchmark::kMillisecond);

void BM_CheckGenerated200Lines(benchmark::State& state) {
    BuiltinMacros::installHooks();
    const CustomBlock::Spec spec = generatedSpec();
    // An untimed trial run: a block with errors could end its check early and give a flattering
    // time. After SkipWithError the loop below runs no iterations, so no return is needed.
    if (!CustomBlock::check("Dlouhy", spec).errors.empty()) {
        state.SkipWithError("the generated block does not check");
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(CustomBlock::check("Dlouhy", spec));
    }
}
BENCHMARK(BM_CheckGenerated200Lines)->Unit(benchmark::kMillisecond);

void BM_HistoryChanges2000Blocks(benchmark::State& state) {
    // Both projects are built ahead of the loop, so only the comparison is timed.
    const QvnProject before = project(false);
    const QvnProject after = project(true);
    for (auto _ : state) {
        benchmark::DoNotOptimize(ProjectHistory::changes(before, after, BlockCatalog::shared()));
    }
}
BENCHMARK(BM_HistoryChanges2000Blocks)->Unit(benchmark::kMillisecond);

void BM_HistoryLoad2000Blocks(benchmark::State& state) {
    // The process id keeps two runs at the same time out of each other's folder.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("tarvik-bench-history-" + std::to_string(::getpid()));
    ProjectHistory history(folder);
    QvnProject stored = project(false);
    const ProjectHistory::SaveResult saved =
        history.save(stored.data(QvnProject::FileFormat::tarvik), stored, "bench",
                     ProjectHistory::Clock::now(), std::chrono::milliseconds(0));
    // The version is optional and is dereferenced only in the else branch. Neither branch returns,
    // so the folder is removed after a failed save too.
    if (!saved.version) {
        state.SkipWithError("the snapshot could not be stored");
    } else {
        const std::string id = stored.projectID();
        for (auto _ : state) {
            benchmark::DoNotOptimize(history.load(*saved.version, id));
        }
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_HistoryLoad2000Blocks)->Unit(benchmark::kMillisecond);

} // namespace

// Checking generated projects beside compiling them: mixed block families on several threads
// with macro instances (as bench_compiler builds them), and a chain of Yes blocks placed
// against the flow, which gives every block an order warning. Goal: a check of 10,000 blocks
// within 2x the compile of the same project, 50,000 within 8x of 10,000; and the explanation
// of one block of the 10,000-block project under 5 ms, as it runs on every simulation frame.

#include "GeneratedProject.h"

#include "catalog/BlockCatalog.h"
#include "checking/BlockExplainer.h"
#include "checking/ProjectChecker.h"
#include "compiler/PlcCompiler.h"
#include "project/QvnProject.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace {

using tarvik::BlockCatalog;
using tarvik::QvnProject;
using tarvik::bench::compiledFamilies;
using tarvik::bench::GeneratedProject;
using tarvik::bench::reversedYesChain;

void blocksPerSecond(benchmark::State& state) {
    state.counters["blocks/s"] = benchmark::Counter(static_cast<double>(state.range(0)),
                                                    benchmark::Counter::kIsIterationInvariantRate);
}

void check(benchmark::State& state, const QvnProject& project) {
    for (auto _ : state) {
        auto issues = tarvik::ProjectChecker::check(project);
        benchmark::DoNotOptimize(issues);
    }
    blocksPerSecond(state);
}

void compile(benchmark::State& state, const QvnProject& project) {
    for (auto _ : state) {
        tarvik::CompiledProgram program =
            tarvik::PlcCompiler(project, BlockCatalog::shared()).compile();
        benchmark::DoNotOptimize(program);
    }
    blocksPerSecond(state);
}

void BM_CheckMixed(benchmark::State& state) {
    check(state, GeneratedProject().mixed(static_cast<int>(state.range(0)), compiledFamilies));
}
BENCHMARK(BM_CheckMixed)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

void BM_CompileMixed(benchmark::State& state) {
    compile(state, GeneratedProject().mixed(static_cast<int>(state.range(0)), compiledFamilies));
}
BENCHMARK(BM_CompileMixed)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

void BM_CheckReversedYesChain(benchmark::State& state) {
    check(state, reversedYesChain(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_CheckReversedYesChain)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

void BM_CompileReversedYesChain(benchmark::State& state) {
    compile(state, reversedYesChain(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_CompileReversedYesChain)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

void BM_ExplainOneBlockOfMixed(benchmark::State& state) {
    QvnProject project =
        GeneratedProject().mixed(static_cast<int>(state.range(0)), compiledFamilies);
    // A block in the middle of the top page, with a source and a reader.
    std::vector<std::int64_t> top;
    for (const tarvik::QvnModule& module : project.modules()) {
        if (module.page() == "List 1") {
            top.push_back(module.id());
        }
    }
    const std::int64_t id = top[top.size() / 2];
    if (!tarvik::BlockExplainer::explain(id, project)) {
        state.SkipWithError("no block to explain");
        return;
    }
    for (auto _ : state) {
        auto explanation = tarvik::BlockExplainer::explain(id, project);
        benchmark::DoNotOptimize(explanation);
    }
}
BENCHMARK(BM_ExplainOneBlockOfMixed)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

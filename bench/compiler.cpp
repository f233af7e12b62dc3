// Compiling generated projects with the shipped block catalog and board profiles: mixed block
// families on several threads, the top page alternating plain blocks with instances of a macro
// nested three deep (so that most blocks lie inside macros), wired in chains through them; and
// a chain of 1,000 Yes blocks placed against the flow. Each benchmark reports blocks per
// second. Goal: 10,000 blocks under 50 ms, and 50,000 within 6x of 10,000.

#include "GeneratedProject.h"

#include "catalog/BlockCatalog.h"
#include "compiler/PlcCompiler.h"
#include "project/QvnProject.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <string_view>

namespace {

using tarvik::BlockCatalog;
using tarvik::QvnProject;
using tarvik::bench::compiledFamilies;
using tarvik::bench::GeneratedProject;
using tarvik::bench::reversedYesChain;

void compileAndCount(benchmark::State& state, const QvnProject& project) {
    for (auto _ : state) {
        tarvik::PlcCompiler compiler(project, BlockCatalog::shared());
        tarvik::CompiledProgram program = compiler.compile();
        benchmark::DoNotOptimize(program);
    }
    state.counters["blocks/s"] = benchmark::Counter(static_cast<double>(state.range(0)),
                                                    benchmark::Counter::kIsIterationInvariantRate);
}

void BM_CompileMixed(benchmark::State& state) {
    const QvnProject project =
        GeneratedProject().mixed(static_cast<int>(state.range(0)), compiledFamilies);
    compileAndCount(state, project);
}
BENCHMARK(BM_CompileMixed)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

void BM_CompileReversedYesChain(benchmark::State& state) {
    const QvnProject project = reversedYesChain(static_cast<int>(state.range(0)));
    compileAndCount(state, project);
}
BENCHMARK(BM_CompileReversedYesChain)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

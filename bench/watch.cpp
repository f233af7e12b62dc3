// One poll of a board watch: a WatchSession reads 2,000 int variables from a FakePlc on
// loopback UDP (17 block reads of at most 120 words), beside the same 17 requests sent bare
// through the master. Goal: one poll under 20 ms.

#include "comm/CommProfile.h"
#include "comm/QbnUdpMaster.h"
#include "comm/WatchSession.h"
#include "compiler/CompiledProgram.h"
#include "project/QvnProject.h"
#include "simulator/FakePlc.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace {

using tarvik::CompiledProgram;
using tarvik::FakePlc;
using tarvik::QbnUdpMaster;
using tarvik::QvnProject;
using tarvik::WatchSession;

constexpr int intVariables = 2000;
constexpr int wordsPerRead = 120;
constexpr std::uint32_t password = tarvik::defaultBoardPassword;

std::shared_ptr<QbnUdpMaster> masterOf(const FakePlc& board) {
    return std::make_shared<QbnUdpMaster>("127.0.0.1", board.port(), 0, password, 1, 31, 500);
}

void BM_WatchSessionPoll(benchmark::State& state) {
    FakePlc board(0, password, 1, "Braxo-P");
    QvnProject project(QvnProject::newProjectRoot(std::nullopt));
    CompiledProgram program;
    program.intWords = intVariables;
    WatchSession session(project, program, masterOf(board));
    for (auto _ : state) {
        if (!session.poll()) {
            state.SkipWithError("the board did not answer");
            break;
        }
    }
}
BENCHMARK(BM_WatchSessionPoll)->Unit(benchmark::kMillisecond);

void BM_BareReads(benchmark::State& state) {
    FakePlc board(0, password, 1, "Braxo-P");
    const std::shared_ptr<QbnUdpMaster> master = masterOf(board);
    for (auto _ : state) {
        for (int start = 0; start < intVariables; start += wordsPerRead) {
            const int count = std::min(wordsPerRead, intVariables - start);
            benchmark::DoNotOptimize(master->readMemory(510, static_cast<std::uint16_t>(start),
                                                        static_cast<std::uint16_t>(count), 0, 1,
                                                        0));
        }
    }
}
BENCHMARK(BM_BareReads)->Unit(benchmark::kMillisecond);

} // namespace

// One whole-file write into a folder beside N other files, as the cloud cache and the history
// folders grow. BM_WriteBeside measures AtomicFile::write for 10 and 10,000 neighbours (goal: the
// same time for both, since a write no longer reads the folder); BM_BareWrite is the anchor, the
// system's own create, write, flush and rename of the same bytes.

#include "AtomicFile.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace tarvik;

/// A fresh folder holding `count` small files, removed at the end.
struct Folder {
    fs::path path;

    explicit Folder(std::int64_t count) {
        path = fs::temp_directory_path() /
               ("tarvik-bench-atomic-" + std::to_string(std::random_device()()));
        fs::create_directories(path);
        for (std::int64_t n = 0; n < count; ++n) {
            std::ofstream(path / ("projekt-" + std::to_string(n) + ".jzt")) << n;
        }
    }
    ~Folder() { fs::remove_all(path); }
};

const std::string bytes(1024, 'x');

void BM_WriteBeside(benchmark::State& state) {
    const Folder folder(state.range(0));
    const fs::path target = folder.path / "index.json";
    for (auto _ : state) {
        benchmark::DoNotOptimize(AtomicFile::write(target, bytes));
    }
}
BENCHMARK(BM_WriteBeside)->Arg(10)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_BareWrite(benchmark::State& state) {
    const Folder folder(state.range(0));
    const fs::path target = folder.path / "index.json";
    const fs::path temporary = folder.path / ".index.json.part";
    for (auto _ : state) {
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        benchmark::DoNotOptimize(::write(fd, bytes.data(), bytes.size()));
        ::fsync(fd);
        ::close(fd);
        std::rename(temporary.c_str(), target.c_str());
    }
}
BENCHMARK(BM_BareWrite)->Arg(10)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace

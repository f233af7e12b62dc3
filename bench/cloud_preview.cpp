// The preview of a cloud project's card: a generated page of 200 blocks of mixed families in a
// grid, each wired from its left neighbour. BM_PreviewPNG draws the page fitted into 960 × 640
// and encodes it as PNG, as the preview pass does for each changed project; BM_PageLayout lays
// out the same page alone as the yardstick. Goal: the preview under 100 ms.

#include "GeneratedProject.h"
#include "QtBenchmarkMain.h"

#include "canvas/PageGeometry.h"
#include "cloud/ProjectPreview.h"

#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <string_view>

namespace {

using namespace tarvik;
using tarvik::bench::drawnFamilies;
using tarvik::bench::GeneratedProject;

constexpr int blockCount = 200;
constexpr int columns = 20;

QvnProject generatedPage() {
    GeneratedProject generated;
    std::int64_t previous = 0;
    for (int i = 0; i < blockCount; ++i) {
        XmlNodePtr node = generated.block(
            drawnFamilies[static_cast<std::size_t>(i) % drawnFamilies.size()], "List 1", 1 + i % 3);
        node->setAttribute(std::to_string(40 + i % columns * 210), "X");
        node->setAttribute(std::to_string(40 + i / columns * 160), "Y");
        const std::int64_t id = GeneratedProject::id0(node);
        if (i % columns != 0 && node->child("IN_PINS") &&
            !node->child("IN_PINS")->children.empty()) {
            generated.wire(previous, 0, id, 0);
        }
        previous = id;
    }
    return generated.project();
}

void BM_PreviewPNG(benchmark::State& state) {
    QvnProject project = generatedPage();
    for (auto _ : state) {
        benchmark::DoNotOptimize(ProjectPreview::previewPNG(project));
    }
}
BENCHMARK(BM_PreviewPNG)->Unit(benchmark::kMillisecond);

void BM_PageLayout(benchmark::State& state) {
    QvnProject project = generatedPage();
    const PageGeometry geometry = PageGeometry::forEditor();
    for (auto _ : state) {
        benchmark::DoNotOptimize(geometry.page(project, QStringLiteral("List 1")));
    }
}
BENCHMARK(BM_PageLayout)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return tarvik::runQtBenchmarks(argc, argv);
}

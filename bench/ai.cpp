// The assistant's plan work beside the project's own serialisation: building a generated
// 500-block, 1,000-wire plan on a page (goal under 50 ms), describing the 2,000-block generated
// project as a plan set (goal under 50 ms), each next to QvnProject::data of the same project;
// and the system instruction with the shipped catalog and three examples (goal under 10 ms).

#include "GeneratedProject.h"

#include "ai/AIKnowledge.h"
#include "ai/PlanBuilder.h"
#include "ai/PlanDescriber.h"
#include "catalog/BlockCatalog.h"
#include "project/QvnProject.h"

#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <string_view>

namespace {

using tarvik::BlockCatalog;
using tarvik::ProjectPlan;
using tarvik::QvnProject;

constexpr std::array<std::string_view, 6> families = {"IAdd",  "LAdd", "And",
                                                      "Timer", "Copy", "Counter"};

/// A chain of two-input adders: each block feeds both inputs of the next, 2 wires a block.
ProjectPlan generatedPlan(int blocks) {
    ProjectPlan plan;
    for (int i = 0; i < blocks; ++i) {
        plan.blocks.push_back({"a" + std::to_string(i), "IAdd", "Tick", {}, {}, {}, {}});
        if (i > 0) {
            const std::string from = "a" + std::to_string(i - 1) + ".Y";
            const std::string to = "a" + std::to_string(i);
            plan.wires.push_back({from, to + ".X0"});
            plan.wires.push_back({from, to + ".X1"});
        }
    }
    return plan;
}

QvnProject builtProject(const ProjectPlan& plan) {
    QvnProject project(QvnProject::newProjectRoot(std::nullopt));
    project.root()->setAttribute(std::string("Tarvik Uno"), "PROFILE");
    tarvik::PlanBuilder::buildPage(plan, project, "List 1", BlockCatalog::shared());
    return project;
}

void buildPlan(benchmark::State& state) {
    const ProjectPlan plan = generatedPlan(500);
    for (auto _ : state) {
        QvnProject project = builtProject(plan);
        benchmark::DoNotOptimize(project.root());
    }
}
BENCHMARK(buildPlan)->Unit(benchmark::kMillisecond);

void dataOfBuiltPlan(benchmark::State& state) {
    const QvnProject project = builtProject(generatedPlan(500));
    for (auto _ : state) {
        benchmark::DoNotOptimize(project.data(QvnProject::FileFormat::tarvikXML));
    }
}
BENCHMARK(dataOfBuiltPlan)->Unit(benchmark::kMillisecond);

void describeProject(benchmark::State& state) {
    QvnProject project = tarvik::bench::GeneratedProject().mixed(2000, families);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            tarvik::PlanDescriber::describeProject(project, BlockCatalog::shared()));
    }
}
BENCHMARK(describeProject)->Unit(benchmark::kMillisecond);

void dataOfGeneratedProject(benchmark::State& state) {
    const QvnProject project = tarvik::bench::GeneratedProject().mixed(2000, families);
    for (auto _ : state) {
        benchmark::DoNotOptimize(project.data(QvnProject::FileFormat::tarvikXML));
    }
}
BENCHMARK(dataOfGeneratedProject)->Unit(benchmark::kMillisecond);

void systemPrompt(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(tarvik::AIKnowledge::systemPrompt(
            "Braxo-P", "Semafor pro chodce: TL1 přepne na zelenou", std::nullopt, std::nullopt, 3));
    }
}
BENCHMARK(systemPrompt)->Unit(benchmark::kMillisecond);

} // namespace

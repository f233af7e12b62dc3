// The cloud window filters its projects at every redraw; with a search text it compares the
// folded search with the names and profiles folded once per listing.
#include "cloud/CloudShownProjects.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using tarvik::TarvikIDClient;

// manyProjects() takes its indexes modulo 10 here and modulo 4 in profiles, so a shorter list
// would be read past its end unless the divisor shrinks with it.
const char* const words[] = {"Semafor",  "Křižovatka", "Výtah",  "Mlýn",   "Brána",
                             "Čerpadlo", "Žaluzie",    "Světla", "Řízení", "Škola"};
const char* const profiles[] = {"Arduino Uno", "ESP32 DevKit", "LOGO! 8", "Micro:bit V2"};

// Pairs two words by the last two digits of the index and adds the index itself, so word pairs
// repeat every 100 projects but no two names are equal. Project 21 becomes "Křižovatka Výtah č.
// 21" with the profile "ESP32 DevKit".
std::vector<TarvikIDClient::CloudProject> manyProjects() {
    std::vector<TarvikIDClient::CloudProject> projects(10'000);
    for (std::size_t i = 0; i < projects.size(); ++i) {
        auto& p = projects[i];
        p.id = std::to_string(i);
        p.name =
            std::string(words[i % 10]) + " " + words[(i / 10) % 10] + " č. " + std::to_string(i);
        p.profile = profiles[i % 4];
    }
    return projects;
}

void shownProjectsWithCzechSearch(benchmark::State& state) {
    const auto projects = manyProjects();
    const std::vector<TarvikIDClient::CloudProject> none;
    const std::optional<std::set<std::string>> found;
    const tarvik::CloudLists lists{projects, none, none, found};
    tarvik::CloudSearchIndex index;
    // Filled ahead of the loop, so the time measured is that of filtering, not of folding 10,000
    // names.
    index.update(lists);
    const auto now = std::chrono::system_clock::now();
    for (auto _ : state) {
        // The search is in lower case while the names are capitalised, so a hit depends on the
        // folding.
        auto shown =
            tarvik::shownProjects(lists, std::nullopt, QStringLiteral("křižovatka"), now, index);
        benchmark::DoNotOptimize(shown);
    }
}
BENCHMARK(shownProjectsWithCzechSearch)->Unit(benchmark::kMillisecond);

// The yardstick: a byte-wise substring test of the same names, without folding.
void plainSubstringLoop(benchmark::State& state) {
    const auto projects = manyProjects();
    // Capitalised as in the names, since find() compares bytes exactly. The word comes first in
    // 1,000 names and second in 1,000, with 100 counted twice, so 1,900 projects are copied in
    // each pass.
    const std::string wanted = "Křižovatka";
    for (auto _ : state) {
        std::vector<TarvikIDClient::CloudProject> shown;
        for (const auto& p : projects) {
            if (p.name.find(wanted) != std::string::npos ||
                p.profile.find(wanted) != std::string::npos) {
                shown.push_back(p);
            }
        }
        benchmark::DoNotOptimize(shown);
    }
}
BENCHMARK(plainSubstringLoop)->Unit(benchmark::kMillisecond);

} // namespace

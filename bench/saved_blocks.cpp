// Packing and hashing a saved block: a macro with three dependency pages, 200 blocks in all,
// inside a 2,000-block project. BM_WriteProject200 writes a 200-block project in the native XML
// form, the yardstick: the pack and hash should stay under 5 ms and within 4x of it.

#include "project/CatalogView.h"
#include "project/QvnProject.h"
#include "service/SavedBlockArchive.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using tarvik::QvnProject;
using tarvik::XmlNode;

// No definitions: the generated blocks are plain, none is a "Macro IO" block.
class NoCatalog : public tarvik::CatalogView {
public:
    const tarvik::BlockDef* block(std::string_view) const override { return nullptr; }
    const tarvik::BlockDef* blockOfType(std::string_view) const override { return nullptr; }
};

constexpr const char* kGuid = "{A0000000-0000-0000-0000-000000000005}";
constexpr const char* kMacroGuid = "{A0000000-0000-0000-0000-000000000003}";

// Blocks on a page, each with two pins and wired from the one before it.
void addBlocks(QvnProject& project, const std::string& page, int count, std::int64_t& nextID) {
    auto modules = project.section("MODULES");
    auto wires = project.section("CONNECTIONS")->child("IN_CONNECTIONS");
    if (!wires) {
        wires = project.section("CONNECTIONS")->append(XmlNode::make("IN_CONNECTIONS"));
    }
    for (int i = 0; i < count; ++i) {
        const std::int64_t id = nextID++;
        auto module =
            modules->append(XmlNode::make("MODULE", {{"ID", std::to_string(id)},
                                                     {"GUID", kGuid},
                                                     {"NAME", "Yes" + std::to_string(id)},
                                                     {"PAGE", page},
                                                     {"X", std::to_string(20 * (i % 30))},
                                                     {"Y", std::to_string(20 * (i / 30))},
                                                     {"ORDER", std::to_string(10 * id)}}));
        auto in = module->append(XmlNode::make("IN_PINS"));
        in->append(XmlNode::make("IN_PIN", {{"PIN_NAME", "I"}, {"TYPE", "1"}, {"VALUE", "0"}}));
        auto out = module->append(XmlNode::make("OUT_PINS"));
        out->append(XmlNode::make("OUT_PIN", {{"PIN_NAME", "Q"}, {"TYPE", "1"}}));
        if (i > 0) {
            wires->append(XmlNode::make("CONNECTION", {{"IN_MODULE_ID", std::to_string(id)},
                                                       {"IN_PIN_ID", "0"},
                                                       {"OUT_MODULE_ID", std::to_string(id - 1)},
                                                       {"OUT_PIN_ID", "0"}}));
        }
    }
}

void addCall(QvnProject& project, const std::string& page, const std::string& macro,
             std::int64_t& nextID) {
    project.section("MODULES")->append(XmlNode::make("MODULE", {{"ID", std::to_string(nextID++)},
                                                                {"GUID", kMacroGuid},
                                                                {"PAGE", page},
                                                                {"MACRO_NAME", macro}}));
}

QvnProject blockProject() {
    QvnProject project(QvnProject::newProjectRoot(std::nullopt));
    std::int64_t nextID = 1;
    addBlocks(project, "List 1", 1800, nextID);
    const char* macros[] = {"Main", "D1", "D2", "D3"};
    for (const char* name : macros) {
        project.addPage(std::string("*") + name);
        addBlocks(project, std::string("*") + name, 49, nextID);
    }
    addCall(project, "*Main", "D1", nextID);
    addCall(project, "*Main", "D2", nextID);
    addCall(project, "*D1", "D3", nextID);
    addCall(project, "*D2", "D3", nextID);
    return project;
}

void BM_PackAndHashBlock(benchmark::State& state) {
    QvnProject project = blockProject();
    const NoCatalog catalog;
    for (auto _ : state) {
        const std::string bytes =
            tarvik::SavedBlockArchive::package("Main", project, std::nullopt, catalog);
        benchmark::DoNotOptimize(tarvik::SavedBlockArchive::hash(bytes));
    }
}
BENCHMARK(BM_PackAndHashBlock)->Unit(benchmark::kMillisecond);

void BM_WriteProject200(benchmark::State& state) {
    QvnProject project(QvnProject::newProjectRoot(std::nullopt));
    std::int64_t nextID = 1;
    addBlocks(project, "List 1", 200, nextID);
    for (auto _ : state) {
        benchmark::DoNotOptimize(project.data(QvnProject::FileFormat::tarvikXML));
    }
}
BENCHMARK(BM_WriteProject200)->Unit(benchmark::kMillisecond);

} // namespace

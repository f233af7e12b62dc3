// Packing and hashing a saved block: a macro with three dependency pages, 200 blocks in all,
// inside a 2,000-block project. BM_WriteProject200 writes a 200-block project in the native XML
// form, the yardstick: the pack and hash should stay under 5 ms and within 4x of it.
//
// Following the linked copies of a 1,000-block project with 20 linked macros: a background pass
// after an edit that changed none of them should stay under 20 ms, and the palette's 20
// isModified calls of a redraw under 2 ms; BM_ProjectData1000 writes that project, beside them.

#include "account/AccountSavedBlockService.h"
#include "account/AccountTimers.h"
#include "account/TarvikAccount.h"
#include "catalog/BlockCatalog.h"
#include "project/CatalogView.h"
#include "project/QvnProject.h"
#include "service/CurlTransport.h"
#include "service/PlatformDeviceKey.h"
#include "service/SavedBlockArchive.h"
#include "service/TarvikIDStore.h"
#include "shell/QvnDocument.h"
#include "shell/SavedBlocks.h"

#include <QCoreApplication>
#include <QString>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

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

// Signed out and never asked: a pass that finds no change sends nothing.
struct NoStore : tarvik::TarvikIDStore {
    std::optional<std::string> load() override { return std::nullopt; }
    void save(const std::optional<std::string>&) override {}
};

struct NoTimers : tarvik::AccountTimers {
    std::chrono::system_clock::time_point now() const override {
        return std::chrono::system_clock::now();
    }
    void after(std::chrono::milliseconds, std::function<void()>) override {}
    void onWake(std::function<void()>) override {}
};

constexpr int kLinkedCopies = 20;

/// A document of 1,000 blocks: 800 on the sheet and 20 linked macros of ten blocks each, every
/// copy as it was saved.
struct LinkedCopies {
    int argc = 1;
    char name[6] = "bench";
    char* argv[1] = {name};
    QCoreApplication application{argc, argv};
    tarvik::QvnDocument document;
    tarvik::SavedBlocks model;
    std::shared_ptr<NoTimers> timers = std::make_shared<NoTimers>();
    tarvik::TarvikAccount account{
        tarvik::TarvikIDClient("http://127.0.0.1:9", std::make_shared<tarvik::CurlTransport>(),
                               "linux/bench"),
        std::make_shared<NoStore>(),
        tarvik::TarvikIDClient::Device{"bench", "Linux", "linux", "0", std::nullopt},
        tarvik::DeviceKeyFactory::platform(), timers};
    tarvik::AccountSavedBlockService service{model, account, timers};
    std::vector<QString> macros;

    LinkedCopies() {
        QvnProject& project = document.project();
        std::int64_t nextID = 1;
        addBlocks(project, "List 1", 1000 - 10 * kLinkedCopies, nextID);
        const auto& catalog = tarvik::BlockCatalog::shared();
        for (int i = 0; i < kLinkedCopies; ++i) {
            const std::string macro = "Blok" + std::to_string(i);
            project.addPage("*" + macro);
            addBlocks(project, "*" + macro, 10, nextID);
            char id[37];
            std::snprintf(id, sizeof id, "A0000000-0000-0000-0000-%012d", i);
            tarvik::SavedBlockArchive::stampLink(
                macro, project, id, 1,
                tarvik::SavedBlockArchive::packageHash(macro, project, catalog), catalog);
            macros.push_back(QString::fromStdString(macro));
        }
    }
};

void BM_SyncPassWithoutChange(benchmark::State& state) {
    LinkedCopies copies;
    for (auto _ : state) {
        // An edit elsewhere: the copies' hashes are worked out again.
        copies.document.raiseRevision();
        copies.service.syncLinkedCopies(copies.model, copies.document);
    }
    if (!copies.model.busy().empty() || copies.model.message()) {
        state.SkipWithError("the pass found a change");
    }
}
BENCHMARK(BM_SyncPassWithoutChange)->Unit(benchmark::kMillisecond);

void BM_PaletteRedrawIsModified(benchmark::State& state) {
    LinkedCopies copies;
    for (auto _ : state) {
        for (const QString& macro : copies.macros) {
            benchmark::DoNotOptimize(copies.service.isModified(macro, copies.document));
        }
    }
}
BENCHMARK(BM_PaletteRedrawIsModified)->Unit(benchmark::kMillisecond);

void BM_ProjectData1000(benchmark::State& state) {
    LinkedCopies copies;
    for (auto _ : state) {
        benchmark::DoNotOptimize(copies.document.project().data(QvnProject::FileFormat::tarvikXML));
    }
}
BENCHMARK(BM_ProjectData1000)->Unit(benchmark::kMillisecond);

} // namespace

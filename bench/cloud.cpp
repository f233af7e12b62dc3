// The cloud library's work on every tick and every listing. BM_IdleScan is the scan of 1,000
// unchanged local copies, as each 4-second tick runs it, beside BM_StatLoop, the bare reading
// of the same files' modification dates (goal: the scan under 5 ms). BM_ApplyListing decodes a
// listing of 10,000 projects and stores it in the library, beside BM_ParseListing, the JSON
// parse of the same text alone (goal: under 100 ms).

#include "AtomicFile.h"
#include "account/AccountTimers.h"
#include "account/TarvikAccount.h"
#include "cloud/CloudLibrary.h"
#include "service/CurlTransport.h"
#include "service/SHA256Digest.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <fstream>

namespace {

using namespace tarvik;

constexpr int copyCount = 1000;
constexpr int listedCount = 10000;

struct NoStore : TarvikIDStore {
    std::optional<std::string> load() override { return std::nullopt; }
    void save(const std::optional<std::string>&) override {}
};

struct StillTimers : AccountTimers {
    std::chrono::system_clock::time_point now() const override {
        return std::chrono::system_clock::now();
    }
    void after(std::chrono::milliseconds, std::function<void()>) override {}
    void onWake(std::function<void()>) override {}
};

std::string uuid(int n) {
    char text[37];
    std::snprintf(text, sizeof text, "%08X-0000-4000-8000-%012X", n, n);
    return text;
}

/// A library over a data folder of its own, signed out, with nothing reachable.
struct Library {
    QTemporaryDir home;
    std::unique_ptr<TarvikAccount> account;
    std::unique_ptr<CloudLibrary> library;

    Library() {
        qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
        account = std::make_unique<TarvikAccount>(
            TarvikIDClient("http://127.0.0.1:9/", std::make_shared<CurlTransport>(), "linux/0.1"),
            std::make_shared<NoStore>(),
            TarvikIDClient::Device{"bench", "Počítač", "linux", "0.1", std::nullopt},
            DeviceKeyFactory::platform(), std::make_shared<StillTimers>());
        CloudLibrary::Seams seams{std::make_shared<StillTimers>(), home.path().toStdString(),
                                  AtomicFile::write};
        library = std::make_unique<CloudLibrary>(*account, std::move(seams));
    }
};

/// 1,000 copies whose index says what their files hold.
struct IndexedCopies : Library {
    std::vector<std::filesystem::path> files;

    IndexedCopies() {
        CloudLibrary::Stored stored;
        for (int n = 0; n < copyCount; ++n) {
            const std::string id = uuid(n);
            const std::string content = "obsah " + std::to_string(n);
            const auto file = CloudLibrary::cloudFolder() / id / "Projekt.jzt";
            std::filesystem::create_directories(file.parent_path());
            std::ofstream(file, std::ios::binary) << content;
            files.push_back(file);
            stored.entries[id] = {QStringLiteral("Projekt"), 1, SHA256Digest::hex(content),
                                  QString::fromStdString(id + "/Projekt.jzt"), std::nullopt};
        }
        std::ofstream(CloudLibrary::indexURL(), std::ios::binary)
            << CloudLibrary::encodeIndex(stored);
        library = std::make_unique<CloudLibrary>(
            *account, CloudLibrary::Seams{std::make_shared<StillTimers>(),
                                          home.path().toStdString(), AtomicFile::write});
        // The first scan takes each file's date into the index; the next ones read no file.
        library->flushPending();
    }
};

void BM_IdleScan(benchmark::State& state) {
    IndexedCopies copies;
    for (auto _ : state) {
        bool done = false;
        copies.library->flushPending([&] { done = true; });
        benchmark::DoNotOptimize(done);
    }
}
BENCHMARK(BM_IdleScan)->Unit(benchmark::kMillisecond);

void BM_StatLoop(benchmark::State& state) {
    IndexedCopies copies;
    for (auto _ : state) {
        for (const auto& file : copies.files) {
            std::error_code error;
            benchmark::DoNotOptimize(std::filesystem::last_write_time(file, error));
        }
    }
}
BENCHMARK(BM_StatLoop)->Unit(benchmark::kMillisecond);

std::string listing(int revision) {
    nlohmann::json projects = nlohmann::json::array();
    for (int n = 0; n < listedCount; ++n) {
        projects.push_back({{"id", uuid(n)},
                            {"name", "Projekt " + std::to_string(n)},
                            {"profile", "Braxo-P"},
                            {"revision", revision},
                            {"size", 4096},
                            {"createdAt", "2026-02-03T14:05:00Z"},
                            {"updatedAt", "2026-02-03T14:05:00Z"},
                            {"preview", true},
                            {"device", "Počítač"},
                            {"folder", "Třída 3.A/Semafory"},
                            {"favorite", n % 7 == 0}});
    }
    return nlohmann::json{{"projects", projects},
                          {"quota", {{"projects", listedCount}, {"bytes", 1}, {"trashDays", 30}}}}
        .dump();
}

void BM_ParseListing(benchmark::State& state) {
    const std::string text = listing(1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(nlohmann::json::parse(text));
    }
}
BENCHMARK(BM_ParseListing)->Unit(benchmark::kMillisecond);

void BM_ApplyListing(benchmark::State& state) {
    Library library;
    // Two listings in turn, so that every one stored is a change the views hear of.
    const std::string texts[] = {listing(1), listing(2)};
    int turn = 0;
    for (auto _ : state) {
        auto decoded = TarvikIDClient::CloudListing::fromJson(nlohmann::json::parse(texts[turn]));
        library.library->setProjects(std::move(decoded.projects));
        library.library->setQuota(decoded.quota);
        turn = 1 - turn;
    }
}
BENCHMARK(BM_ApplyListing)->Unit(benchmark::kMillisecond);

} // namespace

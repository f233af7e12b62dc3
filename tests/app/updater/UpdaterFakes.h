#pragma once

#include "app/account/AccountFakes.h"
#include "updater/UpdateAlerts.h"
#include "updater/UpdateError.h"
#include "updater/Updater.h"

#include <QThreadPool>

#include <condition_variable>
#include <mutex>

namespace tarvik::test {

/// Alerts that are recorded; a question stays open until the test answers it.
struct FakeAlerts : UpdateAlerts {
    struct Asked {
        QString text;
        QString informative;
        std::function<void(bool)> done;
    };
    std::vector<Asked> asked;
    std::vector<std::pair<QString, QString>> informed;

    void ask(const QString& text, const QString& informative,
             std::function<void(bool)> done) override {
        asked.push_back({text, informative, std::move(done)});
    }
    void inform(const QString& text, const QString& informative) override {
        informed.emplace_back(text, informative);
    }
    /// Answers the last question.
    void answer(bool install) {
        auto done = std::move(asked.back().done);
        done(install);
    }
};

/// Update steps the test holds: a download waits until released and then returns or throws
/// what the test chose.
struct FakeSteps {
    std::mutex lock;
    std::condition_variable released;
    bool open = false;
    std::vector<std::string> downloadedVersions;
    std::function<void()> downloadOutcome = [] {};
    std::function<void()> installOutcome = [] {};
    int quits = 0;

    void release() {
        const std::lock_guard guard(lock);
        open = true;
        released.notify_all();
    }

    Updater::Steps steps() {
        return {
            .download =
                [this](const Updater::Release& release, std::stop_token) {
                    std::unique_lock guard(lock);
                    released.wait(guard, [this] { return open; });
                    downloadedVersions.push_back(release.version);
                    downloadOutcome();
                    return std::filesystem::path("/archive");
                },
            .installArchive = [this](const std::filesystem::path&,
                                     const Updater::Release&) { installOutcome(); },
            .quit = [this] { ++quits; },
        };
    }
};

/// An updater with recorded alerts, fake timers and held steps.
struct UpdaterFixture {
    std::shared_ptr<FakeAlerts> alerts = std::make_shared<FakeAlerts>();
    std::shared_ptr<FakeTimers> timers = std::make_shared<FakeTimers>();
    FakeSteps work;
    Updater updater{alerts, timers, work.steps()};

    ~UpdaterFixture() {
        // A download still waiting must end before the steps go.
        work.release();
        QThreadPool::globalInstance()->waitForDone();
    }

    static Updater::Release release(const std::string& version,
                                    std::optional<std::string> notes = std::nullopt) {
        return {.version = version,
                .url = "https://example.org/tarvik-" + version + ".tar.gz",
                .sha256 = std::string(64, 'a'),
                .notes = std::move(notes)};
    }
};

} // namespace tarvik::test

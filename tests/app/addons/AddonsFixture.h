#pragma once

// The add-on manager on the test service: a signed-in account with fake timers, the fixture
// libraries in packages signed by a key of the test, a cache and settings of its own, and a
// consent question the test answers.

#include "AddonFixtures.h"
#include "addons/Addons.h"
#include "addons/TarvikAddon.h"
#include "app/account/AccountFakes.h"
#include "settings/SettingsStore.h"
#include "support/TestAddonPackage.h"

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>

namespace tarvik::test {

struct AddonsFixture : AccountFixture {
    QTemporaryDir folder;
    SettingsStore settings{std::filesystem::path(folder.path().toStdString()) / "settings.json"};
    TestReleaseKey key{"sluzba-test"};
    std::unique_ptr<Addons> addons;
    /// The names asked about, in order.
    std::vector<std::string> asked;
    /// The answer given at once; none: the question waits in `pending`.
    std::optional<bool> answer = true;
    std::function<void(bool)> pending;

    AddonsFixture() { remakeManager(); }

    std::filesystem::path cache() const {
        return std::filesystem::path(folder.path().toStdString()) / "Addons";
    }

    /// A new manager over the same account, settings and cache: what a restart sees.
    void remakeManager() {
        addons = std::make_unique<Addons>(
            Addons::Setup{.account = account.get(),
                          .settings = &settings,
                          .folder = cache(),
                          .appVersion = "2.0",
                          .platform = AddonPackage::platform(),
                          .keys = key.keys(),
                          .now = [this] { return timers->clock; },
                          .ask =
                              [this](const std::string& name, std::function<void(bool)> reply) {
                                  asked.push_back(name);
                                  if (answer) {
                                      reply(*answer);
                                  } else {
                                      pending = std::move(reply);
                                  }
                              }});
        account->hooks().updateAddons = [this](const TarvikAccount::Snapshot& snapshot) {
            addons->update(snapshot);
        };
    }

    /// The fixture library "addon_<stem>.so" in a package of the name.
    std::string package(const std::string& name, const std::string& stem,
                        const std::string& appVersion = "2.0") const {
        const std::string library = fixtureLibrary(stem);
        return signedAddonPackage(addonHeader(name, library, appVersion, key), library, key);
    }
    void offer(const std::string& name, const std::string& stem) {
        service.setAddonPackage(name, package(name, stem));
    }
    void putInCache(const std::string& file, const std::string& bytes) {
        std::filesystem::create_directories(cache());
        std::ofstream(cache() / file, std::ios::binary) << bytes;
    }
    std::set<std::string> cached() const {
        std::set<std::string> names;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(cache(), error)) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }
    std::set<std::string> loadedNames() const {
        std::set<std::string> names;
        for (const auto& [name, addon] : addons->loaded()) {
            names.insert(name);
        }
        return names;
    }
    std::size_t downloads() const {
        std::size_t n = 0;
        for (const auto& seen : service.requests()) {
            n += seen.target.starts_with("/v1/addons/") ? 1 : 0;
        }
        return n;
    }

    /// Lists the add-ons for the account and lets the account see them.
    void listAddons(std::vector<std::string> names) {
        service.setAccountAddons("zak@skola.cz", std::move(names));
        if (account->signedIn()) {
            bool done = false;
            account->refresh([&](Outcome<Done>) { done = true; });
            ASSERT_TRUE(waitFor(done));
        }
    }
    void signIn() { ASSERT_FALSE(test::signIn(*account, "zak@skola.cz", "heslo")); }
    /// Waits until no load task runs.
    void settle() {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !addons->running(); }, 60'000));
    }
};

} // namespace tarvik::test

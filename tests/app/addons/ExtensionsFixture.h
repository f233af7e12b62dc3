#pragma once

// The store model on the test service: a signed-in account with fake timers, a library, a
// catalog and folders of its own.

#include "addons/Extensions.h"
#include "app/account/AccountFakes.h"
#include "core/extensions/ExtensionFixture.h"
#include "extensions/ExtensionLibrary.h"
#include "settings/SettingsStore.h"
#include "shell/QvnDocument.h"

#include <QTemporaryDir>

#include <filesystem>
#include <functional>
#include <memory>

namespace tarvik::test {

/// A package of one block "Motor" (input A, output Y) at a version.
inline ExtensionPackage motorPackage(const std::string& id, const std::string& version,
                                     const std::string& minApp = "1.0") {
    testing::LibraryBuilder library;
    library.macro("Motor", {"A"}, {"Y"});
    ExtensionPackage package =
        library.package(id, {testing::extensionBlock("Motor", testing::testGuid(1))});
    package.manifest.version = version;
    package.manifest.minApp = minApp;
    package.manifest.title = "Autíčko";
    package.manifest.changes = std::vector<std::string>{"Verze " + version};
    package.examples = {
        {.name = "Jízda",
         .content = base64Encode(std::string_view("<QVN_PROJ><PAGES><PAGE CAPTION=\"List "
                                                  "1\"/></PAGES></QVN_PROJ>"))}};
    return package;
}

inline nlohmann::json asJson(const ExtensionPackage& package) {
    return nlohmann::json::parse(package.toJson().dump());
}

struct ExtensionsFixture : AccountFixture {
    QTemporaryDir folder;
    SettingsStore settings{std::filesystem::path(folder.path().toStdString()) / "settings.json"};
    ExtensionLibrary library;
    std::unique_ptr<Extensions> model;
    std::vector<QvnDocument*> shown;

    ExtensionsFixture() { remakeStore(); }
    ~ExtensionsFixture() { qDeleteAll(shown); }

    Extensions::Setup setup() {
        const std::filesystem::path root(folder.path().toStdString());
        return {.account = account.get(),
                .library = &library,
                .catalog = []() -> const BlockCatalog& { return testing::shippedCatalog(); },
                .settings = &settings,
                .timers = timers,
                .folder = root / "Extensions",
                .examples = root / "ukazky",
                .appVersion = "2.0",
                .firstDelay = [] { return 9.5; }};
    }

    /// A new model over the same account, library and folders: what a restart sees.
    void remakeStore() {
        model = std::make_unique<Extensions>(setup());
        model->setWindowActions({.showDocument =
                                     [this](QvnDocument* document) {
                                         shown.push_back(document);
                                         return true;
                                     },
                                 .openFile = {},
                                 .openAccountWindow = {}});
    }

    void signIn() { ASSERT_FALSE(test::signIn(*account, "zak@skola.cz", "heslo")); }

    /// Runs an operation that reports its end and waits for it.
    void run(const std::function<void(Extensions::Finished)>& operation) {
        bool done = false;
        operation([&] { done = true; });
        ASSERT_TRUE(waitFor(done));
    }

    /// Adds the extension to the account on the service, behind the model's back, and lets
    /// the account see it.
    void installOnService(const std::string& id) {
        bool done = false;
        account->credential([&](Outcome<TarvikIDCredential> credential) {
            ASSERT_TRUE(credential.ok());
            client.installExtension(id, TarvikIDClient::Bearer{*credential.value});
            done = true;
        });
        ASSERT_TRUE(waitFor(done));
        done = false;
        account->refresh([&](Outcome<Done>) { done = true; });
        ASSERT_TRUE(waitFor(done));
    }

    /// The same session offline, with the store model of a restart.
    void goOffline() {
        AccountFixture::goOffline();
        remakeStore();
    }

    std::filesystem::path packageFile(const std::string& id) const {
        return std::filesystem::path(folder.path().toStdString()) / "Extensions" / (id + ".json");
    }

    std::optional<std::string> localVersion(const std::string& id) {
        const auto package = library.package(id);
        return package ? std::optional(package->manifest.version) : std::nullopt;
    }
};

} // namespace tarvik::test

/*
 * Drives the model's openExample() with installed, downloaded, unusable and offline packages and
 * checks what reaches the window, the disk and the error text. Each case builds its own
 * ExtensionsFixture, whose run() waits for the finishing callback, so the model can be read right
 * after it. Opened documents arrive in f.shown through the fixture's showDocument action. The
 * folder case calls exampleFolder() directly instead and changes the environment of the whole
 * process.
 */
#include "addons/Extensions.h"

#include "ExtensionsFixture.h"
#include "addons/ExampleFolder.h"

#include <gtest/gtest.h>

namespace tarvik::test {
namespace {

// Has to match the .examples path in the fixture's setup(), or the check looks where the model
// writes nothing.
std::filesystem::path examples(const ExtensionsFixture& f) {
    return std::filesystem::path(f.folder.path().toStdString()) / "ukazky";
}

TEST(ExtensionExamplesTest, AnInstalledPackageOpensItsFirstExampleWithoutTheNetwork) {
    ExtensionsFixture f;
    // The second example's content is not Base64, so opening works only because the first one
    // alone is used. The slash in the first name would split the path, hence "Jízda-rovně.jzt"
    // below.
    ExtensionPackage package = motorPackage("auticko", "1.0.0");
    package.examples.push_back({.name = "Druhá", .content = "není Base64"});
    package.examples.front().name = "Jízda/rovně";
    f.library.install({package}, testing::shippedCatalog());
    // The second round meets the file written by the first and must still show a new document.
    for (int opening = 1; opening <= 2; ++opening) {
        f.run([&](auto done) { f.model->openExample("auticko", done); });
        ASSERT_EQ(f.shown.size(), static_cast<std::size_t>(opening));
    }
    EXPECT_TRUE(f.service.requests().empty());
    EXPECT_FALSE(f.model->error());
    EXPECT_FALSE(f.model->busy());
    EXPECT_TRUE(std::filesystem::exists(examples(f) / "Jízda-rovně.jzt"));
    // The document has no path although its file exists, so it is not tied to the copy in the
    // folder.
    EXPECT_FALSE(f.shown[0]->filePath());
    EXPECT_NE(f.shown[0], f.shown[1]);
}

TEST(ExtensionExamplesTest, AMissingPackageIsDownloadedForTheOpeningOnly) {
    ExtensionsFixture f;
    f.signIn();
    f.service.addStorePackage(asJson(motorPackage("auticko", "1.0.0")));
    f.run([&](auto done) { f.model->openExample("auticko", done); });
    EXPECT_EQ(f.shown.size(), 1u);
    // An installation would leave a trace in the library, the generation or the package file.
    EXPECT_TRUE(f.library.allPackages().empty());
    EXPECT_EQ(f.model->generation(), 0);
    EXPECT_FALSE(std::filesystem::exists(f.packageFile("auticko")));
}

TEST(ExtensionExamplesTest, ExamplesThatCannotBeWrittenOrReadSayWhyInCzech) {
    const std::string noExample = "Rozšíření nemá ukázkový projekt.";
    const std::string badName = "neplatná hodnota nebo název";
    // The NUL name needs its explicit length 3, or the string would end after "a". 252 letters
    // plus ".jzt" make 256 bytes, one over the usual limit of 255 for a file name.
    struct Case {
        const char* what;
        std::vector<StoreExample> examples;
        std::string message;
    } const cases[] = {
        {"no example", {}, noExample},
        {"a line break in the Base64", {{.name = "A", .content = "PFFWTl9QUk9KLz4=\n"}}, noExample},
        {"a name with a NUL", {{.name = std::string("a\0b", 3), .content = ""}}, badName},
        {"a name too long", {{.name = std::string(252, 'a'), .content = ""}}, badName},
        {"an empty name", {{.name = "", .content = ""}}, badName},
        {"the name .", {{.name = ".", .content = ""}}, badName},
        {"the name ..", {{.name = "..", .content = ""}}, badName},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExtensionsFixture f;
        ExtensionPackage package = motorPackage("auticko", "1.0.0");
        package.examples = c.examples;
        f.library.install({package}, testing::shippedCatalog());
        f.run([&](auto done) { f.model->openExample("auticko", done); });
        EXPECT_TRUE(f.shown.empty());
        ASSERT_TRUE(f.model->error());
        EXPECT_EQ(f.model->error()->toStdString(), c.message);
        EXPECT_FALSE(f.model->busy());
    }
}

// The examples live in a folder of the user's own, never in the shared /tmp.
TEST(ExtensionExamplesTest, TheFolderIsTheUsersOwn) {
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray cache = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_RUNTIME_DIR", "/run/user/1000");
    EXPECT_EQ(exampleFolder(), std::filesystem::path("/run/user/1000/tarvik-ukazky"));
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_CACHE_HOME", "/home/zak/.cache");
    EXPECT_EQ(exampleFolder(), std::filesystem::path("/home/zak/.cache/Tarvik/tarvik-ukazky"));
    // Relative values are ignored for both variables, which leaves ".cache" under HOME.
    qputenv("XDG_RUNTIME_DIR", "relativni");
    qputenv("XDG_CACHE_HOME", "relativni");
    EXPECT_EQ(exampleFolder(),
              std::filesystem::path(qgetenv("HOME").toStdString()) / ".cache/Tarvik/tarvik-ukazky");
    qputenv("XDG_RUNTIME_DIR", runtime);
    qputenv("XDG_CACHE_HOME", cache);
    // qgetenv() gives an empty array for an unset variable, so the empty value just written is
    // removed again.
    if (runtime.isEmpty()) {
        qunsetenv("XDG_RUNTIME_DIR");
    }
    if (cache.isEmpty()) {
        qunsetenv("XDG_CACHE_HOME");
    }
}

TEST(ExtensionExamplesTest, OfflineTheDownloadFailsWithTheServicesWords) {
    ExtensionsFixture f;
    f.signIn();
    f.goOffline();
    f.run([&](auto done) { f.model->openExample("auticko", done); });
    EXPECT_TRUE(f.shown.empty());
    ASSERT_TRUE(f.model->error());
    EXPECT_FALSE(f.model->error()->isEmpty());
    EXPECT_FALSE(f.model->busy());
}

} // namespace
} // namespace tarvik::test

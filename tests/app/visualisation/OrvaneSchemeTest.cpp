/*
 * Checks how the page scheme maps a request path to a file on disk and how page addresses are
 * built. The first test builds a real folder tree with a file and a link that must not be served,
 * then compares a table of paths with the expected result. The second works on URLs alone.
 */
#include "visualisation/OrvaneScheme.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>

namespace tarvik {
namespace {

TEST(OrvaneSchemeTest, ServesOnlyFilesInsideThePageFolder) {
    QTemporaryDir root;
    const std::filesystem::path base(root.path().toStdString());
    const std::filesystem::path pages = base / "orvane";
    std::filesystem::create_directories(pages / "img");
    std::ofstream(pages / "host.html") << "<html></html>";
    std::ofstream(pages / "img" / "a.svg") << "<svg/>";
    std::ofstream(base / "secret.txt") << "tajné";
    // The link's own path lies inside the page folder and its target outside, so a check of the
    // path text alone would let it through.
    std::filesystem::create_symlink(base / "secret.txt", pages / "odkaz.txt");

    const struct Case {
        const char* path;
        std::optional<std::filesystem::path> served;
    } cases[] = {
        {"/host.html", pages / "host.html"},
        {"/img/a.svg", pages / "img" / "a.svg"},
        {"/img/../host.html", pages / "host.html"},
        {"/../secret.txt", std::nullopt},
        {"/img/../../secret.txt", std::nullopt},
        {"/odkaz.txt", std::nullopt}, // a link out of the folder
        {"/img", std::nullopt},
        {"/", std::nullopt},
        {"/chybi.html", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OrvaneScheme::servedFile(pages, QString::fromUtf8(c.path)), c.served) << c.path;
    }
    // A page folder that does not exist gives no file, not an exception.
    EXPECT_EQ(OrvaneScheme::servedFile(base / "chybi", QStringLiteral("/host.html")), std::nullopt);
}

TEST(OrvaneSchemeTest, PageAddressesStayOnTheScheme) {
    const QUrl url = OrvaneScheme::pageUrl(QStringLiteral("host.html"));
    EXPECT_EQ(url.scheme(), QStringLiteral("orvane"));
    EXPECT_EQ(url.path(), QStringLiteral("/host.html"));
    // A relative reference replaces the last path segment, so host.html gives way to orvane.js and
    // the scheme's root stays.
    EXPECT_EQ(url.resolved(QUrl(QStringLiteral("orvane.js"))).path(), QStringLiteral("/orvane.js"));
}

} // namespace
} // namespace tarvik

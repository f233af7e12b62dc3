/*
 * Runs an update from download to the switched install against a local server, a throwaway release
 * install and a signing key made for the test. The fixture serves an archive with its signature,
 * UpdateDownloader fetches and checks it into the cache folder, and ReleaseInstaller unpacks it
 * and moves the `current` and `previous` links. Opening a folder and starting the helper are
 * replaced by lambdas that only record their arguments. Refusals are judged by the exact message
 * and by the state of the install and cache afterwards. The last test leaves the fixture aside and
 * runs the relaunch helper as a real process.
 */
#include "service/CurlTransport.h"
#include "service/SHA256Digest.h"
#include "support/UpdateTestRelease.h"
#include "updater/RelaunchHelper.h"
#include "updater/ReleaseInstaller.h"
#include "updater/UpdateDownloader.h"
#include "updater/UpdateError.h"
#include "updater/UpdateRelease.h"

#include <gtest/gtest.h>

#include <cctype>
#include <sys/wait.h>
#include <unistd.h>

namespace tarvik {
namespace {

using test::TestMember;
using Kind = TestMember::Kind;
using Names = std::vector<std::string>;

// These are compared with the whole text of the error, so a changed wording in the updater has to
// be changed here too.
const char* const kDownloadFailed = "Stažení se nepodařilo, zkus to později.";
const char* const kDigestDiffers =
    "Stažený soubor nesouhlasí s kontrolním součtem – aktualizace se neinstaluje.";
const char* const kSignatureDiffers =
    "Podpis staženého souboru nesouhlasí – aktualizace se neinstaluje.";
const char* const kUnpackFailed = "Archiv s novou verzí se nepodařilo rozbalit.";
const char* const kWrongRelease = "V archivu není očekávaná verze Tarviku.";

/// Notes every address asked for and answers without a network: the archive to the request
/// that streams its body, the signature file to the other.
struct RecordingTransport : HttpTransport {
    std::string archive;
    std::string signatureFile;
    // Mutable because perform is const in the interface and still has to note the address.
    mutable std::vector<std::string> urls;

    // The two requests are told apart by the presence of `receive`, not by the address, so the
    // answer does not depend on the address under test.
    HttpResult perform(const HttpRequest& request, std::stop_token) const override {
        urls.push_back(request.url.value_or(""));
        if (request.receive) {
            request.receive(archive);
            return HttpResponse{.status = 200, .headers = {}, .body = {}};
        }
        return HttpResponse{.status = 200, .headers = {}, .body = signatureFile};
    }
};

/// A release install with 0.1 running and an older 0.0 beside it, a cache folder, a server
/// with the archive of 0.2 and its signature, and the two update steps wired to them.
class UpdateInstallTest : public ::testing::Test {
public:
    // The cache lies beside the install root and takes its name from it, so it never shows up
    // among the install's own folders. m_install must be declared before m_cache, which is
    // computed from it here.
    UpdateInstallTest()
        : m_cache(m_install.root().parent_path() /
                  (m_install.root().filename().string() + "-cache")) {
        serve(test::tarGz(test::releaseMembers("0.2")));
    }
    ~UpdateInstallTest() override {
        // The error code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(m_cache, ignored);
    }

    // Keeps m_archive, the served bytes and the signature in step, so a later download(digest())
    // passes both checks. With `cut` only the delivery changes; the digest and signature still
    // belong to the whole archive.
    void serve(const std::string& archive, bool cut = false) {
        m_archive = archive;
        m_server.put("/tarvik.tar.gz", archive,
                     cut ? test::TestReleaseServer::Delivery::cut
                         : test::TestReleaseServer::Delivery::whole);
        m_server.put("/tarvik.tar.gz.sig", m_key.signatureFile(archive));
    }
    // The digest of m_archive, not of what the server sends; cases that need the two to differ set
    // m_archive on their own.
    std::string digest() const { return SHA256Digest::hex(m_archive); }

    /// `userInfo` goes before the host, as in "http://" + userInfo + "@127.0.0.1:port".
    std::filesystem::path download(const std::string& sha256,
                                   const std::string& path = "/tarvik.tar.gz",
                                   const std::string& userInfo = "") {
        // Made anew for each call, with the real CurlTransport, so the request goes through
        // libcurl to the local server.
        UpdateDownloader downloader(std::make_shared<CurlTransport>(), m_cache, m_key.keys());
        std::string url = m_server.url(path);
        if (!userInfo.empty()) {
            url.insert(std::string("http://").size(), userInfo + "@");
        }
        return downloader.download(url, sha256, "0.2");
    }

    // An empty `install` stands for a program that does not run from a release install. The
    // process numbers are made up: 777 is the one the helper is told to wait for, and 4242 is what
    // the replaced start returns.
    ReleaseInstaller installer(std::optional<ReleaseInstall> install) {
        return ReleaseInstaller(
            {.install = std::move(install),
             .executable = m_install.executable(),
             .openFolder =
                 [this](const std::filesystem::path& folder) { m_opened.push_back(folder); },
             .startHelper =
                 [this](const std::vector<std::string>& arguments) {
                     m_helper = arguments;
                     return pid_t(4242);
                 },
             .relaunchSwitch = "1",
             .process = 777});
    }
    // Goes through the checked download first, so a test whose download fails never gets as far as
    // unpacking.
    void install(std::optional<ReleaseInstall> place) {
        installer(std::move(place)).installArchive(download(digest()), "0.2");
    }

    /// The message of the failed call, or "" when it did not fail.
    template <class Call> static std::string failure(Call call) {
        // Only Error is caught; any other exception leaves the call and fails the test. As success
        // gives "", comparing with a message also proves that the call failed.
        try {
            call();
        } catch (const Error& error) {
            return error.what();
        }
        return "";
    }

    /// Nothing of the install changed.
    void expectUntouched() {
        // The older 0.0 must still be there: a successful install removes it, so its absence would
        // show that the cleanup ran despite the refusal.
        EXPECT_EQ(m_install.currentTarget(), "releases/0.1");
        EXPECT_EQ(m_install.previousTarget(), "");
        EXPECT_EQ(m_install.releases(), (Names{"0.0", "0.1"}));
        EXPECT_TRUE(m_helper.empty());
    }

    // The first version is the one `current` points at, the second only lies beside it.
    test::TestReleaseInstall m_install{{"0.1", "0.0"}};
    std::filesystem::path m_cache;
    test::TestReleaseKey m_key;
    test::TestReleaseServer m_server;
    std::string m_archive;
    std::vector<std::filesystem::path> m_opened;
    std::vector<std::string> m_helper;
};

// The one full success in the fixture's own install; the refusal tests check that none of these
// changes happen.
TEST_F(UpdateInstallTest, GoodArchiveSwitchesCurrentKeepsPreviousAndStartsTheHelper) {
    install(m_install.install());

    EXPECT_EQ(m_install.currentTarget(), "releases/0.2");
    EXPECT_EQ(m_install.previousTarget(), "releases/0.1");
    // The older release goes; the new and the running one stay, nothing staged is left.
    EXPECT_EQ(m_install.releases(), (Names{"0.1", "0.2"}));
    const std::filesystem::path current = m_install.root() / "current";
    EXPECT_EQ(test::folderNames(current), (Names{"bin", "release.json", "share"}));
    // The link from the archive must arrive as a link with its relative target, not as a copy of
    // the file.
    EXPECT_EQ(std::filesystem::read_symlink(current / "share/tarvik/latest"), "blocks.json");
    // With `sh -c`, the word after the script becomes $0, so the script sees 777 as $1, the
    // program as $2 and the relaunch switch as $3. The program path leads through `current`, so it
    // names whatever release that link points at.
    EXPECT_EQ(m_helper,
              (std::vector<std::string>{"/bin/sh", "-c", RelaunchHelper::script, "tarvik-update",
                                        "777", (current / "bin/tarvik").string(), "1"}));
    // The archive stays in the cache after the install.
    EXPECT_EQ(test::folderNames(m_cache), (Names{"Tarvik-0.2.tar.gz"}));
    EXPECT_TRUE(m_opened.empty());
    // The installed program is found as a release install of its own.
    const auto found = ReleaseInstall::locate(current / "bin/tarvik");
    ASSERT_TRUE(found);
    // The path given went through `current`, yet the release found is the folder behind the link.
    EXPECT_EQ(found->release.filename(), "0.2");
}

TEST_F(UpdateInstallTest, DigestInEitherCaseMatchesButNothingElse) {
    std::string upper = digest();
    for (char& c : upper) {
        // toupper is defined only for values of unsigned char, hence the inner cast.
        c = char(std::toupper(static_cast<unsigned char>(c)));
    }
    EXPECT_EQ(download(upper).filename(), "Tarvik-0.2.tar.gz");
    // A single trailing space is enough for a refusal: the digest is compared as given, apart from
    // the case of its letters.
    EXPECT_EQ(failure([&] { download(digest() + " "); }), kDigestDiffers);
    // A failed download of the same version leaves nothing, not even the earlier archive's
    // temporary file.
    EXPECT_EQ(test::folderNames(m_cache), (Names{"Tarvik-0.2.tar.gz"}));
}

TEST_F(UpdateInstallTest, FailedDownloadsKeepNothingAndTouchNoInstall) {
    struct Case {
        const char* name;
        // Takes the fixture by reference, which is why its members are public: a test class
        // derived from it could not reach protected ones through such a reference.
        std::function<void(UpdateInstallTest&)> prepare;
        std::string path;
        /// The feed's digest; none: that of the served archive.
        std::optional<std::string> digest;
        const char* message;
        // Last and with a default, so that the cases without user information can leave it out.
        std::string userInfo = "";
    };
    const std::string good = test::tarGz(test::releaseMembers("0.2"));
    std::string tampered = good;
    // Flips one bit in the middle; the length stays the same, so the download itself looks
    // complete and only the digest or the signature can tell.
    tampered[tampered.size() / 2] ^= 0x20;
    const Case cases[] = {
        {"404", [](UpdateInstallTest&) {}, "/missing.tar.gz", {}, kDownloadFailed},
        {"cut before its length",
         [&](UpdateInstallTest& t) { t.serve(good, true); },
         "/tarvik.tar.gz",
         {},
         "Stahování se přerušilo."},
        // The signature alone does not stand in for the digest the feed names.
        {"an empty digest in the feed", [](UpdateInstallTest&) {}, "/tarvik.tar.gz", "",
         kDigestDiffers},
        // libcurl reads "127.0.0.1:1" as a user name and password, not as the host.
        {"user information before the host",
         [](UpdateInstallTest&) {},
         "/tarvik.tar.gz",
         {},
         kDownloadFailed,
         "127.0.0.1:1"},
        {"tampered against the feed's digest",
         [&](UpdateInstallTest& t) {
             // The digest and the signature both belong to the good archive while the tampered one
             // is served. The expected message shows that the digest is the check that reports it.
             const std::string signature = t.m_key.signatureFile(good);
             t.m_archive = good;
             t.m_server.put("/tarvik.tar.gz", tampered);
             t.m_server.put("/tarvik.tar.gz.sig", signature);
         },
         "/tarvik.tar.gz",
         {},
         kDigestDiffers},
        {"tampered with a digest that matches it",
         [&](UpdateInstallTest& t) {
             // With m_archive set to the tampered bytes, digest() agrees with what is served. Only
             // the signature, made for the good archive, is left to refuse it.
             t.m_archive = tampered;
             t.m_server.put("/tarvik.tar.gz", tampered);
             t.m_server.put("/tarvik.tar.gz.sig", t.m_key.signatureFile(good));
         },
         "/tarvik.tar.gz",
         {},
         kSignatureDiffers},
        {"no signature file",
         [&](UpdateInstallTest& t) {
             // The archive is there and its digest fits, but nothing is served under its name with
             // .sig, so the failure comes from the second request.
             t.m_server.put("/other.tar.gz", good);
             t.m_archive = good;
         },
         "/other.tar.gz",
         {},
         kDownloadFailed},
    };
    for (const Case& c : cases) {
        c.prepare(*this);
        // digest() is evaluated here, after `prepare`, so it follows any change to m_archive. An
        // empty digest in a case counts as given and is passed on, unlike a missing one.
        EXPECT_EQ(failure([&] { download(c.digest.value_or(digest()), c.path, c.userInfo); }),
                  c.message)
            << c.name;
        EXPECT_EQ(test::folderNames(m_cache), Names{}) << c.name;
        expectUntouched();
        // Puts the good archive and its signature back, as the cases share one server and some
        // replace what it serves.
        serve(good);
    }
}

// Without a path, a plain suffix would name another host ("127.0.0.1.sig") or port, and with
// a query or fragment it would not reach the path at all.
TEST_F(UpdateInstallTest, SignatureIsAskedForBesideTheArchiveOnItsHost) {
    const struct {
        const char* archive;
        const char* signature;
    } cases[] = {
        {"https://example.org/r/t.tar.gz", "https://example.org/r/t.tar.gz.sig"},
        {"http://127.0.0.1", "http://127.0.0.1/.sig"},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080/.sig"},
        {"https://example.org/r/t.tar.gz?x=1", "https://example.org/r/t.tar.gz.sig?x=1"},
        {"https://example.org/r/t.tar.gz#top", "https://example.org/r/t.tar.gz.sig#top"},
        {"http://127.0.0.1#@127.0.0.2/t", "http://127.0.0.1/.sig#@127.0.0.2/t"},
    };
    const auto transport = std::make_shared<RecordingTransport>();
    transport->archive = m_archive;
    transport->signatureFile = m_key.signatureFile(m_archive);
    const UpdateDownloader downloader(transport, m_cache, m_key.keys());
    for (const auto& c : cases) {
        // The downloader and transport serve all cases, so the addresses of the previous one are
        // dropped first.
        transport->urls.clear();
        EXPECT_EQ(downloader.download(c.archive, digest(), "0.2").filename(), "Tarvik-0.2.tar.gz")
            << c.archive;
        // Compares the order and the number too: the archive first, then its signature, and no
        // third request.
        EXPECT_EQ(transport->urls, (Names{c.archive, c.signature})) << c.archive;
        // The derived address must pass the same rule as the address of the archive.
        for (const std::string& url : transport->urls) {
            EXPECT_TRUE(isAcceptedDownloadURL(url)) << url;
        }
    }
}

TEST_F(UpdateInstallTest, RefusedArchivesLeaveTheInstallAsItWas) {
    struct Case {
        const char* name;
        std::vector<TestMember> extra;
        std::string id = "cz.holtwane.Tarvik";
        std::string version = "0.2";
        const char* message;
    };
    const std::string top = "tarvik-0.2/";
    // The link cases differ in how they get out. "up/.." inside bin reads as bin itself, but
    // bin/up leads to the top of the release, so following it ends one folder above; a check of
    // the text alone would let it through.
    const Case cases[] = {
        {"member with ..",
         {{top + "../../escaped", Kind::file, "x", 0644}},
         {},
         "0.2",
         kUnpackFailed},
        {"absolute member",
         {{"/tmp/tarvik-escaped", Kind::file, "x", 0644}},
         {},
         "0.2",
         kUnpackFailed},
        {"link out of the release",
         {{top + "share/out", Kind::symlink, "../../..", 0777}},
         {},
         "0.2",
         kUnpackFailed},
        {"link out through another link",
         {{top + "bin/up", Kind::symlink, "..", 0777},
          {top + "bin/out", Kind::symlink, "up/..", 0777}},
         {},
         "0.2",
         kUnpackFailed},
        {"absolute link",
         {{top + "share/etc", Kind::symlink, "/etc", 0777}},
         {},
         "0.2",
         kUnpackFailed},
        {"hard link to another folder",
         {{top + "bin/x", Kind::hardlink, "other/x", 0644}},
         {},
         "0.2",
         kUnpackFailed},
        {"pipe", {{top + "share/pipe", Kind::fifo, "", 0644}}, {}, "0.2", kUnpackFailed},
        {"another id", {}, "cz.example.Other", "0.2", kWrongRelease},
        {"another version", {}, "cz.holtwane.Tarvik", "0.3", kWrongRelease},
    };
    for (const Case& c : cases) {
        std::vector<TestMember> members = test::releaseMembers(c.version, c.id);
        if (c.version != "0.2") {
            // Named 0.3 inside, served as 0.2: its top folder is 0.2's, its record is not.
            for (TestMember& member : members) {
                // Replaces the first ten characters of each path, which works because both names
                // are equally long and every path starts with the top folder.
                member.path.replace(0, std::string("tarvik-0.3").size(), "tarvik-0.2");
            }
        }
        members.insert(members.end(), c.extra.begin(), c.extra.end());
        // The altered archive gets a matching digest and signature, so the download succeeds and
        // the refusal has to come from the installer.
        serve(test::tarGz(members));
        // Looked up again for each case; a missing install stops the test here, before the
        // optional is used.
        const std::optional<ReleaseInstall> place = m_install.install();
        ASSERT_TRUE(place) << c.name << ": an earlier case was installed after all";
        EXPECT_EQ(failure([&] { install(place); }), c.message) << c.name;
        expectUntouched();
        // The checked download stays in the cache for another try.
        EXPECT_EQ(test::folderNames(m_cache), (Names{"Tarvik-0.2.tar.gz"})) << c.name;
    }
    // The checks in the loop look at the install and the cache; these two look outside both, where
    // an escaping member could land.
    EXPECT_FALSE(std::filesystem::exists("/tmp/tarvik-escaped"));
    EXPECT_FALSE(std::filesystem::exists(m_install.root().parent_path() / "escaped"));
}

TEST_F(UpdateInstallTest, ArchiveWithoutTheProgramIsNotTheExpectedRelease) {
    std::vector<TestMember> members = test::releaseMembers("0.2");
    // Relies on releaseMembers listing the program third; a change of that order would drop a
    // different member.
    members.erase(members.begin() + 2);
    serve(test::tarGz(members));
    EXPECT_EQ(failure([&] { install(m_install.install()); }), kWrongRelease);
    expectUntouched();
}

TEST_F(UpdateInstallTest, SourceBuildOpensTheCacheFolderAndNamesItsOwn) {
    // Without an install the download still happens, and installArchive reports by an error even
    // though it has opened the folder.
    const std::string message = failure([&] { install(std::nullopt); });
    EXPECT_EQ(message, "Tarvik ve složce " + m_install.executable().parent_path().string() +
                           " se nedá aktualizovat sám. Stažený archiv je otevřený ve správci "
                           "souborů – nainstaluj ho ručně.");
    // Exactly one folder is opened, the one holding the downloaded archive.
    EXPECT_EQ(m_opened, std::vector<std::filesystem::path>{m_cache});
    expectUntouched();
    // An ordinary system program does not lie in a release layout, so locate finds nothing.
    EXPECT_FALSE(ReleaseInstall::locate("/usr/bin/sh"));
}

// Going back stays possible: `previous` and its folder are kept, and only an older release
// that nothing points at goes.
TEST_F(UpdateInstallTest, ReinstallOfTheRunningVersionReplacesItsFolderAndKeepsPrevious) {
    const struct {
        const char* name;
        const char* previous;
        Names releases;
    } cases[] = {
        {"without previous", "", Names{"0.1"}},
        {"with previous", "releases/0.0", Names{"0.0", "0.1"}},
    };
    serve(test::tarGz(test::releaseMembers("0.1")));
    for (const auto& c : cases) {
        // Each case gets an install of its own, since the first would leave its changes to the
        // second; the fixture's m_install is not used here.
        test::TestReleaseInstall install{{"0.1", "0.0"}};
        if (*c.previous != '\0') {
            // The link target is relative, so it resolves from the install root, just like the
            // targets that previousTarget returns.
            std::filesystem::create_directory_symlink(c.previous, install.root() / "previous");
        }
        // The fixture's download always asks for version 0.2, so the downloader is called directly
        // with 0.1.
        UpdateDownloader downloader(std::make_shared<CurlTransport>(), m_cache, m_key.keys());
        const auto archive = downloader.download(m_server.url("/tarvik.tar.gz"), digest(), "0.1");
        const std::optional<ReleaseInstall> place = install.install();
        ASSERT_TRUE(place) << c.name;
        // With `install` given, the folder is not meant to be opened, so `openFolder` stays empty;
        // a call to it would end the test with an exception.
        ReleaseInstaller(
            {.install = place,
             .executable = install.executable(),
             .openFolder = {},
             .startHelper = [](const std::vector<std::string>&) { return pid_t(4242); },
             .relaunchSwitch = "1",
             .process = 777})
            .installArchive(archive, "0.1");
        EXPECT_EQ(install.currentTarget(), "releases/0.1") << c.name;
        // `previous` must not become releases/0.1: that would point at the running version and
        // lose the way back.
        EXPECT_EQ(install.previousTarget(), c.previous) << c.name;
        EXPECT_EQ(install.releases(), c.releases) << c.name;
        // The link target reads the same before and after, so this checks that the replaced folder
        // has its content again.
        EXPECT_TRUE(std::filesystem::exists(install.root() / "current/release.json")) << c.name;
    }
}

TEST(RelaunchHelperTest, WaitsForTheProcessAndDoesNotStartWithTheTestSwitch) {
    // A process that has ended already: the helper's wait ends at once.
    const pid_t ended = ::fork();
    // The child leaves by _exit so that it does not run the exit handlers or flush the buffers
    // copied from the test process. Reaping it matters as well: until waitpid returns, an ended
    // child still holds its process number.
    if (ended == 0) {
        ::_exit(0);
    }
    ::waitpid(ended, nullptr, 0);
    // The test's own process number in the name keeps parallel runs from seeing each other's
    // marker.
    const std::string marker =
        std::filesystem::temp_directory_path() / ("tarvik-helper-" + std::to_string(::getpid()));
    // Were the program started, it would write the marker.
    const pid_t helper = RelaunchHelper::startDetached(
        RelaunchHelper::arguments(ended, "/bin/sh -c 'touch " + marker + "'", "1"));
    // Must hold before waitpid, which takes -1 to mean any child and 0 to mean the process group.
    ASSERT_GT(helper, 0);
    int status = -1;
    // Waiting for the helper to end makes the marker check meaningful; earlier, the file could be
    // missing just because the helper had not got that far.
    ASSERT_EQ(::waitpid(helper, &status, 0), helper);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_FALSE(std::filesystem::exists(marker));
}

} // namespace
} // namespace tarvik

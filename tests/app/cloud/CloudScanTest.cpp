/*
 * Checks how the library finds local copies whose content the service does not have yet, and what
 * it does with them: a flush uploads them, moveUnsentAside writes them to a folder among the
 * user's documents. A test signs in, makes a project on the test service and a local copy of it,
 * then alters the file, its date, an open document or the clock. The outcome is read from the
 * service's request log, the index revisions and the folder.
 */
#include "cloud/CloudLibrary.h"

#include "CloudTestSupport.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using namespace std::chrono_literals;
using test::CloudFixture;

// The name has to equal the one the library uses, since the result of moveUnsentAside is compared
// with this path.
std::filesystem::path unsentFolder(const CloudFixture& f) {
    return std::filesystem::path(f.documentsFolder.path().toStdString()) /
           "Tarvik – neodeslané z cloudu";
}

TEST(CloudScanTest, AnEmptyIndexSendsAndMovesNothing) {
    CloudFixture f;
    f.signIn();
    // Drops what signing in has sent, so the empty log below speaks of the flush alone.
    f.service.clearRequests();
    f.flush();
    EXPECT_TRUE(f.service.requests().empty());
    EXPECT_FALSE(f.library->moveUnsentAside());
    EXPECT_FALSE(std::filesystem::exists(unsentFolder(f)));
}

TEST(CloudScanTest, ACopyWhoseDateAloneChangedTakesTheDateWithoutAnUpload) {
    CloudFixture f;
    f.signIn();
    const auto project = f.createElsewhere("Semafor", "v1");
    f.copyLocally(project, "v1");
    const auto later = std::filesystem::last_write_time(f.localPath(project.id)) + 5s;
    std::filesystem::last_write_time(f.localPath(project.id), later);
    f.service.clearRequests();
    f.flush();
    EXPECT_TRUE(f.service.requests().empty());
    EXPECT_EQ(f.library->index().at(project.id).modified, std::chrono::file_clock::to_sys(later));
    // The index file keeps whole seconds while memory keeps the full precision: a date ending in
    // 05.7 s is read back as 05 s.
    f.rebuild();
    EXPECT_EQ(f.library->index().at(project.id).modified,
              std::chrono::floor<std::chrono::seconds>(std::chrono::file_clock::to_sys(later)));
    // Not a change of content: nothing to put aside either.
    EXPECT_FALSE(f.library->moveUnsentAside());
}

TEST(CloudScanTest, AMissingCopyIsPassedOver) {
    CloudFixture f;
    f.signIn();
    const auto project = f.createElsewhere("Semafor", "v1");
    f.copyLocally(project, "v1");
    std::filesystem::remove(f.localPath(project.id));
    f.service.clearRequests();
    f.flush();
    EXPECT_TRUE(f.service.requests().empty());
    EXPECT_FALSE(f.library->moveUnsentAside());
    // A missing file is not taken for a deletion: nothing is sent and the entry stays in the
    // index.
    EXPECT_TRUE(f.library->index().contains(project.id));
}

TEST(CloudScanTest, AfterARefusedVersionTheScanWaitsAnHour) {
    CloudFixture f;
    f.signIn();
    const auto project = f.createElsewhere("Semafor", "v1");
    f.copyLocally(project, "v1");
    test::writeFile(f.localPath(project.id), "v2");
    f.library->markUnsupported(QStringLiteral("Aktualizuj Tarvik."));
    // The hour counts from the refusal. At 3599 s the flush leaves the changed copy at revision 1;
    // 2 s more make 3601 s and the same flush uploads it as revision 2.
    f.steps->advance(3599s);
    f.flush();
    EXPECT_EQ(f.library->index().at(project.id).revision, 1);
    f.steps->advance(2s);
    f.flush();
    EXPECT_EQ(f.library->index().at(project.id).revision, 2);
}

TEST(CloudScanTest, ARefusalDuringAScanDoesNotStopIt) {
    CloudFixture f;
    f.signIn();
    std::vector<std::string> ids;
    for (const char* name : {"A", "B"}) {
        const auto project = f.createElsewhere(name, "v1");
        f.copyLocally(project, "v1");
        test::writeFile(f.localPath(project.id), "v2");
        ids.push_back(project.id);
    }
    f.transport->fail("PUT", "/v1/cloud/projects/", 0, 426, "version_unsupported",
                      "Aktualizuj Tarvik.");
    f.flush();
    // One upload is refused and its copy stays at 1, the other still goes out and reaches 2. The
    // sum of 3 holds whichever copy the scan takes first.
    EXPECT_EQ(f.library->index().at(ids[0]).revision + f.library->index().at(ids[1]).revision, 3);
    EXPECT_TRUE(f.library->unsupportedAt());
}

TEST(CloudScanTest, UnsentCopiesGoAsideUnderTheirFileNames) {
    CloudFixture f;
    f.signIn();
    const auto changed = f.createElsewhere("Semafor", "v1");
    const auto same = f.createElsewhere("Světla", "v1");
    const auto twin = f.createElsewhere("Semafor", "v1");
    for (const auto* project : {&changed, &same, &twin}) {
        f.copyLocally(*project, "v1");
    }
    test::writeFile(f.localPath(changed.id), "changed");
    test::writeFile(f.localPath(twin.id), "twin");
    // A file of an earlier move keeps its place.
    test::writeFile(unsentFolder(f) / "Semafor.jzt", "earlier");

    const auto folder = f.library->moveUnsentAside();
    ASSERT_TRUE(folder);
    EXPECT_EQ(*folder, QString::fromStdString(unsentFolder(f).string()));
    EXPECT_EQ(test::readFile(unsentFolder(f) / "Semafor.jzt"), "earlier");
    // Both changed projects are called Semafor, so either may get number 2; comparing sets leaves
    // their order open.
    std::set<std::string> moved{test::readFile(unsentFolder(f) / "Semafor (2).jzt"),
                                test::readFile(unsentFolder(f) / "Semafor (3).jzt")};
    EXPECT_EQ(moved, (std::set<std::string>{"changed", "twin"}));
    EXPECT_FALSE(std::filesystem::exists(unsentFolder(f) / "Světla.jzt"));
    // The copies stay in place.
    EXPECT_EQ(test::readFile(f.localPath(changed.id)), "changed");
    EXPECT_TRUE(std::filesystem::exists(f.localPath(same.id)));
}

TEST(CloudScanTest, EditsNotYetAutosavedGoAsideToo) {
    CloudFixture f;
    f.signIn();
    const auto project = f.createElsewhere("Semafor", "v1");
    f.copyLocally(project, "v1");
    // The file on disk still holds v1, matching the index. Only the open document differs, so its
    // content is what must be written aside.
    f.documents.open[f.localFile(project.id)] = {true, "unsaved"};
    ASSERT_TRUE(f.library->moveUnsentAside());
    EXPECT_EQ(test::readFile(unsentFolder(f) / "Semafor.jzt"), "unsaved");
}

TEST(CloudScanTest, ABusyCopyIsPassedOverByTheScanButPutAside) {
    CloudFixture f;
    f.signIn();
    const auto project = f.createElsewhere("Semafor", "v1");
    f.copyLocally(project, "v1");
    test::writeFile(f.localPath(project.id), "v2");
    // The upload starts but gets no answer until release, which keeps the copy busy for the checks
    // in between.
    f.transport->hold("PUT", project.id);
    bool first = false;
    f.library->flushPending([&] { first = true; });
    ASSERT_TRUE(f.library->busy().contains(project.id));
    f.flush(); // passes over the busy copy and ends at once
    EXPECT_FALSE(first);
    // An upload without an answer may still fail, so the busy copy counts as unsent here.
    EXPECT_TRUE(f.library->moveUnsentAside());
    f.transport->release();
    EXPECT_TRUE(test::waitFor(first));
    EXPECT_EQ(f.requestCount("PUT", project.id), 1u);
}

} // namespace
} // namespace tarvik

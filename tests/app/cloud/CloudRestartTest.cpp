// A program that ends between writing a copy and saving the index loses nothing: the index
// write fails, the library is dropped and a new one is built from the folder.
#include "cloud/CloudLibrary.h"

#include "CloudTestSupport.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using test::CloudFixture;

/// Every indexed copy's hash is the one of its file.
void expectHashesMatch(const CloudFixture& f) {
    for (const auto& [id, entry] : f.library->index()) {
        EXPECT_EQ(entry.hash, SHA256Digest::hex(test::readFile(f.localPath(id)))) << id;
    }
}

std::optional<std::string> conflictCopy(const CloudFixture& f, const std::string& original) {
    for (const auto& [id, entry] : f.library->index()) {
        if (id != original &&
            entry.name.startsWith(QStringLiteral("Semafor (z tohoto počítače, "))) {
            return id;
        }
    }
    return std::nullopt;
}

TEST(CloudRestartTest, AnEndAfterADownloadedCopyWasWritten) {
    CloudFixture f;
    f.signIn();
    const auto project = f.createElsewhere("Semafor", "v1");
    f.copyLocally(project, "v1");
    f.saveElsewhere(project.id, "v2 from elsewhere");
    f.failingWrites.insert(CloudLibrary::indexURL());
    f.sync();
    ASSERT_EQ(test::readFile(f.localPath(project.id)), "v2 from elsewhere");

    f.failingWrites.clear();
    f.rebuild();
    ASSERT_EQ(f.library->index().at(project.id).revision, 1);
    f.tick();
    EXPECT_EQ(f.library->index().at(project.id).revision, 2);
    EXPECT_EQ(test::readFile(f.localPath(project.id)), "v2 from elsewhere");
    // What was on disk is kept too, as the service holds it.
    const auto copy = conflictCopy(f, project.id);
    ASSERT_TRUE(copy);
    EXPECT_EQ(test::readFile(f.localPath(*copy)), "v2 from elsewhere");
    expectHashesMatch(f);
}

TEST(CloudRestartTest, AnEndAfterTheServiceTookAnUploadBeforeTheIndexDid) {
    CloudFixture f;
    f.signIn();
    const auto project = f.createElsewhere("Semafor", "v1");
    f.copyLocally(project, "v1");
    test::writeFile(f.localPath(project.id), "v2 from here");
    f.failingWrites.insert(CloudLibrary::indexURL());
    f.flush();
    ASSERT_EQ(f.service.project(project.id)->revision, 2);

    f.failingWrites.clear();
    f.rebuild();
    f.tick();
    EXPECT_EQ(f.library->index().at(project.id).revision, 2);
    EXPECT_EQ(test::readFile(f.localPath(project.id)), "v2 from here");
    const auto copy = conflictCopy(f, project.id);
    ASSERT_TRUE(copy);
    EXPECT_EQ(test::readFile(f.localPath(*copy)), "v2 from here");
    expectHashesMatch(f);
    // Settled: the next tick sends nothing.
    f.service.clearRequests();
    f.tick();
    EXPECT_EQ(f.requestCount("PUT", "/v1/cloud/projects/"), 0u);
}

} // namespace
} // namespace tarvik

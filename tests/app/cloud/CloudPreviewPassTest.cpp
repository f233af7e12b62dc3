#include "cloud/CloudLibrary.h"

#include "CloudOperationsSupport.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using namespace std::chrono_literals;
using test::bytesOf;
using test::OperationsFixture;

std::string projectXML(const char* caption) {
    QvnProject project(QvnProject::newProjectRoot("Tarvik"));
    project.pages().front().node->setAttribute(caption, "CAPTION");
    return project.data(QvnProject::FileFormat::tarvikXML);
}

struct PreviewFixture : OperationsFixture {
    void previews() {
        await([&](auto done) { library->uploadPreviews(done); });
    }
    void load(const CloudLibrary::Project& project) {
        await([&](auto done) { library->loadPreview(project, done); });
    }
    std::size_t uploadsTo(const std::string& id) const {
        return sent("PUT", test::projects + "/" + id + "/preview");
    }
    std::size_t downloadsOf(const std::string& id) const {
        return sent("GET", test::projects + "/" + id + "/preview");
    }
};

TEST(CloudPreviewPassTest, EachProjectSendsAtMostOnePreviewAMinuteOfItsLatestContent) {
    PreviewFixture f;
    const CloudLibrary::Project project = f.addListed("Semafor", projectXML("List 1"));
    f.await([&](auto done) { f.library->open(project, done); });
    f.sync(); // an own project without a preview and with a copy becomes due
    ASSERT_TRUE(f.library->previewDue().contains(project.id));

    f.previews();
    EXPECT_EQ(f.uploadsTo(project.id), 1u);
    EXPECT_FALSE(f.service.project(project.id)->preview.empty());
    EXPECT_TRUE(f.library->previews().contains(project.id));
    EXPECT_EQ(f.listed(project.id).preview, true);

    // Saved again within the minute: the new content waits for the minute to pass.
    test::writeFile(f.localPath(project.id), projectXML("Druhá verze"));
    f.flush();
    ASSERT_TRUE(f.library->previewDue().contains(project.id));
    f.steps->advance(60s);
    f.previews();
    EXPECT_EQ(f.uploadsTo(project.id), 1u);
    EXPECT_TRUE(f.library->previewDue().contains(project.id));
    f.steps->advance(1s);
    f.previews();
    EXPECT_EQ(f.uploadsTo(project.id), 2u);
    EXPECT_TRUE(f.library->previewDue().empty());
}

TEST(CloudPreviewPassTest, TheTickEndsWithThePreviewPass) {
    PreviewFixture f;
    const CloudLibrary::Project project = f.addListed("Semafor", projectXML("List 1"));
    f.await([&](auto done) { f.library->open(project, done); });
    f.steps->advance(61s);
    f.tick(); // its listing queues the preview, its preview pass sends it
    EXPECT_EQ(f.uploadsTo(project.id), 1u);
    EXPECT_TRUE(f.library->previewDue().empty());
}

TEST(CloudPreviewPassTest, AFailedUploadIsNotTriedAgainUntilNewContentIsDue) {
    PreviewFixture f;
    const CloudLibrary::Project project = f.addListed("Semafor", projectXML("List 1"));
    f.await([&](auto done) { f.library->open(project, done); });
    f.sync();
    f.service.failRequests({.method = "PUT", .path = ".*/preview"}, 500, "server_error",
                           "Server má potíže.");
    f.previews();
    EXPECT_EQ(f.uploadsTo(project.id), 1u);
    EXPECT_TRUE(f.library->previews().empty());
    EXPECT_TRUE(f.library->previewDue().empty());
    f.steps->advance(2min);
    f.sync(); // sent once already, so the listing does not queue it again
    f.previews();
    EXPECT_EQ(f.uploadsTo(project.id), 1u);

    // Content that is not a project has no preview and sends nothing.
    const CloudLibrary::Project notes = f.addListed("Poznámky", "jen text");
    f.await([&](auto done) { f.library->open(notes, done); });
    f.sync();
    f.previews();
    EXPECT_EQ(f.uploadsTo(notes.id), 0u);
}

TEST(CloudPreviewPassTest, CardsFetchAPreviewOncePerRevision) {
    PreviewFixture f;
    const CloudLibrary::Project project = f.addListed("Semafor", projectXML("List 1"));
    f.await([&](auto done) { f.library->open(project, done); });
    f.sync();
    f.previews();
    f.service.clearRequests();
    // The picture just sent is the one of this revision.
    f.load(f.listed(project.id));
    EXPECT_EQ(f.downloadsOf(project.id), 0u);

    CloudLibrary::Project newer = f.listed(project.id);
    newer.revision += 1;
    f.library->setPreviews({});
    f.load(newer);
    f.load(newer);
    EXPECT_EQ(f.downloadsOf(project.id), 1u);
    EXPECT_TRUE(f.library->previews().contains(project.id));

    // No preview on the service, or an answer that is no PNG: nothing shown.
    const CloudLibrary::Project plain = f.addListed("Světla", "b");
    f.load(plain);
    EXPECT_EQ(f.downloadsOf(plain.id), 0u);
    CloudLibrary::Project claimed = plain;
    claimed.preview = true;
    f.load(claimed);
    EXPECT_EQ(f.downloadsOf(plain.id), 1u);
    EXPECT_FALSE(f.library->previews().contains(plain.id));
}

} // namespace
} // namespace tarvik

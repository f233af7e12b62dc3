/*
 * Checks how local changes reach the service and what happens when the service refuses them. Edits
 * pass through a delayed autosave into the file; flush() then scans the copies and uploads those
 * whose content differs from the hash in the index, naming the entry's revision as the base.
 * Success updates revision, hash and state, while a refusal ends in a state or, if another device
 * saved first, in a conflict copy. Timers and the time in conflict names follow the stepped clock,
 * so tests set or advance it before the step that depends on it.
 */
#include "cloud/CloudLibrary.h"

#include "CloudTestSupport.h"

#include <gtest/gtest.h>

#include <QDateTime>

namespace tarvik {
namespace {

using namespace std::chrono_literals;
using test::CloudFixture;
using SyncState = CloudLibrary::SyncState;
using Kind = SyncState::Kind;

const QString kConflictName = QStringLiteral("Semafor (z tohoto počítače, 3. 2. 14:05)");

/// 14:05 on 3 February in the local time zone, as the conflict copy's name shows it.
CloudLibrary::TimePoint at1405() {
    // Built from local time, so the formatted name reads 14:05 in whatever time zone the test
    // runs.
    const QDateTime local(QDate(2026, 2, 3), QTime(14, 5));
    return CloudLibrary::TimePoint(std::chrono::milliseconds(local.toMSecsSinceEpoch()));
}

/// The content of the project's current version on the service.
std::string onService(CloudFixture& f, const std::string& id) {
    // A missing project gives an empty string, so a comparison with expected text fails instead of
    // dereferencing nothing.
    const auto state = f.service.project(id);
    return state ? std::string(state->content.begin(), state->content.end()) : std::string();
}

// Gives the id of the first of the account's projects with exactly this name, or nothing if none
// has it.
std::optional<std::string> serviceProjectNamed(CloudFixture& f, const QString& name) {
    for (const auto& id : f.service.projectsOf("zak@skola.cz")) {
        if (f.service.project(id)->name == name.toStdString()) {
            return id;
        }
    }
    return std::nullopt;
}

TEST(CloudUploadTest, ABurstOfEditsGivesOneAutosaveAndOneUploadOnTheEntrysRevision) {
    CloudFixture f;
    f.signIn();
    const auto project = f.createElsewhere("Semafor", "v1");
    f.copyLocally(project, "v1");
    const QString file = f.localFile(project.id);
    // The document is ahead of its file: "v2" reaches the disk only through an autosave.
    f.documents.open[file] = {true, "v2"};

    // Each edit restarts a wait of two seconds. The last one comes at 4.5 s and the loop ends at 5
    // s, so 1499 ms more is still too early and the next millisecond, at 6.5 s, triggers the
    // autosave.
    for (int edit = 0; edit < 10; ++edit) {
        f.library->scheduleUpload(file);
        f.steps->advance(500ms);
    }
    EXPECT_TRUE(f.documents.autosaved.empty());
    f.steps->advance(1499ms);
    EXPECT_TRUE(f.documents.autosaved.empty());
    f.steps->advance(1ms);
    EXPECT_EQ(f.documents.autosaved.size(), 1u);
    // Nothing left over from the earlier edits may save again.
    f.steps->advance(10s);
    EXPECT_EQ(f.documents.autosaved.size(), 1u);

    f.service.clearRequests();
    f.flush();
    ASSERT_EQ(f.requestCount("PUT", "/v1/cloud/projects/" + project.id), 1u);
    for (const auto& seen : f.service.requests()) {
        if (seen.method == "PUT") {
            // The base is the revision the local copy came from, which lets the service notice a
            // save made by another device in between.
            EXPECT_EQ(seen.json()["baseRevision"], 1);
        }
    }
    EXPECT_EQ(onService(f, project.id), "v2"); // not a project: sent unchanged
    EXPECT_EQ(f.library->states().at(project.id), SyncState::of(Kind::synced));
    const auto& entry = f.library->index().at(project.id);
    EXPECT_EQ(entry.revision, 2);
    // The hash must match the file on disk, or the next scan would take the copy for changed and
    // send it again.
    EXPECT_EQ(entry.hash, SHA256Digest::hex(test::readFile(f.localPath(project.id))));
    EXPECT_EQ(f.library->previewDue().at(project.id), test::bytesOf("v2"));

    // Nothing changed since: the next scan sends nothing.
    f.service.clearRequests();
    f.flush();
    EXPECT_EQ(f.requestCount("PUT", "/v1/cloud/projects/"), 0u);
}

TEST(CloudUploadTest, TransfersPublishTheirFractionDoneWhileTheyRun) {
    CloudFixture f;
    f.signIn();
    const auto project = f.createElsewhere("Semafor", "v1");
    f.copyLocally(project, "v1");
    // Large enough for a transfer to report progress while it runs.
    const std::string large(2'000'000, 'x');
    std::vector<double> seen;
    QObject::connect(f.library.get(), &CloudLibrary::progressChanged, [&] {
        // The signal also has to cover the removal of an entry, and then there is no fraction to
        // read.
        if (f.library->progress().contains(project.id)) {
            seen.push_back(f.library->progress().at(project.id));
        }
    });
    test::writeFile(f.localPath(project.id), large);
    f.flush();
    ASSERT_FALSE(seen.empty());
    EXPECT_GT(seen.back(), 0.0);
    EXPECT_LE(seen.back(), 1.0);
    EXPECT_TRUE(f.library->progress().empty());

    // The download of the other device's newer version reports too.
    seen.clear();
    // The upload left the copy without unsent changes, so the pass may replace it with this newer
    // version.
    f.saveElsewhere(project.id, large + "y");
    f.sync();
    EXPECT_FALSE(seen.empty());
    EXPECT_TRUE(f.library->progress().empty());
    EXPECT_EQ(test::readFile(f.localPath(project.id)), large + "y");
}

TEST(CloudUploadTest, SchedulingOutsideTheCloudFolderOrForAnUnknownProjectDoesNothing) {
    CloudFixture f;
    f.signIn();
    f.library->scheduleUpload(std::nullopt);
    f.library->scheduleUpload(QStringLiteral("/tmp/Semafor.jzt"));
    EXPECT_TRUE(f.steps->pending.empty());

    bool done = false;
    f.library->upload("0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D", test::bytesOf("x"), "h", std::nullopt,
                      [&] { done = true; });
    // Checked without waiting: for an id that is not in the index, upload() calls back before it
    // returns.
    EXPECT_TRUE(done);
    EXPECT_TRUE(f.library->busy().empty());
    EXPECT_TRUE(f.library->states().empty());
}

// The upload converts a project stored as JSON to XML, but the file on disk is not rewritten.
// Content that is not a project, such as "v2" in other tests, goes out as it is.
TEST(CloudUploadTest, ProjectsAreSentAsNativeXML) {
    CloudFixture f;
    f.signIn();
    const auto project = f.createElsewhere("Semafor", "v1");
    f.copyLocally(project, "v1");
    const std::string json =
        QvnProject(QvnProject::newProjectRoot("Tarvik")).data(QvnProject::FileFormat::tarvik);
    test::writeFile(f.localPath(project.id), json);
    f.flush();
    EXPECT_TRUE(onService(f, project.id).starts_with("<?xml")) << onService(f, project.id);
    // The local copy keeps its JSON, and the entry the hash of what is on disk.
    EXPECT_EQ(f.library->index().at(project.id).hash, SHA256Digest::hex(json));
}

TEST(CloudUploadTest, RefusalsEndInTheProjectsState) {
    struct Case {
        const char* what;
        // Zero means no answer at all: the test takes the transport offline instead of scripting
        // an error.
        int status;
        const char* code;
        SyncState state;
    } cases[] = {
        {"trashed", 409, "deleted",
         SyncState::problem(QStringLiteral(
             "Projekt je v koši Tarvik Cloudu – změny z tohoto počítače se už nenahrávají."))},
        {"offline", 0, "offline", SyncState::of(Kind::offline)},
        {"other", 500, "server_error", SyncState::problem(QStringLiteral("Chyba serveru."))},
        {"refused version", 426, "version_unsupported",
         SyncState::problem(QStringLiteral("Chyba serveru."))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CloudFixture f;
        f.signIn();
        const auto project = f.createElsewhere("Semafor", "v1");
        f.copyLocally(project, "v1");
        test::writeFile(f.localPath(project.id), "v2");
        if (c.status == 0) {
            f.transport->offline = true;
        } else {
            // Every scripted refusal carries the same default message. The trashed row expects a
            // different text, so there the library chooses its own by the error code, while the
            // other two show the service's message.
            f.transport->fail("PUT", project.id, 0, c.status, c.code);
        }
        f.flush();
        EXPECT_EQ(f.library->states().at(project.id), c.state);
        // A refused upload must not advance the entry, as the service never accepted the new
        // content.
        EXPECT_EQ(f.library->index().at(project.id).revision, 1);
        EXPECT_TRUE(f.library->busy().empty());
        // The conversion to a string makes this compare the text and not two pointers.
        EXPECT_EQ(f.library->unsupportedAt().has_value(),
                  std::string(c.code) == "version_unsupported");
    }
}

// The entry is at revision 1 when the other device's save makes 2, so the upload on base 1 is
// refused. The local text becomes a new project with its own copy, and the original copy is then
// replaced by "there" at revision 2.
TEST(CloudUploadTest, AConflictKeepsTheLocalVersionAsANewProject) {
    CloudFixture f;
    f.signIn();
    f.steps->clock = at1405();
    const auto project = f.createElsewhere("Semafor", "v1");
    f.copyLocally(project, "v1");
    const QString file = f.localFile(project.id);
    f.documents.open[file] = {false, "here"};
    test::writeFile(f.localPath(project.id), "here");
    f.saveElsewhere(project.id, "there");

    f.flush();
    const auto copy = serviceProjectNamed(f, kConflictName);
    ASSERT_TRUE(copy);
    EXPECT_EQ(onService(f, *copy), "here");
    EXPECT_EQ(test::readFile(f.localPath(*copy)), "here");
    EXPECT_EQ(f.library->index().at(*copy).name, kConflictName);
    EXPECT_EQ(test::readFile(f.localPath(project.id)), "there");
    EXPECT_EQ(f.library->index().at(project.id).revision, 2);
    // The open document showed the text that now belongs to the new project, so it is closed.
    EXPECT_FALSE(f.documents.isOpen(file));
    EXPECT_EQ(f.library->states().at(project.id), SyncState::of(Kind::synced));
    EXPECT_EQ(f.library->notice(),
              QStringLiteral("„Semafor“ se mezitím změnil na jiném zařízení. Tvoje verze z tohoto "
                             "počítače je uložená jako „") +
                  kConflictName + QStringLiteral("“, nic se neztratilo."));
    // The pass at the end listed the new project.
    EXPECT_EQ(f.library->projects().size(), 2u);
}

TEST(CloudUploadTest, AConflictCopyHoldsTheEditsTheDocumentHadNotYetWritten) {
    CloudFixture f;
    f.signIn();
    const auto project = f.createElsewhere("Semafor", "v1");
    f.copyLocally(project, "v1");
    test::writeFile(f.localPath(project.id), "saved here");
    // The library can reach this text only through autosave(), so the document must be written to
    // its file before the conflict copy is made. Otherwise the copy would hold just "saved here".
    f.documents.open[f.localFile(project.id)] = {true, "saved and then edited here"};
    f.saveElsewhere(project.id, "there");
    f.steps->clock = at1405();

    f.flush();
    const auto copy = serviceProjectNamed(f, kConflictName);
    ASSERT_TRUE(copy);
    EXPECT_EQ(onService(f, *copy), "saved and then edited here");
    EXPECT_EQ(test::readFile(f.localPath(project.id)), "there");
}

// The new project is created before the other version is downloaded, so a failed download loses
// nothing. The original keeps its local text and old entry, and the next scan meets the same
// conflict again.
TEST(CloudUploadTest, AConflictWhoseDownloadFailsIsTriedAgainByTheNextScan) {
    CloudFixture f;
    f.signIn();
    f.steps->clock = at1405();
    const auto project = f.createElsewhere("Semafor", "v1");
    f.copyLocally(project, "v1");
    test::writeFile(f.localPath(project.id), "here");
    f.saveElsewhere(project.id, "there");
    f.transport->fail("GET", "/v1/cloud/projects/" + project.id, 0, 500, "server_error",
                      "Služba spí.");

    f.flush();
    EXPECT_TRUE(serviceProjectNamed(f, kConflictName));
    EXPECT_EQ(test::readFile(f.localPath(project.id)), "here");
    EXPECT_EQ(f.library->states().at(project.id),
              SyncState::problem(QStringLiteral(
                  "Projekt se změnil i jinde a nepodařilo se uložit obě verze: Služba spí.")));
    // The notice promises that nothing was lost, so it waits until both versions are stored.
    EXPECT_FALSE(f.library->notice());

    // The retry makes a second conflict copy; two minutes later its name says 14:07, which tells
    // it apart from the first.
    f.steps->advance(2min);
    f.flush();
    const auto second =
        serviceProjectNamed(f, QStringLiteral("Semafor (z tohoto počítače, 3. 2. 14:07)"));
    ASSERT_TRUE(second);
    EXPECT_EQ(onService(f, *second), "here");
    EXPECT_EQ(test::readFile(f.localPath(project.id)), "there");
    EXPECT_EQ(f.library->states().at(project.id), SyncState::of(Kind::synced));
}

} // namespace
} // namespace tarvik

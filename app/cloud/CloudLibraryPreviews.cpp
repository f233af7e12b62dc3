// The preview pictures of cloud projects: sending those of changed content, fetching those of
// listed projects.
#include "cloud/CloudLibrary.h"

#include "cloud/CloudServiceCall.h"
#include "cloud/ProjectPreview.h"
#include "service/CloudRecords.h"

#include <QImage>

namespace tarvik {

namespace {

/// At most one preview upload per project in this time.
constexpr auto kPreviewInterval = std::chrono::seconds(60);

// Keeps the library's pictures in step with its projects in both directions. uploadPreviews copies
// m_previewDue and hands the copy to sendPreviews, which uploads one picture at a time and
// continues from each outcome. loadPreview fetches the picture of one listed project. Both
// directions put images into m_previews and note in m_previewRevision which revision an image
// belongs to, so a picture that was just sent is not downloaded again. Bytes that do not decode as
// PNG give a null image and leave the shown picture as it was.
QImage decodedPNG(const std::vector<std::uint8_t>& bytes) {
    return QImage::fromData(bytes.data(), int(bytes.size()), "PNG");
}

} // namespace

void CloudLibrary::uploadPreviews(std::function<void()> done) {
    std::vector<std::pair<ProjectID, std::vector<std::uint8_t>>> due(m_previewDue.begin(),
                                                                     m_previewDue.end());
    sendPreviews(std::move(due), 0, std::move(done));
}

// Handles entries from `next` on until one needs the service, then returns; the outcome callback
// calls this method again with next + 1. A failed upload does not stop the pass, and `done` runs
// once the last entry is behind.
void CloudLibrary::sendPreviews(std::vector<std::pair<ProjectID, std::vector<std::uint8_t>>> due,
                                std::size_t next, std::function<void()> done) {
    // Each entry is taken before the pass suspends, so an overlapping pass skips it.
    for (; next < due.size(); ++next) {
        const ProjectID id = due[next].first;
        const std::vector<std::uint8_t>& content = due[next].second;
        const auto sent = m_previewSent.find(id);
        // A skipped entry stays in m_previewDue for a later pass. With an upload noted at
        // 12:00:00, a pass at 12:01:00 still skips the project and one at 12:01:01 sends it.
        if (sent != m_previewSent.end() && now() - sent->second <= kPreviewInterval) {
            continue;
        }
        m_previewDue.erase(id);
        // Noted before the content is read and before the outcome is known, so unreadable content
        // and failed uploads also start the interval.
        m_previewSent[id] = now();
        std::optional<std::vector<std::uint8_t>> png;
        try {
            QvnProject project = QvnProject::read(
                std::string_view(reinterpret_cast<const char*>(content.data()), content.size()));
            png = ProjectPreview::previewPNG(project);
        } catch (const std::exception&) {
            // Content that is not a project has no preview.
        }
        if (!png) {
            continue;
        }
        // `due` moves into the outcome callback, so `content`, which refers into it, must not be
        // used from here on. The callbacks hold their own copies of the id and the picture.
        serviceCall<Done>(
            [id, png = *png](const TarvikIDClient& client, const TarvikIDCredential& credential,
                             std::stop_token stop) {
                client.uploadPreview(id, png, credential, stop);
            },
            [this, due = std::move(due), next, id, png = *png,
             done = std::move(done)](Outcome<Done> outcome) mutable {
                if (outcome.ok()) {
                    showSentPreview(id, png);
                }
                sendPreviews(std::move(due), next + 1, std::move(done));
            });
        return;
    }
    if (done) {
        done();
    }
}

void CloudLibrary::showSentPreview(const ProjectID& id, const std::vector<std::uint8_t>& png) {
    const auto own = std::ranges::find(m_projects, id, &Project::id);
    if (const QImage image = decodedPNG(png); !image.isNull()) {
        auto previews = m_previews;
        previews[id] = image;
        setPreviews(std::move(previews));
        if (own != m_projects.end()) {
            // With the listed revision noted, loadPreview treats the sent picture as current and
            // starts no download.
            m_previewRevision[id] = own->revision;
        } else {
            // A project outside m_projects has no known revision here; without a note the next
            // loadPreview may fetch its picture.
            m_previewRevision.erase(id);
        }
    }
    if (own != m_projects.end()) {
        auto projects = m_projects;
        // loadPreview turns away projects whose `preview` is not true, so the listed project is
        // marked without waiting for a new listing.
        std::ranges::find(projects, id, &Project::id)->preview = true;
        setProjects(std::move(projects));
    }
}

void CloudLibrary::loadPreview(const Project& project, std::function<void()> done) {
    const auto finish = [done] {
        if (done) {
            done();
        }
    };
    const auto shown = m_previewRevision.find(project.id);
    // The insertion must stay the last condition: it marks the id as loading only when a download
    // really follows. Placed earlier, it would leave the id in m_previewLoading after an early
    // return and block later loads.
    if (project.preview != true ||
        (shown != m_previewRevision.end() && shown->second == project.revision) ||
        !m_previewLoading.insert(project.id).second) {
        finish();
        return;
    }
    serviceCall<std::vector<std::uint8_t>>(
        [id = project.id](const TarvikIDClient& client, const TarvikIDCredential& credential,
                          std::stop_token stop) {
            return client.downloadPreview(id, credential, stop);
        },
        [this, id = project.id, revision = project.revision,
         finish](Outcome<std::vector<std::uint8_t>> outcome) {
            if (outcome.ok()) {
                if (const QImage image = decodedPNG(*outcome.value); !image.isNull()) {
                    auto previews = m_previews;
                    previews[id] = image;
                    setPreviews(std::move(previews));
                    // This is the revision listed when the download began. If the listing has
                    // moved on since, the next loadPreview sees the difference and fetches again.
                    m_previewRevision[id] = revision;
                }
            }
            // Cleared after failures and undecodable pictures too, so that the project can be
            // tried again.
            m_previewLoading.erase(id);
            finish();
        });
}

} // namespace tarvik

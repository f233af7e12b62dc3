// The scan of local copies against their entries: changed copies go to the service, and
// before the library forgets an account, unsent ones go to the Documents folder.
#include "cloud/CloudLibrary.h"

#include "account/AccountTimers.h"
#include "cloud/CloudDocuments.h"

#include <QPointer>

namespace tarvik {

namespace {

using namespace std::chrono_literals;

/// How long after a refusal of this version nothing is sent.
constexpr auto kRefusalHoldOff = 3600s;

/// The name in the folder that no earlier file has taken: "Semafor (2).jzt" after
/// "Semafor.jzt".
std::filesystem::path freeName(const std::filesystem::path& folder, const std::string& name) {
    const std::filesystem::path wanted(name);
    std::error_code error;
    if (!std::filesystem::exists(folder / wanted, error)) {
        return folder / wanted;
    }
    const std::string stem = wanted.stem().string();
    const std::string extension = wanted.extension().string();
    for (int n = 2;; ++n) {
        const auto candidate = folder / (stem + " (" + std::to_string(n) + ")" + extension);
        if (!std::filesystem::exists(candidate, error)) {
            return candidate;
        }
    }
}

} // namespace

bool CloudLibrary::holdingOff() const {
    // A clock set back counts as within the hold-off.
    return m_unsupportedAt && now() - *m_unsupportedAt < kRefusalHoldOff;
}

void CloudLibrary::flushPending(std::function<void()> done) {
    if (holdingOff()) {
        if (done) {
            done();
        }
        return;
    }
    // The entries as they are now: uploads change the index while the scan waits, and the
    // scan compares with what it took.
    struct Scan {
        std::vector<std::pair<ProjectID, Entry>> entries;
        std::size_t next = 0;
        std::function<void()> done;
        std::function<void()> step;
    };
    auto scan = std::make_shared<Scan>();
    scan->entries.assign(m_index.begin(), m_index.end());
    scan->done = std::move(done);
    scan->step = [library = QPointer<CloudLibrary>(this), weak = std::weak_ptr<Scan>(scan)] {
        const auto scan = weak.lock();
        if (!library || !scan) {
            return;
        }
        const std::filesystem::path folder = cloudFolder();
        while (scan->next < scan->entries.size()) {
            const auto& [id, entry] = scan->entries[scan->next++];
            if (library->m_busy.contains(id)) {
                continue;
            }
            const auto path = folder / entry.file.toStdString();
            const auto modified = contentDate(path);
            if (modified == entry.modified) {
                continue;
            }
            const auto bytes = library->readLocal(entry);
            if (!bytes) {
                continue;
            }
            std::string hash = hashText(*bytes);
            if (hash != entry.hash) {
                // The scan holds itself through the upload's callback.
                return library->upload(id, {bytes->begin(), bytes->end()}, std::move(hash),
                                       modified, [scan] { scan->step(); });
            }
            if (const auto current = library->m_index.find(id); current != library->m_index.end()) {
                current->second.modified = modified;
            }
            library->saveIndex();
        }
        if (auto finished = std::exchange(scan->done, nullptr)) {
            finished();
        }
    };
    // Until it ends or hands itself to an upload, the first step runs within this call,
    // which holds the scan.
    scan->step();
}

std::optional<QString> CloudLibrary::moveUnsentAside() {
    const std::filesystem::path folder = m_seams.documentsFolder / "Tarvik – neodeslané z cloudu";
    // Edits not yet autosaved are unsent changes too, and the reset that follows closes
    // their documents without saving.
    for (const auto& [id, entry] : m_index) {
        const QString path = *localURL(id);
        if (m_documents->isEdited(path)) {
            m_documents->autosave(path);
        }
    }
    m_keptThroughReset.clear();
    bool moved = false;
    for (const auto& [id, entry] : m_index) {
        const auto bytes = readLocal(entry);
        if (!bytes || hashText(*bytes) == entry.hash) {
            continue;
        }
        std::error_code ignored;
        std::filesystem::create_directories(folder, ignored);
        const std::string name = std::filesystem::path(entry.file.toStdString()).filename();
        if (m_seams.writeFile(freeName(folder, name), *bytes)) {
            m_keptThroughReset.insert(id);
        } else {
            moved = true;
        }
    }
    if (!moved) {
        return std::nullopt;
    }
    return QString::fromStdString(folder.string());
}

} // namespace tarvik

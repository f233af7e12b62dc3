// Opening an extension's example project as a new untitled document.
#include "addons/Extensions.h"

#include "Base64.h"
#include "PrivateFile.h"
#include "SystemErrorText.h"
#include "account/TarvikAccount.h"
#include "extensions/ExtensionLibrary.h"
#include "project/QvnProject.h"
#include "shell/QvnDocument.h"

#include <QPointer>

#include <algorithm>

namespace tarvik {

namespace {

constexpr const char* kNoExample = "Rozšíření nemá ukázkový projekt.";

/// The example's name as a file name: "/" becomes "-"; none for a name that cannot be one (empty,
/// "." or "..", with a NUL, or too long for the file system).
std::optional<std::string> exampleFileName(const std::string& name) {
    std::string file = name;
    std::replace(file.begin(), file.end(), '/', '-');
    if (file.empty() || file == "." || file == ".." || file.find('\0') != std::string::npos ||
        file.size() + 4 > 255) {
        return std::nullopt;
    }
    return file + ".jzt";
}

} // namespace

void Extensions::openExample(const std::string& id, Finished done) {
    setBusy(id);
    Finished finish = [guard = QPointer<Extensions>(this), done = std::move(done)] {
        if (guard) {
            guard->setBusy(std::nullopt);
        }
        if (done) {
            done();
        }
    };
    if (const auto local = m_setup.library->package(id)) {
        openExampleFrom(*local, finish);
        return;
    }
    // Downloaded for this opening only: neither stored nor registered.
    fetchPackage(id, [this, finish](Outcome<ExtensionPackage> outcome) {
        if (!outcome.ok()) {
            setError(TarvikAccount::errorMessage(outcome.error));
            finish();
            return;
        }
        openExampleFrom(*outcome.value, finish);
    });
}

void Extensions::openExampleFrom(const ExtensionPackage& package, const Finished& finish) {
    const std::optional<std::vector<std::uint8_t>> bytes =
        package.examples.empty() ? std::nullopt
                                 : base64DecodeStrict(package.examples.front().content);
    if (!bytes) {
        setError(QString::fromUtf8(kNoExample));
        return finish();
    }
    const std::string& name = package.examples.front().name;
    const std::optional<std::string> fileName = exampleFileName(name);
    if (!fileName) {
        setError(QString::fromStdString(
            systemErrorText(std::make_error_code(std::errc::invalid_argument))));
        return finish();
    }
    const std::filesystem::path path = m_setup.examples / *fileName;
    const std::string_view content(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    if (const std::error_code error = PrivateFile::writeAtomically(content, path)) {
        setError(QString::fromStdString(systemErrorText(error)));
        return finish();
    }
    // The copy opens untitled under the example's name, so saving asks where to.
    try {
        QvnProject project = QvnProject::read(content, QvnProject::FileFormat::tarvik);
        QvnDocument* document =
            QvnDocument::untitled(std::move(project), QString::fromStdString(name));
        if (m_windows.showDocument && m_windows.showDocument(document)) {
            return finish();
        }
        delete document;
    } catch (const std::exception&) {
        // The file itself is opened below, which reports why it cannot be read.
    }
    const std::optional<QString> failure =
        m_windows.openFile ? m_windows.openFile(QString::fromStdString(path.string()))
                           : std::optional(QStringLiteral("Projekt nejde otevřít."));
    if (failure) {
        setError(failure);
    }
    finish();
}

} // namespace tarvik

/*
 * Serves the files of one folder to web engine pages over a custom URL scheme. The scheme is
 * registered first, before the application object exists; a profile is then made per folder, and
 * its handler answers the requests. Each request is mapped by servedFile to a real file inside the
 * folder or is refused.
 */
#include "visualisation/OrvaneScheme.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QMimeDatabase>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>

#include <unistd.h>

#include <map>
#include <system_error>

namespace tarvik::OrvaneScheme {

namespace {

// Every page address names this host, so relative links of the pages resolve on the scheme.
constexpr const char* pageHost = "pages";

class Handler : public QWebEngineUrlSchemeHandler {
public:
    Handler(std::filesystem::path folder, QObject* parent)
        : QWebEngineUrlSchemeHandler(parent), m_folder(std::move(folder)) {}

    // Every path through this method ends in exactly one fail or reply, which the job needs to
    // finish. A wrong method or host is denied before any path is looked at.
    void requestStarted(QWebEngineUrlRequestJob* job) override {
        const QUrl url = job->requestUrl();
        if (job->requestMethod() != "GET" || url.host() != QLatin1String(pageHost)) {
            job->fail(QWebEngineUrlRequestJob::RequestDenied);
            return;
        }
        const QString path = url.path();
        QString source;
        // The script comes from Qt's built-in resources and is tested first, so a file of the same
        // name in the folder is never served.
        if (path == QLatin1Char('/') + QLatin1String(channelScript)) {
            source = QStringLiteral(":/qtwebchannel/qwebchannel.js");
        } else if (const std::optional<std::filesystem::path> file = servedFile(m_folder, path)) {
            source = QFile::decodeName(file->c_str());
        } else {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        QFile file(source);
        if (!file.open(QIODevice::ReadOnly)) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        // The web engine reads the reply after this method has returned, so the buffer is a child
        // of the job and lives as long as it does.
        auto* reply = new QBuffer(job);
        reply->setData(file.readAll());
        // The type follows from the file extension alone, so index.html gives text/html whatever
        // it contains.
        const QByteArray mime =
            QMimeDatabase().mimeTypeForFile(source, QMimeDatabase::MatchExtension).name().toUtf8();
        job->reply(mime, reply);
    }

private:
    std::filesystem::path m_folder;
};

} // namespace

void registerScheme() {
    // The web engine draws with the window toolkit's shared contexts.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QWebEngineUrlScheme scheme(name);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme |
                    QWebEngineUrlScheme::LocalAccessAllowed);
    QWebEngineUrlScheme::registerScheme(scheme);
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
}

QUrl pageUrl(const QString& file) {
    QUrl url;
    url.setScheme(QString::fromLatin1(name));
    url.setHost(QString::fromLatin1(pageHost));
    // The slash is needed: an address with a host is valid only if its path starts with one. So
    // index.html becomes the path /index.html.
    url.setPath(QLatin1Char('/') + file);
    return url;
}

QWebEngineProfile* profileFor(const std::filesystem::path& folder) {
    static std::map<std::filesystem::path, QWebEngineProfile*> profiles;
    // A new folder gets a null entry here, and the reference lets the lines below fill it in
    // place. The key is the path as written, so two spellings of one folder give two profiles.
    QWebEngineProfile*& profile = profiles[folder];
    if (profile == nullptr) {
        // Off the record: the pages keep nothing on disk, and each folder has its own handler.
        profile = new QWebEngineProfile(qApp);
        // The handler belongs to the profile and the profile to the application, so neither is
        // deleted by callers.
        profile->installUrlSchemeHandler(name, new Handler(folder, profile));
    }
    return profile;
}

std::optional<std::filesystem::path> servedFile(const std::filesystem::path& folder,
                                                const QString& path) {
    std::error_code failed;
    const std::filesystem::path root = std::filesystem::canonical(folder, failed);
    if (failed) {
        return std::nullopt;
    }
    // Without relative_path the leading slash would make the path absolute, and joining it would
    // discard the root.
    const std::filesystem::path relative =
        std::filesystem::path(QFile::encodeName(path).toStdString()).relative_path();
    // Resolves links and ".." and fails when nothing exists there. The comparison below thus works
    // on real locations.
    const std::filesystem::path file = std::filesystem::canonical(root / relative, failed);
    if (failed || !std::filesystem::is_regular_file(file, failed)) {
        return std::nullopt;
    }
    // Compared by path components, not as text: from a root /a/pages, the file /a/pages2/x is
    // "../pages2/x" and is refused, although its text starts the same.
    const std::filesystem::path inside = file.lexically_relative(root);
    if (inside.empty() || *inside.begin() == "..") {
        return std::nullopt;
    }
    return file;
}

} // namespace tarvik::OrvaneScheme

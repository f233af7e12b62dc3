#pragma once

#include "interchange/KalmetImporter.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class QProgressDialog;
class QWidget;

namespace tarvik {

class QvnDocument;

/// The command that imports a Kalmet project (its .kvp and the signal table beside it) as the
/// document's visualisation: the files are read and converted off the main thread behind a
/// progress dialog that can stop it, and the document then takes the result as one undo step.
/// A cancelled import, an unreadable file or form, and a document that cannot be stored change
/// nothing.
class KalmetImportCommand : public QObject {
    Q_OBJECT

public:
    /// The dialogs of the import; tests replace them.
    struct Dialogs {
        /// The open panel for a .kvp file; empty when cancelled.
        std::function<QString(QWidget* parent)> chooseFile;
        /// An alert with a title, a text and the further text shown on request (may be empty).
        std::function<void(QWidget* parent, const QString& title, const QString& text,
                           const QString& details)>
            alert;
    };

    /// The largest project or signal table read.
    static constexpr std::uintmax_t maxFileSize = 64u * 1024 * 1024;
    /// The report lines the alert shows; the rest go to its details.
    static constexpr int shownLines = 20;

    explicit KalmetImportCommand(QWidget* window);

    Dialogs& dialogs() { return m_dialogs; }

    /// Asks for the file and imports it into the document.
    void run(QvnDocument& document);
    /// Imports the file into the document; the alert follows when the work is done.
    void importFile(QvnDocument& document, const QString& path);
    /// Stops the running import; nothing of it is stored.
    void cancel();
    bool running() const { return m_stop != nullptr; }

signals:
    /// The import ended: stored, refused or cancelled.
    void finished();

private:
    void done(QvnDocument* document, const KalmetImporter::Result& result);
    void fail(const QString& message);
    void close();

    QWidget* m_window;
    Dialogs m_dialogs;
    std::shared_ptr<std::atomic<bool>> m_stop;
    QPointer<QProgressDialog> m_progress;
};

} // namespace tarvik

/*
 * Opens, saves and closes projects, keeping a list of the windows made for them. Every way of
 * opening ends in show(), which registers the window and arranges for its removal when it is
 * destroyed. Saving goes through save(), which hands over to saveAs() when the document needs a
 * new file, and confirmClose() builds on save(). Questions and errors go through the replaceable
 * dialog functions, so the logic itself creates no dialog. Failures travel as optional texts,
 * where an empty optional means success, and are shown by the callers that have a parent window to
 * show them over.
 */
#include "shell/DocumentController.h"

#include "shell/Application.h"
#include "shell/DocumentWindow.h"
#include "shell/EditorState.h"
#include "shell/QvnDocument.h"
#include "shell/WindowFactory.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>

#include <exception>

namespace tarvik {

namespace {

DocumentController::Dialogs standardDialogs() {
    DocumentController::Dialogs dialogs;
    dialogs.chooseOpenPath = [](QWidget* parent) {
        return QFileDialog::getOpenFileName(
            parent, QStringLiteral("Otevřít projekt"), QString(),
            QStringLiteral("Projekty (*.jzt *.qvn);;Všechny soubory (*)"));
    };
    dialogs.chooseSavePath = [](QWidget* parent, const QString& title, const QString& suggested) {
        return QFileDialog::getSaveFileName(parent, title, suggested,
                                            QStringLiteral("Projekty Tarvik (*.jzt)"));
    };
    dialogs.askToSave = [](QWidget* parent, const QString& documentName) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Tarvik"),
                        QStringLiteral("Uložit změny v projektu „%1“?").arg(documentName),
                        QMessageBox::NoButton, parent);
        box.setTextFormat(Qt::PlainText);
        box.setInformativeText(QStringLiteral("Neuložené změny budou ztraceny."));
        QPushButton* save = box.addButton(QStringLiteral("Uložit"), QMessageBox::AcceptRole);
        QPushButton* discard =
            box.addButton(QStringLiteral("Neukládat"), QMessageBox::DestructiveRole);
        box.addButton(QStringLiteral("Zrušit"), QMessageBox::RejectRole);
        box.setDefaultButton(save);
        box.exec();
        if (box.clickedButton() == save) {
            return DocumentController::SaveChoice::save;
        }
        // Anything but the two named buttons counts as cancel, including closing the box with
        // Escape, so changes are discarded only on an explicit click.
        return box.clickedButton() == discard ? DocumentController::SaveChoice::discard
                                              : DocumentController::SaveChoice::cancel;
    };
    // Document names and the readers' messages quote the files as they are.
    dialogs.showError = [](QWidget* parent, const QString& title, const QString& message) {
        QMessageBox box(QMessageBox::Warning, title, message, QMessageBox::Ok, parent);
        box.setTextFormat(Qt::PlainText);
        box.exec();
    };
    return dialogs;
}

// Resolves links and relative parts so that two spellings of one file compare equal. QFileInfo
// gives an empty canonical path for a file that does not exist, and all such files would then look
// the same; the absolute path keeps them apart.
QString canonical(const QString& path) {
    const QFileInfo info(path);
    const QString resolved = info.canonicalFilePath();
    return resolved.isEmpty() ? info.absoluteFilePath() : resolved;
}

// Where a project without a file is proposed: the folder a project was last opened from or
// saved to, else the user's documents folder, else the home folder.
QString startFolder(const QString& lastFolder) {
    // The remembered folder may have been deleted or unmounted since, so it is checked on each
    // use.
    if (!lastFolder.isEmpty() && QDir(lastFolder).exists()) {
        return lastFolder;
    }
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QDir(documents).exists() ? documents : QDir::homePath();
}

// Where "Uložit jako" starts: beside the file read, under its name, as a native project.
QString suggestedPath(const QvnDocument& document, const QString& lastFolder) {
    // Without a file, the proposal is the display name in the start folder.
    if (!document.filePath()) {
        return QDir(startFolder(lastFolder)).filePath(document.displayName() +
                                                      QStringLiteral(".jzt"));
    }
    const QFileInfo info(*document.filePath());
    // Only the last suffix is replaced: "motor.v2.qvn" is proposed as "motor.v2.jzt" in the same
    // folder.
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".jzt"));
}

} // namespace

DocumentController::DocumentController(Application& application, QObject* parent)
    : QObject(parent), m_application(application), m_dialogs(standardDialogs()) {}

DocumentWindow* DocumentController::show(QvnDocument* document) {
    DocumentWindow* window = WindowFactory::installed().projectWindow(document, m_application);
    // Closing the window deletes it, and the destroyed signal below then takes it off the list.
    // The window must therefore be created on the heap.
    window->setAttribute(Qt::WA_DeleteOnClose);
    m_windows.append(window);
    // By the time this signal arrives the DocumentWindow part is already gone, so the pointer
    // serves only as an address to compare and must not be cast or called.
    connect(window, &QObject::destroyed, this,
            [this](QObject* gone) { m_windows.removeAll(gone); });
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

DocumentWindow* DocumentController::newDocument() {
    return show(new QvnDocument());
}

std::optional<QString> DocumentController::openFile(const QString& path) {
    // Both sides are resolved before comparing, so a project opened through a link is found again
    // under its real path.
    const QString wanted = canonical(path);
    for (DocumentWindow* window : windows()) {
        const auto& shown = window->document().filePath();
        if (shown && canonical(*shown) == wanted) {
            window->raise();
            window->activateWindow();
            return std::nullopt;
        }
    }
    try {
        // When reading throws, show() is never entered: no window appears and the remembered
        // folder stays as it was.
        show(QvnDocument::open(path));
        m_lastFolder = QFileInfo(path).absolutePath();
        return std::nullopt;
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    }
}

void DocumentController::openFiles(const QStringList& paths, QWidget* parent) {
    for (const QString& path : paths) {
        // A failure is reported and the loop goes on, so one unreadable file does not keep the
        // others from opening.
        if (auto error = openFile(path)) {
            m_dialogs.showError(parent, QStringLiteral("Projekt nelze otevřít"), *error);
        }
    }
}

void DocumentController::chooseAndOpen(QWidget* parent) {
    const QString path = m_dialogs.chooseOpenPath(parent);
    if (!path.isEmpty()) {
        openFiles({path}, parent);
    }
}

bool DocumentController::save(QvnDocument& document, QWidget* parent) {
    // Must come first: the line below dereferences the file path, which a document never saved
    // does not have.
    if (document.needsSaveAs()) {
        return saveAs(document, parent);
    }
    if (auto error = document.saveAs(*document.filePath())) {
        m_dialogs.showError(parent, QStringLiteral("Projekt nelze uložit"), *error);
        return false;
    }
    return true;
}

bool DocumentController::saveAs(QvnDocument& document, QWidget* parent, const QString& title) {
    QString path = m_dialogs.chooseSavePath(parent, title, suggestedPath(document, m_lastFolder));
    // Cancelling returns false like a failed save, but without a message. confirmClose() relies on
    // this to keep the window open.
    if (path.isEmpty()) {
        return false;
    }
    // Only the native format holds everything; a file named otherwise would be taken for a
    // project of the older editor.
    if (QFileInfo(path).suffix().compare(QStringLiteral("jzt"), Qt::CaseInsensitive) != 0) {
        path += QStringLiteral(".jzt");
    }
    if (auto error = document.saveAs(path)) {
        m_dialogs.showError(parent, QStringLiteral("Projekt nelze uložit"), *error);
        return false;
    }
    // Remembered only after the file was written, so a failed save does not change where the next
    // proposal starts.
    m_lastFolder = QFileInfo(path).absolutePath();
    return true;
}

bool DocumentController::confirmClose(QvnDocument& document, QWidget* parent) {
    if (!document.isModified()) {
        return true;
    }
    switch (m_dialogs.askToSave(parent, document.displayName())) {
    case SaveChoice::save:
        // Passes on the result of saving: if the user picks save and then cancels the file dialog,
        // the window stays open and the changes are kept.
        return save(document, parent);
    case SaveChoice::discard:
        return true;
    case SaveChoice::cancel:
        break;
    }
    return false;
}

bool DocumentController::closeAll() {
    // Walks the copy that windows() returns, so windows leaving the list meanwhile do not disturb
    // the loop. The first refusal stops it; windows closed before that stay closed.
    for (DocumentWindow* window : windows()) {
        if (!window->close()) {
            return false;
        }
    }
    return true;
}

QList<DocumentWindow*> DocumentController::windows() const {
    QList<DocumentWindow*> open;
    for (QObject* window : m_windows) {
        // The cast holds because show() is the only place that appends, and it appends only a
        // DocumentWindow.
        open.append(static_cast<DocumentWindow*>(window));
    }
    return open;
}

EditorState* DocumentController::activeState() const {
    // The cast gives null both when no window is active and when the active one is of another
    // kind, such as a dialog in front of a project window, so callers must handle null.
    auto* window = qobject_cast<DocumentWindow*>(QApplication::activeWindow());
    return window != nullptr ? &window->state() : nullptr;
}

} // namespace tarvik

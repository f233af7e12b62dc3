/*
 * Copies, moves and reverts an open document through its XML tree and the controller's save and
 * show calls. Copying and reverting hand a whole root to replaceContents(), while moving relies on
 * saveAs() and then deletes the file left behind. Moving and reverting take the old path or tree
 * before the step that replaces it.
 */
#include "shell/DocumentFileActions.h"

#include "shell/DocumentController.h"
#include "shell/QvnDocument.h"

#include <QFile>
#include <QFileInfo>
#include <QUndoStack>

#include <exception>
#include <memory>

namespace tarvik {

void duplicateDocument(DocumentController& documents, QvnDocument& document, QWidget*) {
    auto* copy = new QvnDocument();
    XmlNodePtr root = document.project().root()->copy();
    root->removeAttribute("TARVIK_ID");
    copy->project().replaceContents(*root);
    documents.show(copy);
}

void moveDocument(DocumentController& documents, QvnDocument& document, QWidget* parent,
                  const QString& title) {
    // Compared as the files they are: the same file reached through a link is no move, and
    // removing it would remove the file just written.
    const std::optional<QString> old = document.filePath();
    // Resolved before saveAs(), which can change filePath(). canonicalFilePath() gives an empty
    // text for a file that does not exist, and with an empty oldFile nothing is removed below.
    const QString oldFile =
        old && !document.needsSaveAs() ? QFileInfo(*old).canonicalFilePath() : QString();
    if (!documents.saveAs(document, parent, title)) {
        return;
    }
    const std::optional<QString>& now = document.filePath();
    if (!oldFile.isEmpty() && now && QFileInfo(*now).canonicalFilePath() != oldFile) {
        QFile::remove(oldFile);
    }
}

void revertDocumentToSaved(DocumentController& documents, QvnDocument& document, QWidget* parent) {
    if (!document.filePath() || !document.isModified()) {
        return;
    }
    std::unique_ptr<QvnDocument> saved;
    try {
        saved.reset(QvnDocument::open(*document.filePath()));
    } catch (const std::exception& error) {
        documents.dialogs().showError(parent, QStringLiteral("Projekt nelze načíst"),
                                      QString::fromUtf8(error.what()));
        return;
    }
    XmlNodePtr before = document.project().root()->copy();
    document.project().replaceContents(*saved->project().root());
    document.registerUndo(before, QStringLiteral("Vrátit na uloženou verzi"));
    // setClean() marks the stack's current position, so it has to follow registerUndo(); undoing
    // the revert then leaves the clean state.
    document.undoStack()->setClean();
}

} // namespace tarvik

#pragma once

class QString;
class QWidget;

namespace tarvik {

class DocumentController;
class QvnDocument;

// The document commands of the Soubor menu beyond save and save as. Each acts on one
// document; failures are shown through the controller's error dialog.

/// A new untitled window with a copy of the project. The copy gets its own project
/// identifier when first saved, so its history stays apart from the original's.
void duplicateDocument(DocumentController& documents, QvnDocument& document, QWidget* parent);
/// Saves the document under a new name or in another folder; once the new file is written, the
/// old native file is removed. A document never saved, or read from the older editor's
/// format, is saved as a new file and the old file stays. The file panel carries the title of
/// the command that asked ("Přejmenovat", "Přesunout do").
void moveDocument(DocumentController& documents, QvnDocument& document, QWidget* parent,
                  const QString& title);
/// Reads the document's file again and shows that, as one undo step, so nothing typed since
/// is lost for good. Nothing for a document never saved or without changes.
void revertDocumentToSaved(DocumentController& documents, QvnDocument& document, QWidget* parent);

} // namespace tarvik

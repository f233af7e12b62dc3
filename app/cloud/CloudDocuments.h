#pragma once

#include <QString>

#include <optional>

namespace tarvik {

/// The open project documents as the cloud library sees them, by file path: each call looks
/// for the first open document whose file, with "." and ".." removed, is the given one.
/// The shell implements it over its document controller; tests fake it.
class CloudDocuments {
public:
    virtual ~CloudDocuments() = default;

    /// Whether a document shows the file.
    virtual bool isOpen(const QString& path) const = 0;
    /// Whether that document has edits not yet written to its file; false when none is open.
    virtual bool isEdited(const QString& path) const = 0;
    /// Reads the document's project again from its file; false when it failed or none is open.
    virtual bool reload(const QString& path) = 0;
    /// Closes the document and its window without saving and without a question.
    virtual void close(const QString& path) = 0;
    /// Writes the document to its own file as saving does; false when it failed or none is
    /// open.
    virtual bool autosave(const QString& path) = 0;
    /// Opens the file in a project window, or brings the window that shows it forward; the
    /// reader's message when it cannot be opened.
    virtual std::optional<QString> openAndShow(const QString& path) = 0;
};

} // namespace tarvik

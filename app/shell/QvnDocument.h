#pragma once

#include "project/PinRef.h"
#include "project/QvnProject.h"
#include "project/XmlNode.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <optional>

class QUndoStack;

namespace tarvik {

/// One open project: the project itself, its undo stack of whole-tree snapshots, the change
/// counter views redraw on, and the file it was read from or saved to.
///
/// Every edit follows one order: take `project().root()->copy()`, change the project through its
/// own operations, then call registerUndo() once with that copy and a Czech action name.
class QvnDocument : public QObject {
    Q_OBJECT

public:
    /// A new document holding the empty project skeleton of this program.
    explicit QvnDocument(QObject* parent = nullptr);
    /// Reads a project file (native JSON or the older editor's XML, told apart by content).
    /// Throws Error with a Czech message when the file cannot be read, or the reader's error.
    static QvnDocument* open(const QString& path, QObject* parent = nullptr);
    /// A document never saved over a project built elsewhere: it carries the name until it is
    /// saved, and counts as changed, so closing it asks to save.
    static QvnDocument* untitled(QvnProject project, const QString& name,
                                 QObject* parent = nullptr);

    /// The project; the object stays the same for the document's life, undo and redo replace
    /// the contents of its root in place.
    QvnProject& project() { return m_project; }
    QUndoStack* undoStack() const { return m_undoStack; }

    /// Grows by one with every change, undo and redo; never shrinks; not stored in the file.
    std::int64_t revision() const { return m_revision; }

    /// The file shown, none for a document never saved.
    const std::optional<QString>& filePath() const { return m_filePath; }
    /// The file name for window titles; for a document never saved its given name, else
    /// "Bez názvu".
    QString displayName() const;
    /// True when a save needs a new file name: never saved, or read from the older editor's
    /// format, which cannot hold the breadboard and the visualisation.
    bool needsSaveAs() const;
    /// Whether the project differs from what was last saved or read.
    bool isModified() const;

    /// Records one undo step: the project has already been changed; `before` is the copy of the
    /// root taken before the change. Raises the revision.
    void registerUndo(XmlNodePtr before, const QString& actionName);
    /// Raises the revision after a change made live (a drag) whose undo step comes at its end.
    void raiseRevision();
    /// Writes a typed value (normalised) into an input or parameter pin as an undo step "Změnit
    /// hodnotu"; nothing, not even a revision, when the block or pin does not exist or the value
    /// is already stored.
    void setPinValue(const QString& value, std::int64_t moduleID, PinRef::Side side, int index);

    /// Writes the project as native JSON to the path through a temporary file, then records a
    /// version in the project history. On success the path becomes the document's file and the
    /// document counts as unmodified; on failure the Czech message is returned and nothing
    /// changes.
    std::optional<QString> saveAs(const QString& path);
    /// Reads the project again from its file, which another writer replaced: the contents
    /// change in place, the undo history is cleared and the document counts as unmodified. On
    /// failure the Czech message is returned and nothing changes.
    std::optional<QString> reload();

signals:
    void revisionChanged(std::int64_t revision);
    void filePathChanged();
    void modifiedChanged(bool modified);

private:
    friend class SnapshotCommand;
    friend class PinValueCommand;

    explicit QvnDocument(QvnProject project, QObject* parent);
    void bumpRevision();
    /// Tells the views when isModified() turns.
    void announceModified();
    /// Writes the value into the pin when both exist; the old value ("" when absent), or none.
    std::optional<std::string> writePinValue(std::int64_t moduleID, PinRef::Side side, int index,
                                             const std::string& value);

    QvnProject m_project;
    QUndoStack* m_undoStack;
    std::int64_t m_revision = 0;
    std::optional<QString> m_filePath;
    QString m_untitledName;
    /// Changed against any file until first saved, whatever the undo stack says.
    bool m_unsaved = false;
    bool m_announcedModified = false;
};

} // namespace tarvik

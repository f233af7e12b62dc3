/*
 * Holds the live project, records edits as undo steps and moves the project to and from disk. An
 * edit ends either in registerUndo(), which keeps a copy of the whole tree, or in setPinValue(),
 * which keeps just the old and new text. Undo and redo write back into the same project object and
 * raise the revision that views follow. The modified state joins the undo stack's clean mark with
 * a flag for projects that have no file yet, and announceModified() emits when the combined answer
 * turns.
 */
#include "shell/QvnDocument.h"

#include "AtomicFile.h"
#include "Error.h"
#include "FileBytes.h"
#include "SystemErrorText.h"
#include "project/ProjectHistory.h"

#include <QFile>
#include <QFileInfo>
#include <QUndoCommand>
#include <QUndoStack>

#include <chrono>
#include <memory>
#include <utility>

namespace tarvik {

namespace {

std::string toUtf8(const QString& text) {
    return text.toStdString();
}

std::filesystem::path localPath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

} // namespace

/// Undo and redo of an edit: swaps the project's tree with the one kept here. Only one tree is
/// kept per step: the other one is the live project.
class SnapshotCommand : public QUndoCommand {
public:
    SnapshotCommand(QvnDocument& document, XmlNodePtr before, const QString& name)
        : QUndoCommand(name), m_document(document), m_snapshot(std::move(before)) {}

    // Undo and redo are the same exchange: each one puts the kept tree into the project and keeps
    // the tree it displaced, so the two directions must strictly alternate, which QUndoStack
    // ensures.
    void undo() override { swap(); }
    void redo() override {
        // The edit was made before it was pushed; the first redo is the push itself.
        if (m_pushed) {
            swap();
        }
        m_pushed = true;
    }

private:
    void swap() {
        // The kept tree must share nothing with the live one, which stale holders may still
        // change after it is replaced.
        XmlNodePtr current = m_document.m_project.root()->copy();
        // The live tree has to be copied before this call, because the replacement overwrites the
        // root's contents in place and the state for the opposite step would be lost.
        m_document.m_project.replaceContents(*m_snapshot);
        m_snapshot = std::move(current);
        m_document.bumpRevision();
    }

    QvnDocument& m_document;
    XmlNodePtr m_snapshot;
    bool m_pushed = false;
};

/// Undo and redo of a pin value change: writes the old or the new text back.
class PinValueCommand : public QUndoCommand {
public:
    // The pin is kept as module ID, side and index and looked up again at each write. A node
    // pointer would not do, since undoing a snapshot step in between replaces the contents of the
    // tree.
    PinValueCommand(QvnDocument& document, std::int64_t moduleID, PinRef::Side side, int index,
                    std::string oldValue, std::string newValue)
        : QUndoCommand(QStringLiteral("Změnit hodnotu")), m_document(document),
          m_moduleID(moduleID), m_side(side), m_index(index), m_oldValue(std::move(oldValue)),
          m_newValue(std::move(newValue)) {}

    void undo() override { write(m_oldValue); }
    void redo() override {
        // QUndoStack::push() calls redo() at once, when setPinValue() has already written the
        // value and raised the revision. Skipping that first call keeps one edit at one revision.
        if (m_pushed) {
            write(m_newValue);
        }
        m_pushed = true;
    }

private:
    void write(const std::string& value) {
        // A pin that is no longer found leaves both the project and the revision as they were.
        if (m_document.writePinValue(m_moduleID, m_side, m_index, value)) {
            m_document.bumpRevision();
        }
    }

    QvnDocument& m_document;
    std::int64_t m_moduleID;
    PinRef::Side m_side;
    int m_index;
    std::string m_oldValue;
    std::string m_newValue;
    bool m_pushed = false;
};

QvnDocument::QvnDocument(QObject* parent)
    : QvnDocument(QvnProject(QvnProject::newProjectRoot(QvnProject::creatorName())), parent) {}

QvnDocument::QvnDocument(QvnProject project, QObject* parent)
    : QObject(parent), m_project(std::move(project)), m_undoStack(new QUndoStack(this)) {
    // The stack reports its own clean state, which is just half of isModified(), so the signal
    // goes through announceModified() and is not forwarded directly.
    connect(m_undoStack, &QUndoStack::cleanChanged, this, &QvnDocument::announceModified);
}

QvnDocument* QvnDocument::untitled(QvnProject project, const QString& name, QObject* parent) {
    auto* document = new QvnDocument(std::move(project), parent);
    document->m_untitledName = name;
    document->m_unsaved = true;
    // Set to match m_unsaved, so the first edit does not announce a change that already holds, and
    // the first save is seen as a turn from true to false.
    document->m_announcedModified = true;
    return document;
}

QvnDocument* QvnDocument::open(const QString& path, QObject* parent) {
    std::string bytes;
    if (const std::error_code error = FileBytes::read(localPath(path), bytes)) {
        throw Error(toUtf8(
            QStringLiteral("Soubor %1 nelze otevřít: %2")
                .arg(QFileInfo(path).fileName(), QString::fromStdString(systemErrorText(error)))));
    }
    // The suffix, compared without regard to case, picks the format handed to the reader:
    // "plan.JZT" is read as native, any other suffix as the older format.
    const bool native = QFileInfo(path).suffix().compare("jzt", Qt::CaseInsensitive) == 0;
    auto* document = new QvnDocument(QvnProject::read(bytes, native ? QvnProject::FileFormat::tarvik
                                                                    : QvnProject::FileFormat::qvn),
                                     parent);
    // Stored as an absolute path, so a later reload() does not depend on the working directory and
    // saveAs() can compare paths as text.
    document->m_filePath = QFileInfo(path).absoluteFilePath();
    return document;
}

QString QvnDocument::displayName() const {
    if (m_filePath) {
        return QFileInfo(*m_filePath).fileName();
    }
    return m_untitledName.isEmpty() ? QStringLiteral("Bez názvu") : m_untitledName;
}

bool QvnDocument::needsSaveAs() const {
    return !m_filePath || QFileInfo(*m_filePath).suffix().compare("jzt", Qt::CaseInsensitive) != 0;
}

bool QvnDocument::isModified() const {
    // Undoing back to the clean mark makes a document with a file unmodified again, while an
    // untitled one stays modified until saveAs() drops the flag.
    return m_unsaved || !m_undoStack->isClean();
}

void QvnDocument::announceModified() {
    const bool modified = isModified();
    if (modified != m_announcedModified) {
        // Stored before the signal goes out, so a slot that leads back here finds the current
        // state and does not emit twice.
        m_announcedModified = modified;
        emit modifiedChanged(modified);
    }
}

void QvnDocument::bumpRevision() {
    ++m_revision;
    emit revisionChanged(m_revision);
}

void QvnDocument::registerUndo(XmlNodePtr before, const QString& actionName) {
    bumpRevision();
    // The stack takes ownership of the command and drops the steps that could still be redone. The
    // push runs the command's first redo(), which changes nothing, so the revision raised above is
    // the single one for this edit.
    m_undoStack->push(new SnapshotCommand(*this, std::move(before), actionName));
}

void QvnDocument::raiseRevision() {
    bumpRevision();
}

std::optional<std::string> QvnDocument::writePinValue(std::int64_t moduleID, PinRef::Side side,
                                                      int index, const std::string& value) {
    const auto module = m_project.module(moduleID);
    if (!module) {
        return std::nullopt;
    }
    const auto pins = side == PinRef::Side::parameter ? module->paramPins() : module->inputPins();
    // The index counts from zero within the chosen side: with two pins, 0 and 1 pass while -1 and
    // 2 are refused. The negative test comes first because the cast would turn -1 into a huge
    // unsigned number.
    if (index < 0 || static_cast<std::size_t>(index) >= pins.size()) {
        return std::nullopt;
    }
    const XmlNodePtr& pin = pins[static_cast<std::size_t>(index)].node;
    std::string old = pin->attribute("VALUE").value_or("");
    pin->setAttribute(value, "VALUE");
    return old;
}

void QvnDocument::setPinValue(const QString& value, std::int64_t moduleID, PinRef::Side side,
                              int index) {
    // Normalised before the comparison below, so text that is typed differently but normalises to
    // the stored value makes no undo step.
    const std::string normalized = QvnProject::normalizeValue(toUtf8(value));
    const auto module = m_project.module(moduleID);
    if (!module) {
        return;
    }
    const auto pins = side == PinRef::Side::parameter ? module->paramPins() : module->inputPins();
    // A missing value counts as "", so clearing a pin that has none is no change.
    if (index < 0 || static_cast<std::size_t>(index) >= pins.size() ||
        pins[static_cast<std::size_t>(index)].value().value_or("") == normalized) {
        return;
    }
    // The optional can be dereferenced because the module and the index were just checked by the
    // same rules that writePinValue() applies.
    std::string old = *writePinValue(moduleID, side, index, normalized);
    bumpRevision();
    m_undoStack->push(
        new PinValueCommand(*this, moduleID, side, index, std::move(old), normalized));
}

std::optional<QString> QvnDocument::reload() {
    if (!m_filePath) {
        return QStringLiteral("Projekt ještě nebyl uložen do souboru.");
    }
    std::unique_ptr<QvnDocument> read;
    try {
        // The file is read into a separate document first. The live project is touched after the
        // whole read has succeeded, so an exception leaves it intact.
        read.reset(open(*m_filePath));
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    }
    m_project.replaceContents(*read->m_project.root());
    // The old steps describe contents that are gone. Clearing also makes the stack clean, which
    // ends the modified state through cleanChanged.
    m_undoStack->clear();
    bumpRevision();
    return std::nullopt;
}

std::optional<QString> QvnDocument::saveAs(const QString& path) {
    // The identity keys the history and must be in the file, so it is stored first.
    m_project.projectID();
    const std::string bytes = m_project.data(QvnProject::FileFormat::tarvik);

    if (const std::error_code error = AtomicFile::write(localPath(path), bytes)) {
        return QStringLiteral("Projekt nelze uložit do %1: %2")
            .arg(QFileInfo(path).fileName(), QString::fromStdString(systemErrorText(error)));
    }
    // The history receives the very bytes that were written to the file, and it is reached after
    // the write succeeded, so a failed save leaves no version behind.
    ProjectHistory::shared().save(bytes, m_project, "", ProjectHistory::Clock::now(),
                                  std::chrono::seconds(60));

    const QString absolute = QFileInfo(path).absoluteFilePath();
    // An empty m_filePath differs from any path, so the first save always emits; saving again to
    // the same file does not.
    if (m_filePath != absolute) {
        m_filePath = absolute;
        emit filePathChanged();
    }
    m_unsaved = false;
    m_undoStack->setClean();
    // setClean() emits nothing when the stack is already clean, as with an untitled document that
    // was never edited. This call reports that case, and after an emitted cleanChanged it finds
    // nothing new to say.
    announceModified();
    return std::nullopt;
}

} // namespace tarvik

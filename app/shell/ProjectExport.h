#pragma once

#include "shell/EditorTargets.h"
#include "shell/KalmetExport.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace tarvik {

class QvnDocument;

/// The exports of one project window: the PLC variable list, the program image, the project
/// in the older editor's format and the Kalmet file set. Each asks for the target file, makes
/// the content and writes every file through a temporary file renamed into place, so a failed
/// export never leaves a half-written file behind. A program with compiler errors is refused
/// with an alert: its variable list and image would not match any program the board can run.
class ProjectExport : public QObject {
    Q_OBJECT

public:
    /// The dialogs and the sound the exports use; tests replace them.
    struct Dialogs {
        /// The save panel, proposing the file (in the document's folder when it has one) and
        /// showing the message when there is one; the chosen path, empty when cancelled.
        std::function<QString(QWidget* parent, const QString& proposedPath,
                              const std::optional<QString>& message)>
            chooseTarget;
        /// An alert with a title, a text, details behind a button when there are any, and one
        /// button.
        std::function<void(QWidget* parent, const QString& title, const QString& text,
                           const QString& details)>
            alert;
        /// Whether the Kalmet export may replace these files that lie beside the chosen one.
        std::function<bool(QWidget* parent, const QStringList& files)> confirmReplace;
        /// The system alert sound of a failed write.
        std::function<void()> beep;
    };

    /// `window` parents the dialogs and owns the exports.
    ProjectExport(QvnDocument& document, QWidget* window,
                  KalmetWriter writeKalmet = writeKalmetFiles);

    Dialogs& dialogs() { return m_dialogs; }

    /// The file name the panel proposes: the document's file name with the kind's extension in
    /// place of its own, or "projekt" with it for a document never saved.
    static QString proposedName(const std::optional<QString>& filePath, ExportKind kind);
    /// Exports the project in the kind; everything it has to say it says itself.
    void run(ExportKind kind);

private:
    QWidget* window() const;
    /// The compiled content of the variable list or the image; none, after the alert, when the
    /// program has errors.
    std::optional<QByteArray> compiledContent(ExportKind kind);
    void exportKalmet(const QString& path);

    QvnDocument& m_document;
    KalmetWriter m_writeKalmet;
    Dialogs m_dialogs;
};

} // namespace tarvik

/*
 * Exports a project to a file the user picks, in one of four kinds. Control starts in run, which
 * asks for the target first and makes the content afterwards, so compiler errors show up only once
 * a path is chosen. Three kinds yield a single byte array that run writes itself, while the Kalmet
 * kind branches off to a writer that produces several files. User interaction goes through the
 * replaceable functions in m_dialogs, whose defaults are the exec functions below.
 */
#include "shell/ProjectExport.h"

#include "compiler/VariableExport.h"
#include "shell/ProgramCompile.h"
#include "shell/QvnDocument.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>

namespace tarvik {

namespace {

QString extension(ExportKind kind) {
    switch (kind) {
    case ExportKind::variables:
        return QStringLiteral("csv");
    case ExportKind::binary:
        return QStringLiteral("bin");
    case ExportKind::qvn:
        return QStringLiteral("qvn");
    case ExportKind::kalmet:
        return QStringLiteral("kvp");
    }
    // Reached only by a value outside the enumerators; the switch has no default, so compilers
    // that check enum switches can point out a kind left out.
    return {};
}

// The result also decides which panel appears: kinds without a message keep the platform's own
// save panel.
std::optional<QString> panelMessage(ExportKind kind) {
    switch (kind) {
    case ExportKind::qvn:
        return QStringLiteral("Projekt ve formátu Fenwor. Nepájivé pole a vizualizace Orvane v "
                              "něm Fenwor nepřečte.");
    case ExportKind::kalmet:
        return QStringLiteral("Vedle .kvp vzniknou i tabulky signálů .dbf a .csv pro Kalmet.");
    case ExportKind::variables:
    case ExportKind::binary:
        break;
    }
    return std::nullopt;
}

// QSaveFile writes to a temporary file and replaces the target only in commit. If opening fails or
// the write is short, the && chain stops before commit, and the destructor discards the temporary
// file, leaving an existing target as it was.
bool writeAtomically(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

QString execSavePanel(QWidget* parent, const QString& proposedPath,
                      const std::optional<QString>& message) {
    QFileDialog panel(parent, QStringLiteral("Exportovat"));
    panel.setAcceptMode(QFileDialog::AcceptSave);
    panel.setFileMode(QFileDialog::AnyFile);
    panel.selectFile(proposedPath);
    if (message) {
        // The platform panel has no place for a message; the panel of Qt shows it below.
        panel.setOption(QFileDialog::DontUseNativeDialog);
        // If the dialog's layout is not a grid, the cast gives null and the panel opens without
        // the message. The label goes to row rowCount(), the first one past the existing rows, and
        // spans every column.
        if (auto* grid = qobject_cast<QGridLayout*>(panel.layout())) {
            auto* label = new QLabel(*message, &panel);
            label->setWordWrap(true);
            grid->addWidget(label, grid->rowCount(), 0, 1, grid->columnCount());
        }
    }
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty()) {
        return {};
    }
    return panel.selectedFiles().constFirst();
}

void execAlert(QWidget* parent, const QString& title, const QString& text, const QString& details) {
    QMessageBox box(QMessageBox::Information, title, title, QMessageBox::Ok, parent);
    box.setInformativeText(text);
    box.setDetailedText(details);
    box.exec();
}

// Returns true only for the replace button. Escape or closing the box counts as the reject button,
// so the files are kept.
bool execConfirmReplace(QWidget* parent, const QStringList& files) {
    QStringList names;
    for (const QString& file : files) {
        names.append(QFileInfo(file).fileName());
    }
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Nahradit soubory?"),
                    QStringLiteral("Soubory už existují: ") + names.join(QStringLiteral(", ")),
                    QMessageBox::NoButton, parent);
    box.setInformativeText(QStringLiteral("Export pro Kalmet je přepíše."));
    QPushButton* replace = box.addButton(QStringLiteral("Nahradit"), QMessageBox::DestructiveRole);
    box.addButton(QStringLiteral("Zrušit"), QMessageBox::RejectRole);
    box.exec();
    return box.clickedButton() == replace;
}

} // namespace

// The dialogs are filled by position, in the order the struct declares them: target, alert,
// confirmation, beep.
ProjectExport::ProjectExport(QvnDocument& document, QWidget* window, KalmetWriter writeKalmet)
    : QObject(window), m_document(document),
      m_writeKalmet(std::move(writeKalmet)), m_dialogs{execSavePanel, execAlert, execConfirmReplace,
                                                       [] { QApplication::beep(); }} {}

// The constructor takes a QWidget as parent, so the cast recovers that same window and no second
// pointer is stored.
QWidget* ProjectExport::window() const {
    return qobject_cast<QWidget*>(parent());
}

// Only the last suffix is dropped: "hala.v2.qvn" exported as a binary proposes "hala.v2.bin". A
// missing path or an empty base name, as in ".qvn", gives "projekt.bin".
QString ProjectExport::proposedName(const std::optional<QString>& filePath, ExportKind kind) {
    const QString base = filePath ? QFileInfo(*filePath).completeBaseName() : QString();
    return (base.isEmpty() ? QStringLiteral("projekt") : base) + QLatin1Char('.') + extension(kind);
}

void ProjectExport::run(ExportKind kind) {
    const std::optional<QString>& file = m_document.filePath();
    const QString name = proposedName(file, kind);
    // A saved document proposes a path in its own folder, such as "/data/hala.csv" for
    // "/data/hala.qvn". An unsaved one proposes a bare name and leaves the folder to the panel.
    const QString path = m_dialogs.chooseTarget(
        window(), file ? QFileInfo(*file).dir().filePath(name) : name, panelMessage(kind));
    if (path.isEmpty()) {
        return;
    }
    std::optional<QByteArray> content;
    switch (kind) {
    case ExportKind::variables:
    case ExportKind::binary:
        content = compiledContent(kind);
        break;
    case ExportKind::qvn:
        content = QByteArray::fromStdString(m_document.project().data(QvnProject::FileFormat::qvn));
        break;
    case ExportKind::kalmet:
        exportKalmet(path);
        // Returns early because the Kalmet writer has written its files and the user has already
        // been told the outcome.
        return;
    }
    // Missing content means compiledContent has shown its alert, so only a failed write beeps.
    if (content && !writeAtomically(path, *content)) {
        m_dialogs.beep();
    }
}

// Compiles the project anew on each call, so the result reflects the document as it is now,
// including unsaved edits.
std::optional<QByteArray> ProjectExport::compiledContent(ExportKind kind) {
    QvnProject& project = m_document.project();
    const CompiledProgram program = compileProject(project);
    if (!program.errors.empty()) {
        QStringList errors;
        for (const std::string& error : program.errors) {
            errors.append(QString::fromStdString(error));
        }
        m_dialogs.alert(window(), QStringLiteral("Program obsahuje chyby"),
                        QStringLiteral("Soubor nevznikl. Oprav nejdřív tyto chyby:\n") +
                            errors.join(QLatin1Char('\n')),
                        QString());
        return std::nullopt;
    }
    const std::vector<std::uint8_t> bytes =
        kind == ExportKind::binary ? program.image : VariableExport::fileData(project, program);
    // This constructor copies the bytes, so the result stays valid after the local vector is
    // destroyed.
    return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
}

void ProjectExport::exportKalmet(const QString& path) {
    QStringList existing;
    for (const QString& file : kalmetFiles(path)) {
        // The chosen file is left out because the save panel asks about overwriting it by default.
        // If both it and a table beside it exist, only the table is listed here.
        if (file != QFileInfo(path).absoluteFilePath() && QFileInfo::exists(file)) {
            existing.append(file);
        }
    }
    if (!existing.isEmpty() && !m_dialogs.confirmReplace(window(), existing)) {
        return;
    }
    // The export is quick enough for the main thread; the cursor says it is at work.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // An empty result means the writing failed; a report whose written flag is false means that
    // nothing was exported, and gets its own title below.
    const std::optional<OrvaneImportReport> report = m_writeKalmet(m_document.project(), path);
    QApplication::restoreOverrideCursor();
    if (!report) {
        m_dialogs.alert(window(), QStringLiteral("Soubory pro Kalmet se nepodařilo zapsat"),
                        QFileInfo(path).absolutePath(), QString());
        return;
    }
    const QStringList lines = reportLines(*report);
    // The first kalmetShownLines lines form the text and the rest become the details. A shorter
    // list is fine: the first mid returns all of it, the second nothing, leaving the details
    // empty.
    m_dialogs.alert(window(),
                    report->written ? QStringLiteral("Vyexportováno pro Kalmet")
                                    : QStringLiteral("Pro Kalmet se nic nevyexportovalo"),
                    lines.empty()
                        ? QStringLiteral("Všechny prvky vizualizace se převedly.")
                        : QStringList(lines.mid(0, kalmetShownLines)).join(QLatin1Char('\n')),
                    QStringList(lines.mid(kalmetShownLines)).join(QLatin1Char('\n')));
}

} // namespace tarvik

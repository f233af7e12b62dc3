/*
 * Imports a Kalmet project file into the open document without blocking the window. The main
 * thread picks the file, collects the offered signals and shows progress, while a background call
 * reads the files and converts them. The outcome comes back to the main thread, which alone
 * touches the document and dialogs. A shared stop flag carries cancellation to the worker, and the
 * outcomes handled here, whether success, failure or cancellation, end by emitting finished().
 */
#include "window/KalmetImportCommand.h"

#include "Error.h"
#include "FileBytes.h"
#include "SystemErrorText.h"
#include "account/BackgroundCall.h"
#include "interchange/DfmReader.h"
#include "interchange/KalmetSignals.h"
#include "shell/KalmetExport.h"
#include "shell/QvnDocument.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QProgressDialog>

#include <filesystem>
#include <new>
#include <span>

namespace tarvik {

namespace {

// Title shared by failures and by a conversion that ended without a document.
const QString nothingImported = QStringLiteral("Z Kalmetu se nic nenaimportovalo");

std::string fileName(const std::filesystem::path& path) {
    return path.filename().string();
}

// The whole file, at most maxFileSize bytes; a Czech error otherwise.
std::string readBounded(const std::filesystem::path& path) {
    std::error_code error;
    // The overload with an error code does not throw. When the size can't be read the check is
    // skipped, and the read below reports the actual problem.
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    // Checked before reading, so an oversized file is never loaded into memory. A file of exactly
    // maxFileSize bytes still passes.
    if (!error && size > KalmetImportCommand::maxFileSize) {
        throw Error("Soubor " + fileName(path) + " je větší než 64 MiB, takový nenačtu.");
    }
    std::string bytes;
    error = FileBytes::read(path, bytes);
    if (error) {
        throw Error("Soubor " + fileName(path) +
                    " se nepodařilo přečíst: " + systemErrorText(error) + ".");
    }
    return bytes;
}

// The span only borrows the bytes, so the string must outlive every use of it.
std::span<const std::uint8_t> span(const std::string& bytes) {
    return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

// The signal table beside the project: the .dbf, else the .csv; none with a line saying why.
std::vector<KalmetSignal> signalTable(const std::filesystem::path& project,
                                      std::vector<std::string>& lines) {
    // The first table that exists decides. With both a .dbf and a .csv present, a .dbf that can't
    // be parsed gives no signals, and the .csv is not tried.
    for (const char* extension : {".dbf", ".csv"}) {
        const auto table = std::filesystem::path(project).replace_extension(extension);
        if (!std::filesystem::exists(table)) {
            continue;
        }
        // Read outside the try block on purpose of the result: a table that is too large or can't
        // be read fails the whole import, while one that merely can't be parsed adds a report line
        // and the import goes on without signals.
        const std::string bytes = readBounded(table);
        try {
            // Comparing through string_view compares the characters; two plain char pointers would
            // compare addresses.
            return extension == std::string_view(".dbf") ? KalmetSignals::parseDbf(span(bytes))
                                                         : KalmetSignals::parseCsv(span(bytes));
        } catch (const KalmetSignalsError&) {
            lines.push_back("Tabulka signálů " + fileName(table) +
                            " se nedá přečíst, prvky zůstanou bez signálů.");
            return {};
        }
    }
    lines.push_back(
        "Tabulka signálů (.dbf ani .csv) vedle projektu chybí, prvky zůstanou bez signálů.");
    return {};
}

} // namespace

KalmetImportCommand::KalmetImportCommand(QWidget* window) : QObject(window), m_window(window) {
    m_dialogs.chooseFile = [](QWidget* parent) {
        return QFileDialog::getOpenFileName(parent, QStringLiteral("Importovat z Kalmetu"),
                                            QString(), QStringLiteral("Projekt Kalmetu (*.kvp)"));
    };
    m_dialogs.alert = [](QWidget* parent, const QString& title, const QString& text,
                         const QString& details) {
        QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok, parent);
        box.setDetailedText(details);
        box.exec();
    };
}

void KalmetImportCommand::run(QvnDocument& document) {
    if (running()) {
        return;
    }
    // The file dialog returns an empty path when the user cancels it, and then nothing starts and
    // finished() is not emitted.
    const QString path = m_dialogs.chooseFile(m_window);
    if (!path.isEmpty()) {
        importFile(document, path);
    }
}

void KalmetImportCommand::importFile(QvnDocument& document, const QString& path) {
    if (running()) {
        return;
    }
    // The worker holds its own reference to the flag, so it can go on reading it after close() has
    // dropped this one.
    m_stop = std::make_shared<std::atomic<bool>>(false);
    m_progress = new QProgressDialog(QStringLiteral("Načítám projekt z Kalmetu…"),
                                     QStringLiteral("Zrušit"), 0, 100, m_window);
    m_progress->setWindowModality(Qt::WindowModal);
    m_progress->setMinimumDuration(0);
    // Without these two settings the dialog would reset and hide itself on reaching 100 percent,
    // though the result may not have arrived yet. close() ends it instead.
    m_progress->setAutoClose(false);
    m_progress->setAutoReset(false);
    connect(m_progress, &QProgressDialog::canceled, this, &KalmetImportCommand::cancel);
    m_progress->show();

    // The project belongs to the main thread: its offered signals are taken here.
    std::vector<OrvaneSignal> offered = KalmetImporter::offeredSignals(document.project());
    const std::filesystem::path file = path.toStdString();
    // Captured by the worker but examined only in calls posted to the main thread, where it reads
    // null once the dialog is deleted.
    QPointer<QProgressDialog> progress = m_progress;
    auto work = [file, offered = std::move(offered), stop = m_stop, progress] {
        std::vector<std::string> lines;
        const std::string text = DfmReader::text(readBounded(file));
        const std::vector<KalmetSignal> table = signalTable(file, lines);
        // The dialog hears of whole percents only, so a large form does not flood the queue.
        auto shown = std::make_shared<int>(-1);
        KalmetImporter::Result result = KalmetImporter::convert(
            text, table, offered, [stop, progress, shown](std::size_t done, std::size_t total) {
                // An empty total counts as complete, which also avoids dividing by zero. Otherwise
                // the fraction is cut off: 37 of 200 gives 3700 / 200 = 18.
                const int percent = total == 0 ? 100 : static_cast<int>(done * 100 / total);
                if (percent != *shown) {
                    *shown = percent;
                    // Widgets may be touched only on the main thread, so the percentage is posted
                    // there. A late update finds the pointer null and does nothing.
                    postToMainThread([progress, percent] {
                        if (progress) {
                            progress->setValue(percent);
                        }
                    });
                }
                // Returning false asks the conversion to stop, so a cancellation takes effect at
                // its next progress report.
                return !stop->load();
            });
        // What the table lacked matters only to a document that is stored.
        if (result.document) {
            // Table messages go in front, so they are among the first lines shown and not pushed
            // into the details by a long report.
            result.report.lines.insert(result.report.lines.begin(), lines.begin(), lines.end());
        }
        return result;
    };
    // The document may be closed while the worker runs; the pointer then turns null and the result
    // is dropped.
    QPointer<QvnDocument> target = &document;
    runInBackground(this, std::move(work), [this, target](Outcome<KalmetImporter::Result> outcome) {
        // Must be read before close(), which resets m_stop.
        const bool stopped = m_stop->load();
        close();
        if (stopped || !target) {
            emit finished();
            return;
        }
        if (!outcome.ok()) {
            // Rethrowing lets the handlers tell exception types apart. bad_alloc has to come
            // first, because it is itself a std::exception.
            try {
                std::rethrow_exception(outcome.error);
            } catch (const std::bad_alloc&) {
                // Reading the files ran out of memory; the conversion reports that itself.
                fail(QStringLiteral("Na načtení souboru z Kalmetu nezbývá dost paměti."));
            } catch (const std::exception& error) {
                fail(QString::fromUtf8(error.what()));
            }
            return;
        }
        done(target, *outcome.value);
    });
}

// Only raises the flag; the dialog and flag are cleaned up when the background call reports back.
// With no import under way there is no flag and nothing happens.
void KalmetImportCommand::cancel() {
    if (m_stop) {
        m_stop->store(true);
    }
}

void KalmetImportCommand::close() {
    m_stop.reset();
    if (m_progress) {
        m_progress->hide();
        m_progress->deleteLater();
    }
}

void KalmetImportCommand::done(QvnDocument* document, const KalmetImporter::Result& result) {
    if (result.document && !result.cancelled) {
        QvnProject& project = document->project();
        // Copied before the imported document is set, so that undo restores the project without
        // it.
        XmlNodePtr before = project.root()->copy();
        project.setOrvaneDocument(
            std::vector<std::uint8_t>(result.document->begin(), result.document->end()));
        document->registerUndo(std::move(before), QStringLiteral("Import z Kalmetu"));
    }
    const QStringList lines = reportLines(result.report);
    // A report of up to shownLines lines fits wholly in the message and leaves the details empty;
    // only the lines beyond that go into the details.
    const QString text = lines.isEmpty() ? QStringLiteral("Všechny prvky se převedly.")
                                         : QStringList(lines.mid(0, shownLines)).join('\n');
    m_dialogs.alert(m_window,
                    result.document ? QStringLiteral("Importováno z Kalmetu") : nothingImported,
                    text, QStringList(lines.mid(shownLines)).join('\n'));
    emit finished();
}

// Leaves the document untouched and registers no undo step.
void KalmetImportCommand::fail(const QString& message) {
    m_dialogs.alert(m_window, nothingImported, message, QString());
    emit finished();
}

} // namespace tarvik

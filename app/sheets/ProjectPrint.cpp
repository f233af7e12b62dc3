/*
 * Draws the visible pages of a project onto any paged device, and uses that one path for the
 * printer and for PDF files. paintPages maps a sheet measured in points onto the device's page and
 * calls paintPage for each caption; paintPage works in points alone and knows nothing of the
 * device. printProject passes it a printer, while renderProjectPDF passes a writer into memory,
 * whose bytes saveProjectPDF then stores. Dialogs, messages and opening the file go through Seams,
 * so the flow itself has no direct tie to the desktop.
 */
#include "sheets/ProjectPrint.h"

#include "AtomicFile.h"
#include "SystemErrorText.h"
#include "canvas/GraphicsGeometry.h"
#include "canvas/PageGeometry.h"
#include "canvas/PageLayout.h"
#include "canvas/SheetRenderer.h"
#include "project/QvnProject.h"
#include "sheets/PrintLayout.h"

#include <QApplication>
#include <QBuffer>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>

namespace tarvik::ProjectPrint {

namespace {

const QString noVisiblePage = QStringLiteral("Projekt nemá žádný viditelný list.");

/// Shows the wait cursor while the pages are drawn.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    // Qt stacks override cursors and needs one restore for each set; a copy would restore a second
    // time.
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

QFont headerFont(QFont::Weight weight) {
    QFont font = QApplication::font();
    // A pixel size is in painter units, here paper points, so the text scales with the sheet and
    // fits the 16 point header line. A point size would also depend on the device's resolution.
    font.setPixelSize(10);
    font.setWeight(weight);
    return font;
}

/// What the page holds: its drawing objects, blocks and wires; null when it holds nothing. (The
/// editor's own bounds give room around the content and a default area for an empty page.)
QRectF contentBounds(QvnProject& project, const QString& caption, const PageLayout& layout) {
    QRectF bounds;
    for (const GraphicsGeometry::Item& item : GraphicsGeometry(project, caption).items) {
        bounds = bounds.united(item.frame);
    }
    for (const auto& [id, block] : layout.blocks) {
        bounds = bounds.united(block.frame);
    }
    for (const WireLayout& wire : layout.wires) {
        for (const QPointF& point : wire.path) {
            // A bare point makes a null rectangle, which united ignores; the tiny size makes each
            // bend of a wire count, even on a page that holds only wires.
            bounds = bounds.united(QRectF(point, QSizeF(0.01, 0.01)));
        }
    }
    return bounds;
}

/// One paper page in paper points: white, the header line, the drawing.
void paintPage(QPainter& painter, QvnProject& project, const QString& caption, const QString& title,
               const QSizeF& paper) {
    painter.fillRect(QRectF(QPointF(0, 0), paper), Qt::white);
    const PageLayout layout = PageGeometry::forEditor().page(project, caption);
    const PrintLayout print =
        PrintLayout::forBounds(contentBounds(project, caption, layout), paper);

    const QRectF header(PrintLayout::margin, PrintLayout::margin,
                        paper.width() - 2 * PrintLayout::margin, PrintLayout::headerHeight);
    painter.setPen(Qt::black);
    painter.setFont(headerFont(QFont::DemiBold));
    painter.drawText(header, Qt::AlignLeft | Qt::AlignVCenter, title);
    painter.setFont(headerFont(QFont::Normal));
    painter.drawText(header, Qt::AlignRight | Qt::AlignVCenter, caption);

    painter.save();
    const QRectF drawing = print.drawingRect();
    // Read from the last call to the first: the content's corner moves to the origin, is scaled,
    // then moves to the drawing's corner. With content starting at (-10, -10), scale 1.5 and the
    // drawing at (28, 50), page point (0, 0) lands at (43, 65).
    painter.translate(drawing.topLeft());
    painter.scale(print.scale, print.scale);
    painter.translate(-print.content.topLeft());
    SheetState state;
    state.printing = true;
    state.dark = false;
    SheetRenderer(painter, layout, project, caption, std::move(state)).draw(print.content);
    painter.restore();
}

} // namespace

// The first call creates the printer, so the application object must already exist. Later calls
// return the same object, and the caller must not delete it.
QPrinter& sharedPrinter() {
    // Kept to the very end: a printer must not be torn down after the application object.
    static QPrinter* printer = new QPrinter(QPrinter::HighResolution);
    return *printer;
}

// The print and save dialogs capture the window as a plain pointer, so it must outlive the
// returned functions.
Seams desktopSeams(QWidget* window, std::function<void(const QString&)> message,
                   std::function<void(const QString&)> note) {
    return {
        .printDialog =
            [window](QPrinter& printer) {
                QPrintDialog dialog(&printer, window);
                return dialog.exec() == QDialog::Accepted;
            },
        .saveDialog = [window](const QString& proposedName) -> std::optional<QString> {
            QFileDialog dialog(window, QStringLiteral("Uložit PDF"));
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.setNameFilter(QStringLiteral("PDF (*.pdf)"));
            dialog.setDefaultSuffix(QStringLiteral("pdf"));
            dialog.selectFile(proposedName);
            if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
                return std::nullopt;
            }
            return dialog.selectedFiles().constFirst();
        },
        .open = [](const QUrl& file) { return QDesktopServices::openUrl(file); },
        .message = std::move(message),
        .note = std::move(note),
    };
}

QStringList printedPages(QvnProject& project) {
    QStringList captions;
    for (const QvnPage& page : project.pages()) {
        const std::string caption = page.caption();
        // Either source can hide a page: its own HIDDEN attribute or the project's answer for the
        // caption. A page without the attribute counts as not hidden by it.
        if (page.node->boolAttribute("HIDDEN").value_or(false) || project.isPageHidden(caption)) {
            continue;
        }
        captions.append(QString::fromStdString(caption));
    }
    return captions;
}

bool paintPages(QvnProject& project, const QString& title, PaperSize paper,
                QPagedPaintDevice& device) {
    const QStringList pages = printedPages(project);
    if (pages.isEmpty()) {
        return false;
    }
    const WaitCursor wait;
    const QSizeF points = PrintLayout::paperPoints(paper);
    QPainter painter(&device);
    painter.setRenderHint(QPainter::Antialiasing);
    // The viewport is in device pixels, so the mapping is known only once the painter is on the
    // device. It is computed once and used for all pages.
    const QTransform fit = PrintLayout::fitOnto(
        points, QSizeF(painter.viewport().width(), painter.viewport().height()));
    bool first = true;
    for (const QString& caption : pages) {
        // The device starts with a page already open; calling newPage before the first caption
        // would leave a blank sheet in front.
        if (!first) {
            device.newPage();
        }
        first = false;
        painter.save();
        // Sets the whole transform instead of adding to it, so each page starts from the same
        // mapping and paintPage can draw in points.
        painter.setTransform(fit);
        paintPage(painter, project, caption, title, points);
        painter.restore();
    }
    return true;
}

QByteArray renderProjectPDF(QvnProject& project, const QString& title, PaperSize paper) {
    // Checked before the writer exists, so that the empty array is a clear sign of nothing to
    // print.
    if (printedPages(project).isEmpty()) {
        return {};
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        // At 72 dots per inch one device unit is one point, so the fit onto a page of the same
        // size has scale 1.
        writer.setResolution(72);
        // ExactMatch keeps Qt from replacing the size with a standard one that is merely close.
        writer.setPageSize(QPageSize(PrintLayout::paperPoints(paper), QPageSize::Point, {},
                                     QPageSize::ExactMatch));
        // The size is already wider than high; Landscape would swap its sides and stand the page
        // upright.
        writer.setPageOrientation(QPageLayout::Portrait);
        // PrintLayout already leaves its own margins, so the writer must add none.
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("Tarvik"));
        paintPages(project, title, paper, writer);
    }
    return bytes;
}

void printProject(QvnProject& project, const QString& title, PaperSize paper, QPrinter& printer,
                  const Seams& seams) {
    // Without a visible page the user gets the message at once, not after going through the
    // dialog.
    if (printedPages(project).isEmpty()) {
        seams.message(noVisiblePage);
        return;
    }
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setDocName(title);
    if (!seams.printDialog(printer)) {
        return;
    }
    // The project's paper size sets the layout, and the dialog's choice sets the device page. If
    // they differ, as with an A3 layout on A4 paper, fitOnto shrinks the sheet to fit.
    paintPages(project, title, paper, printer);
}

void saveProjectPDF(QvnProject& project, const QString& title, PaperSize paper, const Seams& seams,
                    const QString& folder) {
    const QString name = title + QStringLiteral(".pdf");
    // With a folder the dialog is offered a full path, otherwise just the file name.
    const std::optional<QString> path =
        seams.saveDialog(folder.isEmpty() ? name : QDir(folder).filePath(name));
    if (!path) {
        return;
    }
    const QByteArray bytes = renderProjectPDF(project, title, paper);
    if (bytes.isEmpty()) {
        // Nothing would be written over the chosen file.
        seams.message(noVisiblePage);
        return;
    }
    const std::error_code failure =
        AtomicFile::write(path->toStdString(), std::string_view(bytes.constData(), bytes.size()));
    if (failure) {
        seams.message(QStringLiteral("PDF se nepodařilo uložit: ") +
                      QString::fromStdString(systemErrorText(failure)));
        return;
    }
    // Only the text shown to the user gets native separators; the URL is built from the path as
    // chosen.
    const QString shown = QDir::toNativeSeparators(*path);
    seams.note(QStringLiteral("PDF uloženo: ") + shown);
    // The file is already saved here, so a failure to open it produces a message with its location
    // and leaves the file in place.
    if (!seams.open(QUrl::fromLocalFile(*path))) {
        seams.message(QStringLiteral("PDF je uložené, prohlížeč PDF se ale nepodařilo otevřít. "
                                     "Najdeš ho tady:\n\n") +
                      shown);
    }
}

} // namespace tarvik::ProjectPrint

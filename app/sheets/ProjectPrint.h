#pragma once

#include "shell/PaperSize.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

class QPagedPaintDevice;
class QPainter;
class QPrinter;
class QWidget;

namespace tarvik {

class QvnProject;

/// Prints a project: one landscape page per visible project page, with the title and the
/// page's caption above the drawing, in the light colours whatever the appearance.
namespace ProjectPrint {

/// What printing and saving ask of the desktop; tests put their own in.
struct Seams {
    /// Shows the print dialog for the printer; true when the user confirmed.
    std::function<bool(QPrinter& printer)> printDialog;
    /// Asks where to save, proposing the name or the whole path; none when cancelled.
    std::function<std::optional<QString>(const QString& proposedName)> saveDialog;
    /// Opens a saved file with the desktop's application for it; false when none opened.
    std::function<bool(const QUrl& file)> open;
    /// Tells the user something went wrong.
    std::function<void(const QString& message)> message;
    /// Tells the user in passing how a job ended (the window's status line).
    std::function<void(const QString& note)> note;
};

/// The printer of the application: its settings stay from one print job to the next.
QPrinter& sharedPrinter();
/// The dialogs and the opener of the desktop, parented to the window.
Seams desktopSeams(QWidget* window, std::function<void(const QString&)> message,
                   std::function<void(const QString&)> note);

/// The captions printed, in project order: every page that is not hidden.
QStringList printedPages(QvnProject& project);
/// Draws the printed pages on the device, each paper page fitted onto the device's page; false
/// when there is nothing to print.
bool paintPages(QvnProject& project, const QString& title, PaperSize paper,
                QPagedPaintDevice& device);
/// The printout as a PDF document; empty when no page is visible (a PDF needs a page).
QByteArray renderProjectPDF(QvnProject& project, const QString& title, PaperSize paper);
/// Prints on the printer after its dialog; the printer is turned to landscape first.
void printProject(QvnProject& project, const QString& title, PaperSize paper, QPrinter& printer,
                  const Seams& seams);
/// Saves the printout as a PDF file the user chooses, proposed in the project's folder when it
/// has one, then opens it; a failed write keeps the old file, says why and opens nothing.
void saveProjectPDF(QvnProject& project, const QString& title, PaperSize paper, const Seams& seams,
                    const QString& folder = {});

} // namespace ProjectPrint

} // namespace tarvik

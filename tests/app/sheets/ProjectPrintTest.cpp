/*
 * Checks how a project is laid out on paper, rendered to PDF, printed and saved. The layout tests
 * are plain arithmetic; the others build a small project, write the PDF into a temporary folder
 * and inspect it with poppler's pdfinfo and pdftoppm, which must be installed. Pages are
 * rasterised at one pixel per point, so layout coordinates serve directly as pixel positions.
 * Dialogs, the viewer and messages are reached through the callbacks in Seams, which the tests
 * replace with lambdas.
 */
#include "sheets/ProjectPrint.h"

#include "SheetTestSupport.h"

#include "sheets/PrintLayout.h"
#include "shell/Appearance.h"

#include <QFile>
#include <QImage>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace tarvik {
namespace {

// The accented letters make the title a Unicode check as well, since it passes through the PDF's
// metadata and the proposed file name.
const QString title = QStringLiteral("Žluťoučký kůň");

/// A project of three pages, the middle one hidden: a 2000 x 500 rectangle on the first, an
/// empty third page.
struct PrintFixture : test::SheetDocument {
    QTemporaryDir folder;

    void SetUp() override {
        // The base fixture has already added a page, which would otherwise be printed as well.
        // After this the inherited page name refers to a page that no longer exists.
        project().pagesElement()->children.clear();
        project().addPage(std::string("Široký"));
        project().addPage(std::string("Skrytý"));
        project().addPage(std::string("Prázdný"));
        project().setPageHidden("Skrytý", true);
        project().newGraphic(GraphicKind::rectangle, "Široký", {{0, 0}, {2000, 500}});
        project().newGraphic(GraphicKind::rectangle, "Skrytý", {{0, 0}, {50, 50}});
    }
    // The file is closed when the local QFile goes out of scope, so the data is on disk before a
    // tool reads it. Calls with the same name overwrite each other.
    QString write(const QByteArray& bytes, const QString& name = QStringLiteral("tisk.pdf")) {
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }
    /// The output of a poppler tool run on a file.
    static QString run(const QString& program, const QStringList& arguments) {
        QProcess process;
        process.start(program, arguments);
        // A timeout or a non-zero exit code marks the test as failed but does not stop it;
        // whatever output there was is still returned.
        EXPECT_TRUE(process.waitForFinished(30000)) << program.toStdString();
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        return QString::fromUtf8(process.readAllStandardOutput());
    }
    static QString info(const QString& pdf, const char* field) {
        // With the multiline option, ^ and $ match at each line, so "Pages:   2" yields "2". A
        // field that is not found yields an empty string, which fails the comparisons made with
        // it.
        const QRegularExpression line(QStringLiteral("^%1:\\s*(.*)$").arg(field),
                                      QRegularExpression::MultilineOption);
        return line.match(run("pdfinfo", {pdf})).captured(1).trimmed();
    }
    /// The pages as 72 dpi pictures: one pixel per point.
    QList<QImage> pictures(const QString& pdf) {
        const QString prefix = folder.filePath("strana");
        run("pdftoppm", {"-r", "72", "-png", pdf, prefix});
        QList<QImage> images;
        // pdftoppm numbers its files from 1, and the loop ends at the first number without a file.
        // It pads the numbers with zeros once there are ten or more pages, so this works for short
        // documents only.
        for (int page = 1; QFile::exists(prefix + QStringLiteral("-%1.png").arg(page)); ++page) {
            images.append(QImage(prefix + QStringLiteral("-%1.png").arg(page)));
        }
        return images;
    }
    // One dark pixel is enough. Grey levels from 200 up count as blank, so faint lines and light
    // antialiasing are ignored. QRect's bottom and right are inclusive, hence the <= in both
    // loops.
    static bool inked(const QImage& image, const QRect& area) {
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                if (qGray(image.pixel(x, y)) < 200) {
                    return true;
                }
            }
        }
        return false;
    }
};

TEST(PrintLayoutTest, ContentIsPaddedAndScaledToFitAtMostOneAndAHalf) {
    const QSizeF a4 = PrintLayout::paperPoints(PaperSize::a4);
    // Bounds grow by 10 on each side, and the smaller of the two fits is taken, up to 1.5. The
    // paper leaves 786 by 517 points for the drawing: 2020 x 520 is limited by width, 320 x 1020
    // by height, and 100 x 50 would fit at 7.86 and is capped. Empty bounds stand for a 100 x 100
    // area.
    const struct {
        QRectF bounds;
        QRectF content;
        double scale;
    } cases[] = {
        {QRectF(), {0, 0, 100, 100}, 1.5},
        {{0, 0, 2000, 500}, {-10, -10, 2020, 520}, 786.0 / 2020},
        {{40, 40, 80, 30}, {30, 30, 100, 50}, 1.5},
        {{0, 0, 300, 1000}, {-10, -10, 320, 1020}, 517.0 / 1020},
    };
    for (const auto& c : cases) {
        const PrintLayout layout = PrintLayout::forBounds(c.bounds, a4);
        EXPECT_EQ(layout.content, c.content);
        EXPECT_DOUBLE_EQ(layout.scale, c.scale);
    }
    const PrintLayout wide = PrintLayout::forBounds({0, 0, 2000, 500}, a4);
    EXPECT_DOUBLE_EQ(wide.drawingRect().width(), 786);
    // The drawing starts 28 points from the left, and 28 + 786 + 28 gives the 842 points of the
    // paper. The top offset is larger because the header sits above the drawing.
    EXPECT_EQ(wide.drawingRect().topLeft(), QPointF(28, 50));
    EXPECT_EQ(PrintLayout::forBounds(QRectF(), a4).drawingRect().size(), QSizeF(150, 150));
}

TEST(PrintLayoutTest, PaperPagesFitDevicePagesTurningOnPortrait) {
    const QSizeF paper(842, 595);
    const struct {
        QSizeF device;
        QPointF topLeft;
        QPointF bottomRight;
    } cases[] = {
        {{842, 595}, {0, 0}, {842, 595}},
        {{1684, 1190}, {0, 0}, {1684, 1190}},
        {{1684, 1400}, {0, 105}, {1684, 1295}},
        {{595, 842}, {595, 0}, {0, 842}},
    };
    for (const auto& c : cases) {
        const QTransform fit = PrintLayout::fitOnto(paper, c.device);
        EXPECT_EQ(fit.map(QPointF(0, 0)), c.topLeft) << c.device.width();
        EXPECT_EQ(fit.map(QPointF(842, 595)), c.bottomRight) << c.device.width();
    }
}

TEST_F(PrintFixture, TheVisiblePagesBecomePdfPagesOfTheStoredPaper) {
    EXPECT_EQ(ProjectPrint::printedPages(project()), QStringList({"Široký", "Prázdný"}));
    const struct {
        PaperSize paper;
        const char* size;
    } cases[] = {
        {PaperSize::a4, "842 x 595 pts"},   {PaperSize::a4Extra, "913 x 667 pts"},
        {PaperSize::a3, "1191 x 842 pts"},  {PaperSize::a3Extra, "1305 x 913 pts"},
        {PaperSize::a2, "1684 x 1191 pts"},
    };
    for (const auto& c : cases) {
        const QString pdf = write(ProjectPrint::renderProjectPDF(project(), title, c.paper));
        EXPECT_EQ(info(pdf, "Pages"), "2");
        // Only the start is compared, because pdfinfo can add the paper's name after the size.
        EXPECT_TRUE(info(pdf, "Page size").startsWith(c.size))
            << info(pdf, "Page size").toStdString();
        EXPECT_EQ(info(pdf, "Title"), title);
    }
}

TEST_F(PrintFixture, PagesHaveWhiteMarginsAHeaderAndTheDrawingAcrossTheWidth) {
    const QList<QImage> pages =
        pictures(write(ProjectPrint::renderProjectPDF(project(), title, PaperSize::a4)));
    ASSERT_EQ(pages.size(), 2);
    const QImage& wide = pages[0];
    ASSERT_EQ(wide.size(), QSize(842, 595));
    // The margins are 28 points wide and the drawing ends at 28 + 786 = 814. The checked strips
    // stop a pixel or more short of that, so antialiased edges do not count as ink.
    EXPECT_FALSE(inked(wide, {0, 0, 842, 27}));
    EXPECT_FALSE(inked(wide, {0, 0, 27, 595}));
    EXPECT_FALSE(inked(wide, {816, 0, 26, 595}));
    EXPECT_TRUE(inked(wide, {28, 28, 200, 16})) << "the title";
    EXPECT_TRUE(inked(wide, {650, 28, 164, 16})) << "the caption";
    // The rectangle starts 10 units in and ends 10 units before the drawing's 786 points.
    const double scale = 786.0 / 2020;
    // The padding puts the rectangle's left edge 10 units into the content and its right edge at
    // 2010. With a scale of about 0.389 that gives pixels 32 and 810, and the four-pixel strips
    // allow for the line's width and rounding.
    const int left = qRound(28 + 10 * scale);
    const int right = qRound(28 + 2010 * scale);
    EXPECT_TRUE(inked(wide, {left - 2, 100, 4, 40}));
    EXPECT_TRUE(inked(wide, {right - 2, 100, 4, 40}));
    EXPECT_FALSE(inked(wide, {right + 3, 60, 816 - right - 3, 200}));
    // An empty page has a 150 x 150 drawing area starting at (28, 50); the square tested lies
    // inside it.
    EXPECT_FALSE(inked(pages[1], {28, 52, 146, 146})) << "an empty page draws no grid";
}

TEST_F(PrintFixture, ADarkAppearanceStillPrintsOnWhite) {
    Appearance::apply(AppAppearance::dark);
    const QList<QImage> pages =
        pictures(write(ProjectPrint::renderProjectPDF(project(), title, PaperSize::a4)));
    // The appearance applies to the whole application, so it is restored before the first ASSERT,
    // which could leave the test early and keep later tests dark.
    Appearance::apply(AppAppearance::light);
    ASSERT_EQ(pages.size(), 2);
    // The drawing is about 202 points high and ends near y = 252, so this point is bare paper
    // below it, and the next one lies in the margin.
    EXPECT_EQ(pages[0].pixelColor(400, 300), QColor(Qt::white));
    EXPECT_EQ(pages[0].pixelColor(10, 10), QColor(Qt::white));
    EXPECT_TRUE(inked(pages[0], {28, 28, 200, 16}));
}

TEST_F(PrintFixture, APrinterGetsTheSamePages) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(folder.filePath("tiskarna.pdf"));
    bool asked = false;
    // The lambda sets the flag and returns true in one go, so it stands for a dialog the user
    // confirmed. Output goes to a PDF file, so no real printer is needed.
    ProjectPrint::Seams seams{.printDialog = [&asked](QPrinter&) { return asked = true; },
                              .saveDialog = {},
                              .open = {},
                              .message = {},
                              .note = {}};
    ProjectPrint::printProject(project(), title, PaperSize::a4, printer, seams);
    EXPECT_TRUE(asked);
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
    const QString pdf = folder.filePath("tiskarna.pdf");
    EXPECT_EQ(info(pdf, "Pages"), "2");
    const QList<QImage> pages = pictures(pdf);
    ASSERT_EQ(pages.size(), 2);
    EXPECT_GT(pages[0].width(), pages[0].height());
    // The printer works in its own resolution, so the test checks the page's proportions and looks
    // for the header in the top eighth, not at exact points.
    EXPECT_TRUE(inked(pages[0], {0, 0, pages[0].width(), pages[0].height() / 8}));
}

TEST_F(PrintFixture, SavingWritesOpensOrSaysWhyNot) {
    QStringList messages;
    QStringList notes;
    QList<QUrl> opened;
    bool viewer = true;
    // The lambdas capture these variables by reference, so changing them steers the next call: an
    // empty value means the save dialog was cancelled, and viewer decides whether opening
    // succeeds.
    std::optional<QString> chosen;
    QString proposed;
    const ProjectPrint::Seams seams{
        .printDialog = [](QPrinter&) { return false; },
        .saveDialog =
            [&](const QString& name) {
                proposed = name;
                return chosen;
            },
        .open =
            [&](const QUrl& url) {
                opened.append(url);
                return viewer;
            },
        .message = [&messages](const QString& text) { messages.append(text); },
        .note = [&notes](const QString& text) { notes.append(text); },
    };
    const QString old = write("starý obsah", "stary.pdf");

    ProjectPrint::saveProjectPDF(project(), title, PaperSize::a4, seams);
    EXPECT_EQ(proposed, title + ".pdf");
    EXPECT_TRUE(opened.isEmpty()) << "cancelled";

    // The folder "chybi" does not exist, so the file cannot be written. That gives one message and
    // no attempt to open anything.
    chosen = folder.filePath("chybi/tisk.pdf");
    ProjectPrint::saveProjectPDF(project(), title, PaperSize::a4, seams);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("PDF se nepodařilo uložit: ")) << messages[0].toStdString();
    EXPECT_TRUE(opened.isEmpty());

    chosen = old;
    project().setPageHidden("Široký", true);
    project().setPageHidden("Prázdný", true);
    ProjectPrint::saveProjectPDF(project(), title, PaperSize::a4, seams);
    EXPECT_EQ(messages.value(1), "Projekt nemá žádný viditelný list.");
    // The check for visible pages has to come before the file is opened for writing, or the user's
    // existing file would be emptied by a save that produces nothing.
    QFile kept(old);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("starý obsah"));
    EXPECT_TRUE(opened.isEmpty());
    QPrinter printer;
    ProjectPrint::printProject(project(), title, PaperSize::a4, printer, seams);
    EXPECT_EQ(messages.value(2), "Projekt nemá žádný viditelný list.");

    // One visible page is enough for a save to succeed. The existing file is replaced, opened and
    // noted, and the message count stays at the three earlier failures.
    project().setPageHidden("Prázdný", false);
    ProjectPrint::saveProjectPDF(project(), title, PaperSize::a4, seams);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(old));
    EXPECT_EQ(info(old, "Pages"), "1");
    EXPECT_EQ(notes, QStringList{"PDF uloženo: " + old}) << "only a written file is noted";
    EXPECT_EQ(messages.size(), 3);

    // No viewer opens: the user still learns where the file is.
    viewer = false;
    ProjectPrint::saveProjectPDF(project(), title, PaperSize::a4, seams);
    // The file was written, so a second note appears even though the viewer failed. The extra
    // message ends with a blank line and the path.
    EXPECT_EQ(notes.size(), 2);
    ASSERT_EQ(messages.size(), 4);
    EXPECT_TRUE(messages[3].endsWith("\n\n" + old)) << messages[3].toStdString();

    // A saved project proposes its own folder.
    chosen.reset();
    // With chosen empty again the call ends as a cancelled dialog, so only the proposed path
    // matters: the folder argument joined with the title.
    ProjectPrint::saveProjectPDF(project(), title, PaperSize::a4, seams, folder.path());
    EXPECT_EQ(proposed, folder.filePath(title + ".pdf"));
}

} // namespace
} // namespace tarvik

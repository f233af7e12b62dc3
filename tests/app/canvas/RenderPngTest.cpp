/*
 * Runs the headless launch mode that turns a project file into a PNG, then compares single pixels
 * with page geometry worked out separately from the same file. run() assembles the command line
 * and returns status and error text; Expected lays out the page and converts page points to
 * pixels. Failing runs are judged by their status, their one error line and the absence of an
 * output file. The last test skips the command line and draws a page directly into a given
 * rectangle.
 */
#include "canvas/OffscreenRender.h"

#include "canvas/PageGeometry.h"
#include "settings/SettingsStore.h"
#include "shell/EditorColors.h"
#include "shell/LaunchMode.h"
#include "window/AppStartup.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <cmath>
#include <sstream>
#include <string>

namespace tarvik::test {
namespace {

std::string fixture() {
    return QDir(QStringLiteral(TARVIK_TEST_DATA_DIR))
        .filePath(QStringLiteral("canvas/render-page.qvn"))
        .toStdString();
}

struct Render {
    int status = 0;
    std::string err;
};

// Runs the launch mode as the command line gives it.
Render run(std::vector<std::string> arguments) {
    // Nothing exists at this path, so no settings stored on the machine can alter the picture.
    SettingsStore settings("/nonexistent/settings.json");
    std::ostringstream out;
    std::ostringstream err;
    // The program name and the switch go in front, so callers pass only the project, the output
    // path and, if wanted, the number of passes.
    arguments.insert(arguments.begin(), {"tarvik", "-TarvikRenderPNG"});
    const int status = runHeadless(LaunchMode::parse(arguments), settings, out, err);
    return {status, err.str()};
}

// Compares red, green and blue separately, with the tolerance included; alpha is ignored.
bool near(const QColor& a, const QColor& b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// The page geometry the render draws, and where a page point lands in the picture.
struct Expected {
    PageLayout layout;
    QRectF rect;

    Expected() {
        QFile file(QString::fromStdString(fixture()));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        project = QvnProject::read(std::string_view(bytes.constData(), bytes.size()));
        layout = PageGeometry::forEditor().page(*project, QStringLiteral("List 1"));
        // Widens the page by the margin on all four sides, as the render does. Without it, at()
        // would be off by the margin.
        rect = layout.bounds.adjusted(-OffscreenRender::margin, -OffscreenRender::margin,
                                      OffscreenRender::margin, OffscreenRender::margin);
    }
    // Measures from the corner of the rectangle, scales, then cuts off the fraction to get the
    // pixel that contains the point. With a left edge of 10 and a scale of 2, x = 28.3 gives 36.6
    // and so pixel 36.
    QPoint at(qreal x, qreal y) const {
        return {static_cast<int>((x - rect.left()) * OffscreenRender::scale),
                static_cast<int>((y - rect.top()) * OffscreenRender::scale)};
    }

    std::optional<QvnProject> project;
};

TEST(RenderPngTest, DrawsTheFirstPageWithItsLiveValues) {
    QTemporaryDir folder;
    const std::string output = QDir(folder.path()).filePath("page.png").toStdString();
    const Render render = run({fixture(), output, "5"});
    ASSERT_EQ(render.status, 0) << render.err;
    EXPECT_EQ(render.err, "");
    const QImage image(QString::fromStdString(output));
    ASSERT_FALSE(image.isNull());

    const Expected expected;
    // Partial pixels round up: a width of 100.3 units becomes 200.6 and so 201 pixels. The literal
    // 2 also pins the scale of the render.
    EXPECT_EQ(image.size(), QSize(static_cast<int>(std::ceil(expected.rect.width() * 2)),
                                  static_cast<int>(std::ceil(expected.rect.height() * 2))));
    // Only the first page's content: the second page's block lies far beyond.
    EXPECT_LT(expected.rect.right(), 700);

    // The NOT's output is 1, so its wire glows in the signal colour along its first segment.
    const std::vector<QPointF>& path = expected.layout.wires.at(0).path;
    ASSERT_GE(path.size(), 2u);
    // Samples along the segment but clear of its ends, so a wire lit only in part would fail.
    for (const qreal t : {0.3, 0.5, 0.7}) {
        const QPointF point = path[0] + (path[1] - path[0]) * t;
        EXPECT_TRUE(near(image.pixelColor(expected.at(point.x(), point.y())),
                         EditorColors::signalRed(), 12))
            << t;
    }
    // The NOT block's frame in its light grey, its header in the category colour.
    const QRectF frame = expected.layout.blocks.at(1).frame;
    // 0.78 is about 199 of 255, so the tolerance accepts roughly 159 to 239, and plain white at
    // 255 still fails.
    EXPECT_TRUE(near(image.pixelColor(expected.at(frame.left(), frame.bottom() - 4)),
                     QColor::fromRgbF(0.78f, 0.78f, 0.78f), 40));
    EXPECT_TRUE(near(image.pixelColor(expected.at(frame.center().x(), frame.top() + 26)),
                     EditorColors::categoryColor("Bool"), 20));
    EXPECT_TRUE(
        near(image.pixelColor(expected.at(frame.center().x(), frame.bottom() - 2)), Qt::white, 2));
    // The rectangle below the blocks, filled blue; no grid on the white sheet.
    EXPECT_TRUE(near(image.pixelColor(expected.at(120, 220)), QColor(0, 0, 255), 2));
    // Zero tolerance, so even a very faint grid line at this point would be noticed.
    EXPECT_TRUE(near(image.pixelColor(expected.at(28, 42)), Qt::white, 0));
}

TEST(RenderPngTest, NoPassesShowTheValuesOfTheFreshSimulation) {
    QTemporaryDir folder;
    const std::string output = QDir(folder.path()).filePath("page.png").toStdString();
    ASSERT_EQ(run({fixture(), output, "0"}).status, 0);
    const QImage image(QString::fromStdString(output));
    const Expected expected;
    const std::vector<QPointF>& path = expected.layout.wires.at(0).path;
    const QPointF middle = (path[0] + path[1]) / 2;
    const QColor wire = image.pixelColor(expected.at(middle.x(), middle.y()));
    // Here the tolerance works the other way round: at least one channel must be more than 40 away
    // from the signal colour. The white check then proves that a wire was drawn at all.
    EXPECT_FALSE(near(wire, EditorColors::signalRed(), 40));
    EXPECT_FALSE(near(wire, Qt::white, 10));
}

TEST(RenderPngTest, FailuresEndWithStatusOneAndALine) {
    QTemporaryDir folder;
    const std::string output = QDir(folder.path()).filePath("page.png").toStdString();
    const std::string missing = QDir(folder.path()).filePath("missing.qvn").toStdString();
    const std::string garbage = QDir(folder.path()).filePath("garbage.qvn").toStdString();
    const std::string pageless = QDir(folder.path()).filePath("pageless.qvn").toStdString();
    // One file does not parse and the other parses but holds no page; together with the missing
    // file they must all give the same message.
    for (const auto& [path, content] :
         {std::pair{garbage, "<nonsense"}, std::pair{pageless, "<QVN_PROJ><PAGES/></QVN_PROJ>"}}) {
        // The file closes at the end of the pass through the loop, so its content is on disk
        // before a run reads it.
        QFile file(QString::fromStdString(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    for (const std::string& project : {missing, garbage, pageless}) {
        const Render render = run({project, output});
        EXPECT_EQ(render.status, 1) << project;
        EXPECT_EQ(render.err, "cannot load " + project + "\n");
    }
    // All three runs were given this path, so none of them may create it before the project has
    // loaded.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(output)));

    // The project itself loads here, so the failure comes from writing: the folder does not exist
    // and is not created.
    const std::string unwritable =
        QDir(folder.path()).filePath("no-such-folder/page.png").toStdString();
    const Render render = run({fixture(), unwritable});
    EXPECT_EQ(render.status, 1);
    EXPECT_EQ(render.err, "cannot write " + unwritable + "\n");
}

TEST(RenderPngTest, PageDrawingStartsAtTheRectanglesCorner) {
    QvnProject project(QvnProject::newProjectRoot(std::nullopt));
    // Lies at negative coordinates, so a picture that assumed an origin of 0, 0 would miss it.
    QvnGraphic graphic =
        project.newGraphic(GraphicKind::rectangle, "List 1", {{-20, -20}, {-10, -10}});
    graphic.node->child("BRUSH")->setAttribute("$00FF00", "COLOR");
    graphic.node->child("BRUSH")->setAttribute("0", "STYLE");
    const PageLayout layout = PageGeometry::forEditor().page(project, QStringLiteral("List 1"));
    const QImage image = OffscreenRender::pagePicture(layout, project, QStringLiteral("List 1"),
                                                      nullptr, QRectF(-20, -20, 100, 50));
    // 100 by 50 units at scale 2. Pixel 8 is then page position -20 + 4 = -16, inside the
    // rectangle, and pixel 30 is -20 + 15 = -5, beyond its edge at -10.
    EXPECT_EQ(image.size(), QSize(200, 100));
    EXPECT_TRUE(near(image.pixelColor(8, 8), QColor(0, 255, 0), 2));
    EXPECT_TRUE(near(image.pixelColor(30, 30), Qt::white, 0));
}

} // namespace
} // namespace tarvik::test

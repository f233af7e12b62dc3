/*
 * Checks which page of a project becomes its preview, what size the picture gets, and how the PNG
 * shrinks to meet a byte limit. The tests build projects in memory from a fragment of page XML,
 * and picture() decodes the PNG again so that sizes are compared on the finished image. The
 * expected sizes follow one rule: the drawn bounds plus 16 points on each side, scaled to fit 960
 * × 640 and not above one pixel per point.
 */
#include "cloud/ProjectPreview.h"

#include "canvas/GraphicsGeometry.h"
#include "canvas/PageGeometry.h"
#include "catalog/BlockCatalog.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cmath>

namespace tarvik {
namespace {

QvnProject projectWithPages(const std::string& pages) {
    return QvnProject::read("<QVN_PROJ PROFILE=\"Braxo-P\"><PAGES>" + pages +
                            "</PAGES><MODULES/><CONSTANTS/><CONNECTIONS><IN_CONNECTIONS/>"
                            "<PARAM_CONNECTIONS/></CONNECTIONS><PROJECT_GRAPHICS/></QVN_PROJ>");
}

// Without a PNG the result is a null image of size 0 × 0, so a comparison of sizes fails with a
// message instead of reading an empty optional.
QImage picture(QvnProject& project, std::size_t limit = ProjectPreview::maxBytes) {
    const auto png = ProjectPreview::previewPNG(project, limit);
    return png ? QImage::fromData(png->data(), int(png->size()), "PNG") : QImage();
}

TEST(ProjectPreviewTest, ThePreviewShowsTheFirstShownPage) {
    struct Case {
        const char* name;
        std::string pages;
        int chosen;
    } const cases[] = {
        {"the first is hidden", R"(<PAGE CAPTION="A" HIDDEN="True"/><PAGE CAPTION="B"/>)", 1},
        {"all are hidden: the first",
         R"(<PAGE CAPTION="A" HIDDEN="True"/><PAGE CAPTION="B" HIDDEN="True"/>)", 0},
        {"only True hides", R"(<PAGE CAPTION="A" HIDDEN="true"/><PAGE CAPTION="B"/>)", 0},
        {"a caption hidden by its first page",
         R"(<PAGE CAPTION="A" HIDDEN="True"/><PAGE CAPTION="A"/><PAGE CAPTION="B"/>)", 2},
        {"no other page: the hidden first one",
         R"(<PAGE CAPTION="A" HIDDEN="True"/><PAGE CAPTION="A"/>)", 0},
    };
    for (const Case& c : cases) {
        QvnProject project = projectWithPages(c.pages);
        const auto chosen = ProjectPreview::chosenPage(project);
        ASSERT_TRUE(chosen) << c.name;
        // Pages are compared by node because captions repeat. In the fourth case the second "A"
        // has no HIDDEN of its own but is skipped with the first, which leaves index 2.
        EXPECT_EQ(chosen->node, project.pages()[std::size_t(c.chosen)].node) << c.name;
    }
    QvnProject none = projectWithPages("");
    EXPECT_FALSE(ProjectPreview::chosenPage(none));
    EXPECT_FALSE(ProjectPreview::previewPNG(none));
}

TEST(ProjectPreviewTest, PicturesFitTheBoxAndAreNeverEnlarged) {
    // An empty page covers 1200 × 800 points; with its margin 1232 × 832, fitted to 640 high.
    QvnProject empty = projectWithPages(R"(<PAGE CAPTION="List 1"/>)");
    const QImage blank = picture(empty);
    EXPECT_EQ(blank.size(), QSize(948, 640));
    EXPECT_EQ(blank.pixelColor(0, 0), QColor(Qt::white));
    EXPECT_EQ(blank.pixelColor(474, 320), QColor(Qt::white));

    // A drawing 3000 points wide: the width decides.
    QvnProject wide = projectWithPages(R"(<PAGE CAPTION="List 1"/>)");
    wide.newGraphic(GraphicKind::rectangle, "List 1", {{0, 0}, {3000, 500}});
    // The expected height comes from the same geometry as the drawing, because the picture covers
    // the graphic's frame and the page's bounds together. The assertion below makes sure that the
    // width is what limits the scale.
    const QRectF drawn = GraphicsGeometry(wide, "List 1")
                             .items.at(0)
                             .frame.united(PageGeometry::forEditor().page(wide, "List 1").bounds) +
                         QMarginsF(16, 16, 16, 16);
    ASSERT_GT(drawn.width(), 3000);
    EXPECT_EQ(picture(wide).size(), QSize(960, qRound(drawn.height() * 960 / drawn.width())));

    // One block: its frame and the margin, at one pixel per point.
    QvnProject small = projectWithPages(R"(<PAGE CAPTION="List 1"/>)");
    const BlockDef* gate = BlockCatalog::shared().blockOfType("8xDI");
    ASSERT_NE(gate, nullptr);
    small.addModule(*gate, "List 1", {100, 100});
    const QRectF bounds = PageGeometry::forEditor().page(small, "List 1").bounds;
    // Below 900 points the width with its margin stays under 932 and so inside 960, which keeps
    // the width from forcing a smaller scale.
    ASSERT_LT(bounds.width(), 900);
    EXPECT_EQ(picture(small).size(),
              QSize(qRound(bounds.width() + 32), qRound(bounds.height() + 32)));
}

TEST(ProjectPreviewTest, APictureOverTheLimitIsDrawnSmaller) {
    QvnProject project = projectWithPages(R"(<PAGE CAPTION="List 1"/>)");
    const auto full = ProjectPreview::previewPNG(project);
    ASSERT_TRUE(full);
    // The unlimited size has to be the unreduced one, or the factors below would start from an
    // already smaller picture.
    ASSERT_LE(full->size(), ProjectPreview::maxBytes);
    const qreal scale = 640.0 / 832;
    // A limit one byte short of the full size forces one reduction by 0.6: 948 × 640 becomes 569 ×
    // 384.
    EXPECT_EQ(picture(project, full->size() - 1).size(),
              QSize(qRound(1232 * scale * 0.6), qRound(832 * scale * 0.6)));
    const auto second = ProjectPreview::previewPNG(project, full->size() - 1);
    ASSERT_TRUE(second);
    // One byte less than the second attempt forces the third, at 0.6 × 0.6 = 0.36, which gives 341
    // × 230.
    EXPECT_EQ(picture(project, second->size() - 1).size(),
              QSize(qRound(1232 * scale * 0.36), qRound(832 * scale * 0.36)));
    EXPECT_FALSE(ProjectPreview::previewPNG(project, 1)); // three attempts, then none
}

} // namespace
} // namespace tarvik

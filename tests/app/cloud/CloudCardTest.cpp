/*
 * Checks the layout and painting of a cloud project card without opening a window. Each test
 * builds a card with fixed data, changes the fields it is about, and then either asks layout() for
 * rectangles or paints the card into an image and reads single pixels. The rectangles from
 * layout() tell the pixel tests where to look, so both have to work on the same cell. Font and
 * palette come from QApplication, which has to exist before the tests run.
 */
#include "cloud/CloudCard.h"
#include "cloud/CloudColors.h"

#include <QApplication>
#include <QPainter>

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using namespace std::chrono_literals;

// The clock is a fixed instant and the update lies exactly three hours before it, so the relative
// time in infoText() is the same on every run: "před 3 hodinami".
CloudCard card(std::string name = "Semafor") {
    CloudCard c;
    c.project.id = "A";
    c.project.name = std::move(name);
    c.project.profile = "Arduino Uno";
    c.now = std::chrono::system_clock::time_point(1'800'000'000s);
    c.project.updatedAt = std::chrono::floor<std::chrono::seconds>(c.now) - 3h;
    c.status = CloudStatusLook::of(std::nullopt);
    return c;
}

const QRect cell(0, 0, 240, 200);

// The image is filled with the window colour first, so a pixel the card leaves alone still equals
// that colour. Highlight is set to pure blue to give the selected frame a known colour whatever
// the platform theme.
QImage painted(const CloudCard& c) {
    QImage image(cell.size(), QImage::Format_ARGB32);
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Highlight, QColor(0, 0, 255));
    image.fill(palette.color(QPalette::Window));
    QPainter painter(&image);
    c.paint(painter, cell, palette);
    return image;
}

TEST(CloudCardTest, LongNameIsCutInTheMiddleAndTheMarksStayVisible) {
    // These 125 characters are far too wide for a 240 pixel cell, which forces the cut. The
    // distinct ending shows that the tail of the name survives it.
    CloudCard c = card(std::string(120, 'x') + "KONEC");
    c.project.favorite = true;
    c.project.shareURL = "https://tarvik.cz/p/1";
    const auto parts = c.layout(cell, QApplication::font());
    EXPECT_TRUE(parts.shownName.contains(QChar(0x2026)));
    EXPECT_TRUE(parts.shownName.endsWith("KONEC"));
    ASSERT_TRUE(parts.star && parts.link);
    EXPECT_GE(parts.star->left(), parts.name.right());
    // QRect::right() is left + width - 1, here 239, so the + 1 puts the limit at 240 minus the
    // padding.
    EXPECT_LE(parts.link->right(), cell.right() - CloudCard::padding + 1);
    EXPECT_EQ(c.infoText(), "Arduino Uno · před 3 hodinami");
    EXPECT_EQ(c.toolTipAt(parts.link->center(), cell, QApplication::font()), "Sdílený odkazem");
    EXPECT_EQ(c.toolTipAt(parts.status.center(), cell, QApplication::font()), "");
    c.status = CloudStatusLook::of(CloudLibrary::SyncState::problem("Nejde odeslat."));
    EXPECT_EQ(c.toolTipAt(parts.status.center(), cell, QApplication::font()), "Nejde odeslat.");
}

TEST(CloudCardTest, MarksFollowTheRecord) {
    // Colour 3 gives a dot, while 0, 8 and no colour give none. A favourite of false counts the
    // same as a missing one.
    const struct {
        std::optional<std::int64_t> color;
        std::optional<bool> favorite;
        std::optional<std::string> link;
        bool dot, star, linked;
    } cases[] = {
        {3, true, "https://tarvik.cz/p/1", true, true, true},
        {0, false, std::nullopt, false, false, false},
        {8, std::nullopt, std::nullopt, false, false, false},
        {std::nullopt, std::nullopt, std::nullopt, false, false, false},
    };
    for (const auto& t : cases) {
        CloudCard c = card();
        c.project.color = t.color;
        c.project.favorite = t.favorite;
        c.project.shareURL = t.link;
        const auto parts = c.layout(cell, QApplication::font());
        EXPECT_EQ(parts.colorDot.has_value(), t.dot);
        EXPECT_EQ(parts.star.has_value(), t.star);
        EXPECT_EQ(parts.link.has_value(), t.linked);
    }
}

TEST(CloudCardTest, PreviewShowsThePictureOrThePlaceholderOnWhite) {
    CloudCard c = card();
    const QRect preview = c.layout(cell, QApplication::font()).preview;
    const QImage empty = painted(c);
    EXPECT_EQ(empty.pixelColor(preview.left() + 10, preview.top() + 10), QColor(Qt::white));
    // The placeholder symbol is drawn in gray over the centre.
    bool drawn = false;
    // Scans the 34 by 34 pixels around the centre, offsets -17 to 16, and stops at the first one
    // that is not white, so the test does not depend on the symbol's exact shape.
    for (int dy = -17; dy < 17 && !drawn; ++dy) {
        for (int dx = -17; dx < 17 && !drawn; ++dx) {
            drawn = empty.pixelColor(preview.center() + QPoint(dx, dy)) != QColor(Qt::white);
        }
    }
    EXPECT_TRUE(drawn);

    QImage picture(96, 64, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    c.image = picture;
    const QImage shown = painted(c);
    EXPECT_EQ(shown.pixelColor(preview.center()), QColor(Qt::red));
    // Fitted by height: the sides of the box stay white.
    EXPECT_EQ(shown.pixelColor(preview.left() + 10, preview.center().y()), QColor(Qt::white));
}

TEST(CloudCardTest, SelectionThickensTheFrameAndTintsTheCard) {
    CloudCard c = card();
    const QRect preview = c.layout(cell, QApplication::font()).preview;
    // Two pixels below the top edge of the preview is still white behind the normal frame and is
    // covered by the thicker one.
    const QPoint insideFrame(preview.center().x(), preview.top() + 2);
    const QPoint besideTitle(cell.right() - 3, preview.bottom() + 20);

    const QImage plain = painted(c);
    EXPECT_EQ(plain.pixelColor(insideFrame), QColor(Qt::white));
    const QColor window = QApplication::palette().color(QPalette::Window);
    EXPECT_EQ(plain.pixelColor(besideTitle), window);

    c.selected = true;
    const QImage selected = painted(c);
    EXPECT_EQ(selected.pixelColor(insideFrame), QColor(0, 0, 255));
    EXPECT_NE(selected.pixelColor(besideTitle), window);
}

} // namespace
} // namespace tarvik

#include "canvas/ShapeSprites.h"

#include "canvas/SheetRenderer.h"
#include "comm/LiveValues.h"

#include "CanvasTestSupport.h"
#include "PictureDifference.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <optional>
#include <vector>

namespace tarvik::test {
namespace {

/// One value on the block's output and a true first input.
class OneValue : public LiveValues {
public:
    explicit OneValue(PinState output) : m_output(output) {}
    std::optional<PinState> outputValue(std::int64_t, int output) const override {
        return output == 0 ? std::optional(m_output) : std::nullopt;
    }
    std::optional<PinState> inputValue(std::int64_t, int index, bool) const override {
        return index == 0 ? std::optional(PinState{SimValue(true), 0}) : std::nullopt;
    }
    const SimDisplays* displays() const override { return nullptr; }

private:
    PinState m_output;
};

TEST(ShapeSpritesTest, CopiesGiveThePixelsOfPaintingDirectly) {
    // The same look at places a whole pixel apart, which share a picture, and at a place a
    // fraction of a pixel off, over shapes already on the device.
    const std::vector<QPointF> places{{10.25, 6.5}, {31.25, 6.5}, {31.25, 20.5}, {52.6, 20.5}};
    for (const qreal ratio : {1.0, 2.0}) {
        std::vector<QImage> pictures;
        for (const bool direct : {true, false}) {
            QImage image = picture(QSize(90, 50), ratio);
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.fillRect(QRectF(20, 10, 30, 20), QColor(40, 120, 200));
            painter.setOpacity(direct ? directOpacity : 1);
            for (const QPointF& place : places) {
                const QRectF badge(place, QSizeF(17.3, 9));
                ShapeSprites::draw(painter, badge.adjusted(-1, -1, 1, 1), {"test badge"},
                                   [&badge](QPainter& onto) {
                                       onto.setPen(sheetPen(QColor(200, 30, 30, 150), 0.7));
                                       onto.setBrush(QColor(250, 200, 0, 90));
                                       onto.drawRoundedRect(badge, 3, 3);
                                   });
                // An outline laid on by the ring along its edges only.
                const QRectF frame(place + QPointF(1, 11), QSizeF(19.5, 14));
                ShapeSprites::draw(
                    painter, frame.adjusted(-1, -1, 1, 1), {"test outline", {frame.height()}},
                    [&frame](QPainter& onto) {
                        onto.setPen(sheetPen(QColor(20, 20, 20), 0.8));
                        onto.setBrush(Qt::NoBrush);
                        onto.drawRoundedRect(frame, 3, 3);
                    },
                    5);
            }
            painter.end();
            pictures.push_back(image);
        }
        // A see-through outline on a see-through fill rounds twice when copied.
        EXPECT_LE(largestDifference(pictures[0], pictures[1]), 4) << ratio;
        EXPECT_GT(largestDifference(picture(QSize(90, 50), ratio), pictures[1]), 20) << ratio;
    }
}

TEST(ShapeSpritesTest, BlocksLookAsPaintedDirectly) {
    // A block with a constant, an inverted input with its constant and a parameter, at the
    // sizes a screen shows it, scrolled by a fraction of a point.
    QvnProject project = emptyProject();
    XmlNodePtr block = addBadgedBlock(project);
    block->child("IN_PINS")->children.at(1)->setAttribute("True", "INVERTED");
    const QString page = QStringLiteral("List 1");
    const PageLayout layout = testGeometry().page(project, page);
    const OneValue value(PinState{SimValue(2.5f), 0});
    const OneValue error(PinState{SimValue(2.5f), 3});
    for (const LiveValues* live :
         std::initializer_list<const LiveValues*>{nullptr, &value, &error}) {
        for (const qreal ratio : {1.0, 2.0}) {
            std::vector<QImage> pictures;
            for (const bool direct : {true, false}) {
                QImage image = picture(QSize(300, 160), ratio);
                QPainter painter(&image);
                painter.setOpacity(direct ? directOpacity : 1);
                painter.translate(0.3, 0.6);
                SheetState state;
                state.accent = QColor(0, 100, 220);
                state.live = live;
                SheetRenderer(painter, layout, project, page, state).draw(QRectF(0, 0, 300, 160));
                painter.end();
                pictures.push_back(image);
            }
            EXPECT_LE(largestDifference(pictures[0], pictures[1]), 3)
                << ratio
                << (live == nullptr  ? " still"
                    : live == &value ? " value"
                                     : " error");
        }
    }
}

} // namespace
} // namespace tarvik::test

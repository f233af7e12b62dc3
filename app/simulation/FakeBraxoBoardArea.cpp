/*
 * Hosts one exchangeable child widget on a darker rounded plate and clips everything to that
 * shape.
 */
#include "simulation/FakeBraxoBoardArea.h"

#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace tarvik {

namespace {

constexpr qreal cornerRadius = 8;

} // namespace

FakeBraxoBoardArea::FakeBraxoBoardArea(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("boardArea"));
    setMinimumHeight(minimumBoardHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

void FakeBraxoBoardArea::setBoardView(QWidget* view) {
    if (m_view == view) {
        return;
    }
    // The QPointer is null if the old view was already destroyed elsewhere, and then this delete
    // does nothing. Passing null as the new view just leaves the area empty.
    delete m_view.data();
    m_view = view;
    if (view != nullptr) {
        layout()->addWidget(view);
        view->show();
    }
}

void FakeBraxoBoardArea::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    outline.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    painter.fillPath(outline, palette().window().color().darker(108));
}

void FakeBraxoBoardArea::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    QPainterPath outline;
    outline.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(event->size())), cornerRadius,
                           cornerRadius);
    // The mask also clips the child view, which painting the plate alone would not do. It depends
    // on the size, so each resize sets it anew.
    setMask(QRegion(outline.toFillPolygon().toPolygon()));
}

} // namespace tarvik

#include "breadboard/BreadboardCanvas.h"

#include "breadboard/BreadboardBoardPicture.h"
#include "breadboard/BreadboardCableDrawing.h"
#include "breadboard/BreadboardMarkers.h"
#include "breadboard/BreadboardObserver.h"
#include "breadboard/BreadboardPartSymbols.h"

#include <QPainter>

namespace tarvik {

BreadboardCanvas::BreadboardCanvas(BreadboardObserver& observer, QWidget* parent)
    : QWidget(parent), m_observer(observer) {
    setFixedSize(surfaceSize.toSize());
    connect(&m_observer, &BreadboardObserver::changed, this, [this] { update(); });
}

void BreadboardCanvas::setSnapshot(const VirtualBoard::Snapshot& snapshot) {
    m_snapshot = snapshot;
    update();
}

void BreadboardCanvas::render(QPainter& painter) const {
    drawBreadboard(painter, surfaceSize);
    drawComponents(painter, m_observer.board(), m_snapshot);
    drawCables(painter, m_observer.board());
    drawMarkerOverlay(painter, m_observer.board());
}

void BreadboardCanvas::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    render(painter);
}

} // namespace tarvik

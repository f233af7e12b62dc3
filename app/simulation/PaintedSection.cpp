/*
 * Finds the region under the pointer and turns tooltips and left-button presses on it into help
 * texts and input presses on the view. m_pressed remembers the one input held down, and the
 * different ways a press can end all go through endPress.
 */
#include "simulation/PaintedSection.h"

#include "simulation/VirtualBoardView.h"

#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>

namespace tarvik {

// Where regions overlap, the first in the list wins. The pointer refers into m_regions and is
// invalid once that list changes.
const PaintedSection::Region* PaintedSection::regionAt(QPointF point) const {
    for (const Region& region : m_regions) {
        if (region.rect.contains(point)) {
            return &region;
        }
    }
    return nullptr;
}

bool PaintedSection::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const Region* region = regionAt(help->pos());
        if (region && !region->toolTip.isEmpty()) {
            QToolTip::showText(help->globalPos(), region->toolTip, this,
                               region->rect.toAlignedRect());
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    // A popup takes over the mouse, so the release would not arrive here. Leaving without a popup
    // keeps the press, as the button is still held.
    if (event->type() == QEvent::Leave && QApplication::activePopupWidget()) {
        endPress();
    }
    return BoardSectionContent::event(event);
}

void PaintedSection::mousePressEvent(QMouseEvent* event) {
    const Region* region = regionAt(event->position());
    if (event->button() != Qt::LeftButton || !region || !region->input || !m_view.snapshot()) {
        BoardSectionContent::mousePressEvent(event);
        return;
    }
    // Only one input can be remembered, so an earlier one is released before it is replaced.
    endPress();
    m_pressed = region->input;
    m_view.press(*m_pressed, *m_view.snapshot());
}

void PaintedSection::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        endPress();
    }
    BoardSectionContent::mouseReleaseEvent(event);
}

void PaintedSection::hideEvent(QHideEvent* event) {
    endPress();
    BoardSectionContent::hideEvent(event);
}

void PaintedSection::changeEvent(QEvent* event) {
    // This event arrives for gaining and losing activation alike; only the loss ends the press.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow()) {
        endPress();
    }
    BoardSectionContent::changeEvent(event);
}

void PaintedSection::endPress() {
    // m_pressed is emptied before the release, so repeated or nested calls release an input once.
    if (const std::optional<int> input = std::exchange(m_pressed, std::nullopt)) {
        m_view.release(*input);
    }
}

} // namespace tarvik

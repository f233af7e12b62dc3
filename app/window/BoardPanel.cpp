/*
 * Creates the drawn board the first time an update finds the window's breadboard bound, and from
 * then on hands that same view a new target. Updates come from the breadboard's binding, from
 * document revisions and from setSimulation(), while frames go straight to the view.
 */
#include "window/BoardPanel.h"

#include "shell/QvnDocument.h"
#include "simulation/BoardSections.h"
#include "simulation/VirtualBoardView.h"
#include "window/BreadboardAttachment.h"
#include "window/EditorBoardTarget.h"

#include <QStyle>
#include <QVBoxLayout>

namespace tarvik {

BoardPanel::BoardPanel(QvnDocument& document, BreadboardAttachment& breadboard, QWidget* parent)
    : QWidget(parent), m_document(document), m_breadboard(breadboard) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    connect(&m_breadboard, &BreadboardAttachment::breadboardChanged, this, &BoardPanel::update);
    connect(&m_document, &QvnDocument::revisionChanged, this, &BoardPanel::update);
    // Covers a breadboard that was bound before the panel was made, whose signal has already gone.
    update();
}

QString BoardPanel::idleMessage() {
    return VirtualBoardView::runHint();
}

bool BoardPanel::hasBoard() const {
    // isVisibleTo() leaves the panel's own visibility out, so a hidden panel with a board still
    // counts.
    return m_view && m_view->isVisibleTo(this);
}

int BoardPanel::neededHeight() const {
    if (!m_view) {
        return sizeHint().height();
    }
    // The board scrolls sideways in a narrow window: room for that bar too.
    return m_view->sections().sizeHint().height() + style()->pixelMetric(QStyle::PM_ScrollBarExtent);
}

void BoardPanel::setSimulation(Snapshot snapshot, Perform perform) {
    m_snapshot = std::move(snapshot);
    m_perform = std::move(perform);
    update();
}

void BoardPanel::setFrame(int frame) {
    if (m_view) {
        m_view->setFrame(frame);
    }
}

// Hides QWidget::update(): this one renews the target or creates the view.
void BoardPanel::update() {
    // The board shows only while the window's breadboard exists.
    if (!m_breadboard.breadboard()) {
        return;
    }
    // Both functions are passed as copies, so the members stay usable for the next update.
    BoardTarget target = editorBoardTarget(m_document.project(), m_snapshot, m_perform,
                                           m_breadboard.sharedBreadboard());
    if (m_view) {
        m_view->setTarget(std::move(target));
        return;
    }
    m_view = new VirtualBoardView(std::move(target), idleMessage(), true, this);
    layout()->addWidget(m_view);
    m_view->show();
}

} // namespace tarvik

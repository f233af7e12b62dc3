/*
 * Builds two flat arrow buttons side by side and turns their clicks into one signal carrying a
 * direction; the owner enables or disables each.
 */
#include "signals/Stepper.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace tarvik {

Stepper::Stepper(QWidget* parent)
    : QWidget(parent), m_down(new QToolButton(this)), m_up(new QToolButton(this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (auto [button, arrow, direction] :
         {std::tuple{m_down, Qt::DownArrow, -1}, std::tuple{m_up, Qt::UpArrow, 1}}) {
        button->setArrowType(arrow);
        button->setAutoRaise(true);
        button->setFixedSize(18, 18);
        row->addWidget(button);
        // Captures the direction by value, because the loop variables are gone when a click
        // arrives.
        connect(button, &QToolButton::clicked, this, [this, d = direction] { emit stepped(d); });
    }
}

void Stepper::setSteps(bool down, bool up) {
    m_down->setEnabled(down);
    m_up->setEnabled(up);
}

} // namespace tarvik

/*
 * Builds a row of checkable buttons in an exclusive QButtonGroup, where each button's id is its
 * index in the label list. That shared id is what picked() reports, current() returns, and
 * setCurrent() and segment() look up. User clicks reach the outside through the group's idClicked,
 * while setCurrent() changes the state silently.
 */
#include "ai/AISegmentedPicker.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>

namespace tarvik {

namespace {

// The style draws a checked button only a shade darker, which the dark appearance hides: the
// chosen segment is filled with the selection colour of whatever appearance is drawn.
class Segment : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent* event) override {
        // Unchecked segments keep the style's look; a checked one is painted wholly by hand, text
        // included, because the base class is not called for it.
        if (!isChecked()) {
            QPushButton::paintEvent(event);
            return;
        }
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPalette& colours = palette();
        painter.setPen(Qt::NoPen);
        // The Active group is used even when the window is inactive, so the choice keeps its full
        // colour there; only a disabled picker fades.
        painter.setBrush(colours.color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                       QPalette::Highlight));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
        painter.setPen(colours.color(QPalette::HighlightedText));
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextShowMnemonic, text());
    }
};

} // namespace

AISegmentedPicker::AISegmentedPicker(const QStringList& labels, QWidget* parent)
    : QWidget(parent), m_group(new QButtonGroup(this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (qsizetype i = 0; i < labels.size(); ++i) {
        auto* button = new Segment(labels[i]);
        button->setCheckable(true);
        button->setFocusPolicy(Qt::TabFocus);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_group->addButton(button, static_cast<int>(i));
        row->addWidget(button);
    }
    m_group->setExclusive(true);
    // idClicked follows user clicks, not setChecked(), and also comes for a click on the segment
    // already checked.
    connect(m_group, &QButtonGroup::idClicked, this, &AISegmentedPicker::picked);
}

// Returns -1 while no segment is checked, which is the state after construction.
int AISegmentedPicker::current() const {
    return m_group->checkedId();
}

void AISegmentedPicker::setCurrent(int index) {
    const QSignalBlocker quiet(m_group);
    // An index without a button gives null here, and the present choice stays as it is.
    if (QAbstractButton* button = m_group->button(index)) {
        button->setChecked(true);
    }
}

QAbstractButton* AISegmentedPicker::segment(int index) const {
    return m_group->button(index);
}

} // namespace tarvik

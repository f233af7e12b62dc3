/*
 * Provides a button that draws nothing but its focus frame and leaves its face to child widgets in
 * a horizontal layout. Clicks pass through the children to the button, which handles them as
 * QAbstractButton does. makeLinkButton() builds on it, filling the row with an optional icon and a
 * wrapping label.
 */
#include "ai/AIRowButton.h"

#include "shell/SymbolIcon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStyleOptionFocusRect>

namespace tarvik {

AIRowButton::AIRowButton(QWidget* parent) : QAbstractButton(parent), m_row(new QHBoxLayout(this)) {
    m_row->setContentsMargins(2, 2, 2, 2);
    m_row->setSpacing(8);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void AIRowButton::add(QWidget* child, int stretch) {
    child->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_row->addWidget(child, stretch);
}

// Widgets inside the layout are not touched here: the caller sets WA_TransparentForMouseEvents on
// each, as add() does for a single child.
void AIRowButton::addLayout(QBoxLayout* layout, int stretch) {
    m_row->addLayout(layout, stretch);
}

// The text given to setText() is not painted; the visible text has to be a child label.
void AIRowButton::paintEvent(QPaintEvent*) {
    if (!hasFocus()) {
        return;
    }
    QPainter painter(this);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}

AIRowButton* makeLinkButton(const QString& text, const QString& iconName, const QFont& font,
                            QWidget* parent) {
    auto* button = new AIRowButton(parent);
    button->setText(text);
    if (!iconName.isEmpty()) {
        auto* icon = new QLabel;
        // The icon is a square as high as one text line, and its top alignment keeps it beside the
        // first line when the text wraps.
        const int side = QFontMetrics(font).height();
        icon->setPixmap(symbolIcon(iconName).pixmap(side, side));
        icon->setAlignment(Qt::AlignTop);
        button->add(icon);
    }
    auto* label = new QLabel(text);
    label->setFont(font);
    label->setWordWrap(true);
    // Without this, QLabel would guess the format and could render markup found in the text.
    label->setTextFormat(Qt::PlainText);
    label->setForegroundRole(QPalette::Link);
    // A disabled link reads as plain grey text.
    QPalette palette = label->palette();
    palette.setColor(QPalette::Disabled, QPalette::Link,
                     palette.color(QPalette::Disabled, QPalette::WindowText));
    label->setPalette(palette);
    button->add(label, 1);
    return button;
}

} // namespace tarvik

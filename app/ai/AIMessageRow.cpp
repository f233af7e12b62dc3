/*
 * Turns one chat message into a widget. makeMessageRow picks a builder by the message's role, and
 * the builder returns a row or bubble without a parent, which the caller has to place or own.
 * Request and failure texts go through the same wrapping, selectable label, while an answer goes
 * to AIAnswerView with the factory's cards stacked below it. The rounded background is an
 * AIBubble, which paints itself before its children are drawn.
 */
#include "ai/AIMessageRow.h"

#include "breadboard/SystemColors.h"
#include "connection/TextStyles.h"
#include "shell/SymbolIcon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace tarvik {

namespace {

constexpr double kRadius = 10;

// A wrapping label that asks for the width of its longest line, so that a short request
// keeps to one line and a long one wraps at the width it is given.
class NaturalWidthLabel : public QLabel {
public:
    using QLabel::QLabel;

    // Measures each line between "\n" in the label's own font and keeps the widest, so "ab\nabcd"
    // asks for the width of "abcd". The height is then worked out for that same width, so the two
    // halves of the hint belong together.
    QSize sizeHint() const override {
        int width = 0;
        for (const QString& line : text().split(u'\n')) {
            width = std::max(width, fontMetrics().horizontalAdvance(line));
        }
        // The margin counts once for each side: a longest line of 100 px with margin 0 gives a
        // hint 102 px wide.
        width += 2 * margin() + 2;
        return {width, heightForWidth(width)};
    }
};

QLabel* selectableText(const QString& text) {
    auto* label = new NaturalWidthLabel(text);
    // Without this QLabel would guess the format, and a message that looks like HTML would be
    // rendered as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return label;
}

QWidget* userRow(const AIController::Message& message) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The fixed 30 px stay free at the left even when a long text takes all the stretch.
    layout->addSpacing(30);
    layout->addStretch(1);
    auto* bubble = new AIBubble(QPalette::Highlight, 0.18);
    bubble->setObjectName(QStringLiteral("userBubble"));
    auto* inner = new QHBoxLayout(bubble);
    inner->setContentsMargins(8, 8, 8, 8);
    inner->addWidget(selectableText(message.text));
    layout->addWidget(bubble);
    return row;
}

QWidget* assistantRow(const AIController::Message& message,
                      const AIAnswerView::LinkOpener& openLink, const PlanCardFactory& cards) {
    auto* bubble = new AIBubble(QPalette::Base, 1);
    bubble->setObjectName(QStringLiteral("assistantBubble"));
    auto* column = new QVBoxLayout(bubble);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(6);
    column->addWidget(new AIAnswerView(message.text, openLink));
    // The layout gives each card the bubble as its parent, so the cards are deleted with it. An
    // empty list leaves just the answer, but the factory itself must hold a function, as calling
    // an empty one throws.
    for (QWidget* card : cards(message)) {
        column->addWidget(card);
    }
    return bubble;
}

QWidget* errorRow(const AIController::Message& message) {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("errorRow"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* icon = new QLabel;
    // The icon is as tall as one line of text, and its top alignment keeps it beside the first
    // line when the text wraps.
    const int side = QFontMetrics(row->font()).height();
    icon->setPixmap(symbolIcon(QStringLiteral("exclamationmark.triangle.fill")).pixmap(side, side));
    icon->setAlignment(Qt::AlignTop);
    layout->addWidget(icon);
    auto* text = selectableText(message.text);
    QPalette palette = text->palette();
    palette.setColor(QPalette::WindowText, systemColor(SystemColor::orange));
    text->setPalette(palette);
    layout->addWidget(text, 1);
    return row;
}

} // namespace

AIBubble::AIBubble(QPalette::ColorRole role, double opacity, QWidget* parent)
    : QWidget(parent), m_role(role), m_opacity(opacity) {}

// The opacity replaces the alpha of the palette colour: at 0.18 what lies behind shows through, at
// 1 the fill is opaque.
QColor AIBubble::fill() const {
    QColor colour = palette().color(m_role);
    colour.setAlphaF(float(m_opacity));
    return colour;
}

void AIBubble::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    painter.fillPath(shape, fill());
}

QWidget* makeMessageRow(const AIController::Message& message,
                        const AIAnswerView::LinkOpener& openLink, const PlanCardFactory& cards) {
    switch (message.role) {
    case AIController::Message::Role::user:
        return userRow(message);
    case AIController::Message::Role::assistant:
        return assistantRow(message, openLink, cards);
    case AIController::Message::Role::error:
        return errorRow(message);
    }
    // Reached only by a value outside the named roles; with no default label in the switch, a
    // compiler can still warn when a role is added.
    return errorRow(message);
}

} // namespace tarvik

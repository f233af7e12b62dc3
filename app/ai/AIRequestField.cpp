/*
 * Grows a text field with its content and turns plain Return into a signal. Each text change runs
 * fitHeight(), which takes the pixel height from wantedHeight() and sets the scroll bar policy and
 * the fixed height; the size hints return the same number, so the surrounding layout agrees with
 * it. submitted() carries no text and nothing here clears the field, so both are left to the
 * receiver.
 */
#include "ai/AIRequestField.h"

#include <QKeyEvent>
#include <QTextBlock>

#include <algorithm>
#include <cmath>

namespace tarvik {

AIRequestField::AIRequestField(QWidget* parent) : QPlainTextEdit(parent) {
    setObjectName(QStringLiteral("request"));
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(this, &QPlainTextEdit::textChanged, this, &AIRequestField::fitHeight);
    fitHeight();
}

QSize AIRequestField::sizeHint() const {
    return {QPlainTextEdit::sizeHint().width(), wantedHeight()};
}

QSize AIRequestField::minimumSizeHint() const {
    return {0, wantedHeight()};
}

void AIRequestField::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Only Shift is tested, so Return with any other modifier submits too, and so does Enter on
    // the keypad.
    if (enter && !(event->modifiers() & Qt::ShiftModifier)) {
        event->accept();
        emit submitted();
        return;
    }
    if (enter) {
        // Shift+Return would insert a line separator; the request wants a plain line break.
        insertPlainText(QStringLiteral("\n"));
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

// Wrapped lines count: the field shows what is typed up to six lines, then scrolls.
int AIRequestField::wantedHeight() const {
    int lines = 0;
    for (QTextBlock block = document()->firstBlock(); block.isValid(); block = block.next()) {
        // A block that has not been laid out yet can report zero lines; it still counts as one.
        lines += std::max(1, block.layout() ? block.layout()->lineCount() : 1);
    }
    lines = std::clamp(lines, 1, maxLines);
    const QMargins margins = contentsMargins();
    // With a line spacing of 16, a document margin of 4 and contents margins of 1, three lines
    // need 48 + 8 + 2 = 58 pixels.
    return lines * fontMetrics().lineSpacing() +
           static_cast<int>(std::ceil(2 * document()->documentMargin())) + margins.top() +
           margins.bottom();
}

void AIRequestField::fitHeight() {
    const int wanted = wantedHeight();
    // The limit leaves out the margins: with the same numbers it is 96, which five lines (90) miss
    // and six (106) reach.
    setVerticalScrollBarPolicy(wanted >= fontMetrics().lineSpacing() * maxLines
                                   ? Qt::ScrollBarAsNeeded
                                   : Qt::ScrollBarAlwaysOff);
    if (wanted != height()) {
        setFixedHeight(wanted);
    }
}

} // namespace tarvik

/*
 * Shows a heading and a fixed note, centred in a widget that is a window of its own even when it
 * has a parent.
 */
#include "shell/PlaceholderWindow.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tarvik {

PlaceholderWindow::PlaceholderWindow(const QString& title, QWidget* parent)
    : QWidget(parent, Qt::Window) {
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    // A title may carry the project's name.
    auto* heading = new QLabel(title, this);
    // By default a label guesses the format and would render a title that looks like HTML as rich
    // text.
    heading->setTextFormat(Qt::PlainText);
    QFont font = heading->font();
    font.setBold(true);
    font.setPixelSize(18);
    heading->setFont(font);
    heading->setAlignment(Qt::AlignCenter);
    auto* note = new QLabel(QStringLiteral("Tato část programu zatím není k dispozici."), this);
    note->setObjectName(QStringLiteral("placeholderNote"));
    note->setAlignment(Qt::AlignCenter);
    note->setWordWrap(true);
    // This stretch and the one at the end share the spare height, which keeps the two labels in
    // the middle.
    layout->addStretch();
    layout->addWidget(heading);
    layout->addWidget(note);
    layout->addStretch();
}

} // namespace tarvik

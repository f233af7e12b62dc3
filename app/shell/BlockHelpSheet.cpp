/*
 * Builds the help dialog for one block type in a single pass through its constructor. The type
 * name stays fixed at the top and the close button at the bottom, while the title, description and
 * pin table sit in a scroll area between them. The block is looked up in the catalog by its type
 * text, and when nothing is found the scrolled part stays empty. The opening size is computed
 * last, because it is measured from the widgets already filled with text.
 */
#include "shell/BlockHelpSheet.h"

#include "catalog/BlockCatalog.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tarvik {

namespace {

constexpr int narrowest = 620;
constexpr int openingWidth = 720;

QString kindText(PinKind kind) {
    switch (kind) {
    case PinKind::input:
        return QStringLiteral("vstup");
    case PinKind::parameter:
        return QStringLiteral("parametr");
    case PinKind::output:
        return QStringLiteral("výstup");
    }
    // Reached only by a value outside the enumeration; the cell then stays empty.
    return {};
}

QString typeText(PinDataType type) {
    // Indexed by the numeric value of PinDataType, so the order and number of the names must match
    // the enumerators. A new enumerator needs its name here at the same position, or the lookup
    // shows a wrong name or reads past the end.
    static const char* const names[] = {"Bool", "Int", "Long", "Float", "Any"};
    return QString::fromLatin1(names[static_cast<int>(type)]);
}

// Sizes are in pixels, not points, so the text does not grow with the desktop's font resolution.
// The label has no parent yet; the layout it is added to gives it one.
QLabel* label(const QString& text, int pixels, QFont::Weight weight) {
    auto* label = new QLabel(text);
    QFont font = label->font();
    font.setPixelSize(pixels);
    font.setWeight(weight);
    label->setFont(font);
    return label;
}

} // namespace

BlockHelpSheet::BlockHelpSheet(const QString& type, const BlockCatalog& catalog, QWidget* parent)
    : QDialog(parent) {
    setMinimumWidth(narrowest);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 20, 20, 20);
    outer->setSpacing(12);
    auto* name = label(type, 22, QFont::Bold);
    name->setObjectName(QStringLiteral("type"));
    outer->addWidget(name);
    // Long descriptions wrap within the sheet's width; past the screen's height they scroll.
    auto* body = new QWidget;
    // The body gets its layout before it is handed to the scroll area, which needs it to work out
    // the size of the content. Widgets added to the layout later still count.
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("body"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The body follows the width of the viewport, which is what makes the wrapping labels break
    // their lines. With the horizontal scroll bar off, content that could not shrink to that width
    // would be cut off.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(body);
    // The stretch gives all spare height to the scrolled part, so the name and the button row keep
    // their own height when the sheet is enlarged.
    outer->addWidget(scroll, 1);

    // Own blocks come before extension blocks, so a shared type name shows the catalog's.
    if (const BlockDef* def = catalog.blockOfType(type.toStdString())) {
        auto* title = label(QString::fromStdString(def->title), 13, QFont::DemiBold);
        title->setObjectName(QStringLiteral("title"));
        layout->addWidget(title);
        auto* description = new QLabel(QString::fromStdString(def->description));
        description->setObjectName(QStringLiteral("description"));
        description->setWordWrap(true);
        description->setForegroundRole(QPalette::PlaceholderText);
        layout->addWidget(description);

        auto* table = new QWidget;
        table->setObjectName(QStringLiteral("pins"));
        auto* grid = new QGridLayout(table);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setHorizontalSpacing(12);
        grid->setVerticalSpacing(6);
        const QStringList headers = {QStringLiteral("Pin"), QStringLiteral("Druh"),
                                     QStringLiteral("Typ"), QStringLiteral("Výchozí"),
                                     QStringLiteral("Popis")};
        for (int column = 0; column < headers.size(); ++column) {
            grid->addWidget(label(headers.at(column), 12, QFont::Bold), 0, column);
        }
        auto* divider = new QFrame;
        divider->setFrameShape(QFrame::HLine);
        divider->setFrameShadow(QFrame::Sunken);
        // The line takes row 1 across all the header columns, so the pins start at row 2: the
        // third pin lands in row 4.
        grid->addWidget(divider, 1, 0, 1, static_cast<int>(headers.size()));
        int row = 2;
        for (const PinDef& pin : def->pins) {
            auto* abbr = label(QString::fromStdString(pin.abbr), 12, QFont::Normal);
            // Replaces the font that label() has set, so the pixel size has to be set again to
            // match the other cells.
            QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
            fixed.setPixelSize(12);
            abbr->setFont(fixed);
            grid->addWidget(abbr, row, 0);
            grid->addWidget(label(kindText(pin.kind), 12, QFont::Normal), row, 1);
            grid->addWidget(label(typeText(pin.type), 12, QFont::Normal), row, 2);
            grid->addWidget(label(QString::fromStdString(pin.defaultValue), 12, QFont::Normal), row,
                            3);
            auto* help = label(QString::fromStdString(pin.help), 12, QFont::Normal);
            help->setObjectName(QStringLiteral("pinHelp"));
            help->setWordWrap(true);
            grid->addWidget(help, row, 4);
            ++row;
        }
        // Only the help column takes spare width; the four short columns stay near the width of
        // their text, and the help wraps in what remains.
        grid->setColumnStretch(4, 1);
        layout->addWidget(table);
    }
    // Keeps short content at the top instead of spreading it over the height of the scroll area.
    layout->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* close = new QPushButton(QStringLiteral("Zavřít"), this);
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(close);
    outer->addLayout(buttons);

    // Tall enough to show the whole text without scrolling where the screen allows.
    const int width = openingWidth;
    // The 40 is the outer layout's left and right margin of 20 each, so the text is measured at
    // 720 - 40 = 680 pixels. It must change together with the margins.
    const int bodyWidth = width - 40;
    // Wrapped labels make the height depend on the width. Without a block there are none, and the
    // plain size hint is enough.
    const int bodyHeight = body->hasHeightForWidth() ? body->heightForWidth(bodyWidth)
                                                     : body->sizeHint().height();
    // Top and bottom margins (40), then name, body and button with the outer spacing of 12 between
    // them. With heights of 30, 300 and 25 this gives 40 + 30 + 12 + 300 + 12 + 25 = 419.
    const int wanted =
        40 + name->sizeHint().height() + 12 + bodyHeight + 12 + close->sizeHint().height();
    const QScreen* screen = parent != nullptr ? parent->screen() : QGuiApplication::primaryScreen();
    // At most four fifths of the usable screen height: 800 of 1000 pixels. A taller text opens at
    // that height and scrolls. Without a screen there is no limit.
    const int tallest = screen != nullptr ? screen->availableGeometry().height() * 4 / 5 : wanted;
    resize(width, std::min(wanted, tallest));
}

} // namespace tarvik

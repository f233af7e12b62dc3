#include "shell/BlockHelpSheet.h"

#include "catalog/BlockCatalog.h"

#include <QFontDatabase>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarvik {

namespace {

QString kindText(PinKind kind) {
    switch (kind) {
    case PinKind::input:
        return QStringLiteral("vstup");
    case PinKind::parameter:
        return QStringLiteral("parametr");
    case PinKind::output:
        return QStringLiteral("výstup");
    }
    return {};
}

QString typeText(PinDataType type) {
    static const char* const names[] = {"Bool", "Int", "Long", "Float", "Any"};
    return QString::fromLatin1(names[static_cast<int>(type)]);
}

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
    setMinimumWidth(620);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);
    auto* name = label(type, 22, QFont::Bold);
    name->setObjectName(QStringLiteral("type"));
    layout->addWidget(name);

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
        grid->addWidget(divider, 1, 0, 1, static_cast<int>(headers.size()));
        int row = 2;
        for (const PinDef& pin : def->pins) {
            auto* abbr = label(QString::fromStdString(pin.abbr), 12, QFont::Normal);
            QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
            fixed.setPixelSize(12);
            abbr->setFont(fixed);
            grid->addWidget(abbr, row, 0);
            grid->addWidget(label(kindText(pin.kind), 12, QFont::Normal), row, 1);
            grid->addWidget(label(typeText(pin.type), 12, QFont::Normal), row, 2);
            grid->addWidget(label(QString::fromStdString(pin.defaultValue), 12, QFont::Normal), row,
                            3);
            auto* help = label(QString::fromStdString(pin.help), 12, QFont::Normal);
            help->setWordWrap(true);
            help->setMaximumWidth(320);
            grid->addWidget(help, row, 4, Qt::AlignLeft);
            ++row;
        }
        layout->addWidget(table, 0, Qt::AlignLeft);
    }

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* close = new QPushButton(QStringLiteral("Zavřít"), this);
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(close);
    layout->addLayout(buttons);
}

} // namespace tarvik

/*
 * Chooses the texts for a list without projects and lays them out in the middle of a widget. of()
 * decides everything as plain data, and the constructor shows that data without knowing the place:
 * an empty subtitle or a false actions flag leaves its row out.
 */
#include "cloud/CloudEmptyState.h"

#include "shell/SymbolIcon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarvik {

CloudEmptyText CloudEmptyText::of(const std::optional<CloudPlace>& place, const QString& search) {
    using Kind = CloudPlace::Kind;
    // No place is treated as the all place, the one that offers the buttons.
    const Kind kind = place ? place->kind : Kind::all;
    // Stands before the search, so a search in the trash that finds nothing still gets the trash's
    // text.
    if (kind == Kind::trash) {
        return {QStringLiteral("trash"), QStringLiteral("Koš je prázdný"), {}, false};
    }
    const QString icon = QStringLiteral("icloud");
    if (!search.isEmpty()) {
        return {icon, QStringLiteral("Nic nenalezeno"), {}, false};
    }
    switch (kind) {
    case Kind::sharedWithMe:
        return {icon, QStringLiteral("Nikdo ti zatím nic nesdílí"),
                QStringLiteral("Projekty, které ti někdo sdílí na tvůj e-mail, se objeví tady."),
                false};
    case Kind::favorites:
        return {
            icon, QStringLiteral("Žádné oblíbené projekty"),
            QStringLiteral("Projekt přidáš do oblíbených v jeho nabídce, nebo ho sem přetáhni."),
            false};
    case Kind::recent:
        return {icon, QStringLiteral("Poslední dva týdny nic"),
                QStringLiteral("Tady budou projekty, které otevřeš."), false};
    case Kind::folder:
        return {icon, QStringLiteral("Složka je prázdná"), {}, false};
    // all leaves the switch for the text below, and trash has returned above; naming both without
    // a default lets the compiler point out a kind that is added later.
    case Kind::all:
    case Kind::trash:
        break;
    }
    return {icon, QStringLiteral("Zatím tu nic není"),
            QStringLiteral("Otevřený projekt ulož příkazem Soubor ▸ Uložit do Tarvik Cloudu, "
                           "nebo nahraj projekty ze souboru."),
            true};
}

CloudEmptyState::CloudEmptyState(const CloudEmptyText& text, std::function<void()> startImport,
                                 std::function<void()> createEmptyProject, QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setSpacing(10);
    // This stretch and the one at the end share the spare height, which keeps the content in the
    // middle.
    column->addStretch();
    auto* symbol = new QLabel;
    symbol->setPixmap(symbolIcon(text.symbol).pixmap(40, 40));
    symbol->setAlignment(Qt::AlignCenter);
    column->addWidget(symbol);
    auto* title = new QLabel(text.title);
    title->setObjectName(QStringLiteral("emptyTitle"));
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.25);
    title->setFont(bold);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    if (!text.subtitle.isEmpty()) {
        auto* subtitle = new QLabel(text.subtitle);
        subtitle->setObjectName(QStringLiteral("emptySubtitle"));
        subtitle->setWordWrap(true);
        subtitle->setAlignment(Qt::AlignCenter);
        subtitle->setMaximumWidth(380);
        subtitle->setForegroundRole(QPalette::PlaceholderText);
        // Centred by stretches, not by an alignment: an aligned label keeps the height of its
        // unwrapped hint and cuts the lines below.
        auto* centred = new QHBoxLayout;
        centred->addStretch(1);
        // With 100 against 1 and 1 the label gets nearly the whole width until it reaches its
        // maximum of 380; in a wider row the two stretches share the rest evenly.
        centred->addWidget(subtitle, 100);
        centred->addStretch(1);
        column->addLayout(centred);
    }
    if (text.actions) {
        auto* row = new QHBoxLayout;
        row->addStretch();
        auto* upload = new QPushButton(QStringLiteral("Nahrát ze souboru…"));
        // This widget is the connection's context, so the connection ends with it. Both callbacks
        // are moved into their connections and are not used when there are no actions.
        connect(upload, &QPushButton::clicked, this, std::move(startImport));
        auto* create = new QPushButton(QStringLiteral("Nový projekt"));
        create->setDefault(true);
        connect(create, &QPushButton::clicked, this, std::move(createEmptyProject));
        row->addWidget(upload);
        row->addWidget(create);
        row->addStretch();
        column->addSpacing(4);
        column->addLayout(row);
    }
    column->addStretch();
}

} // namespace tarvik

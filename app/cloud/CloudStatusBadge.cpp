#include "cloud/CloudStatusBadge.h"

#include "shell/SymbolIcon.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace tarvik {

CloudStatusBadge::Label CloudStatusBadge::label(const CloudLibrary::SyncState& state) {
    using Kind = CloudLibrary::SyncState::Kind;
    switch (state.kind) {
    case Kind::synced:
        return {QStringLiteral("checkmark.icloud"), QStringLiteral("Uloženo v Tarvik Cloudu"),
                QStringLiteral("Uloženo v Tarvik Cloudu")};
    case Kind::pending:
    case Kind::uploading:
        return {QStringLiteral("arrow.triangle.2.circlepath.icloud"),
                QStringLiteral("Odesílám do Tarvik Cloudu"),
                QStringLiteral("Odesílám změny do Tarvik Cloudu")};
    case Kind::offline:
        return {QStringLiteral("icloud.slash"), QStringLiteral("Offline – odešle se po připojení"),
                QStringLiteral("Offline – změny se uloží na počítači a odešlou se po připojení")};
    case Kind::problem:
        break;
    }
    return {QStringLiteral("exclamationmark.icloud"), QStringLiteral("Problém se synchronizací"),
            state.text};
}

CloudStatusBadge::CloudStatusBadge(CloudLibrary& library, QWidget* parent)
    : QWidget(parent), m_library(library), m_button(new QToolButton) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_button->setObjectName(QStringLiteral("cloudBadge"));
    m_button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_button->setAutoRaise(true);
    row->addWidget(m_button);
    connect(m_button, &QToolButton::clicked, this, &CloudStatusBadge::cloudWindowRequested);
    connect(&m_library, &CloudLibrary::statesChanged, this, [this] { refresh(); });
    refresh();
}

void CloudStatusBadge::setPath(const std::optional<QString>& path) {
    m_path = path;
    refresh();
}

void CloudStatusBadge::refresh() {
    const auto state = m_library.syncState(m_path);
    m_button->setVisible(state.has_value());
    if (!state) {
        return;
    }
    const Label shown = label(*state);
    m_button->setIcon(symbolIcon(shown.symbol));
    m_button->setText(shown.text);
    m_button->setToolTip(shown.tooltip);
}

} // namespace tarvik

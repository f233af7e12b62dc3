/*
 * Shows the sync state of one document as an icon with text, and the progress of its transfer as a
 * bar. Two signals drive it: a change of the library's states runs update, a change in the
 * transfer delay runs updateProgress. Both look their value up afresh by m_path, so setPath has to
 * run both, or the bar of the previous document would stay.
 */
#include "cloud/CloudStatusBadge.h"

#include "shell/SymbolIcon.h"

#include <QHBoxLayout>
#include <QProgressBar>
#include <QToolButton>

#include <cmath>

namespace tarvik {

namespace {

// The bar counts in whole numbers, so a fraction from 0 to 1 is scaled to thousandths.
constexpr int barSteps = 1000;

} // namespace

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
    // Only a problem brings its own tooltip, the message carried in the state; the other states
    // have fixed texts.
    return {QStringLiteral("exclamationmark.icloud"), QStringLiteral("Problém se synchronizací"),
            state.text};
}

CloudStatusBadge::CloudStatusBadge(CloudLibrary& library, QObject* parent)
    : QWidgetAction(parent), m_library(library), m_button(new QToolButton), m_bar(new QProgressBar),
      m_transfers(library) {
    auto* shown = new QWidget;
    auto* row = new QHBoxLayout(shown);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    m_button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_button->setAutoRaise(true);
    row->addWidget(m_button);
    m_bar->setRange(0, barSteps);
    m_bar->setTextVisible(false);
    m_bar->setFixedSize(60, 6);
    m_bar->hide();
    row->addWidget(m_bar);
    // The action takes ownership of the container here, and with it of the button and the bar in
    // its layout.
    setDefaultWidget(shown);
    connect(m_button, &QToolButton::clicked, this, &CloudStatusBadge::cloudWindowRequested);
    connect(&m_library, &CloudLibrary::statesChanged, this, &CloudStatusBadge::update);
    connect(&m_transfers, &CloudTransferDelay::changed, this, &CloudStatusBadge::updateProgress);
    // No path is set yet, so this first call gives the badge its look for an unsaved document.
    update();
}

void CloudStatusBadge::setPath(std::optional<QString> path) {
    m_path = std::move(path);
    update();
    updateProgress();
}

void CloudStatusBadge::update() {
    const std::optional<CloudLibrary::SyncState> state = m_library.syncState(m_path);
    setVisible(state.has_value());
    // The old icon and text stay on the hidden button; the next state replaces them.
    if (!state) {
        return;
    }
    const Label shown = label(*state);
    m_button->setIcon(symbolIcon(shown.symbol));
    m_button->setText(shown.text);
    m_button->setToolTip(shown.toolTip);
}

void CloudStatusBadge::updateProgress() {
    const std::optional<CloudLibrary::ProjectID> id = CloudLibrary::projectID(m_path);
    const std::optional<double> fraction = id ? m_transfers.shown(*id) : std::nullopt;
    m_bar->setVisible(fraction.has_value());
    if (fraction) {
        // Rounds to the nearest step: 0.2567 gives 257, where a plain cast would give 256.
        m_bar->setValue(static_cast<int>(std::lround(*fraction * barSteps)));
    }
}

} // namespace tarvik

/*
 * Shows a label with the board's name and a hint while a breadboard is attached, and hides it
 * otherwise. Both the breadboard and the document signal their changes to the same update(), which
 * reads everything afresh, so no state is kept between calls. The document and the breadboard are
 * held by reference and must outlive the panel.
 */
#include "shell/BoardPanel.h"

#include "catalog/BoardPinout.h"
#include "catalog/PlcProfiles.h"
#include "compiler/BlockAvailability.h"
#include "shell/BreadboardAttachment.h"
#include "shell/QvnDocument.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tarvik {

BoardPanel::BoardPanel(QvnDocument& document, BreadboardAttachment& breadboard, QWidget* parent)
    : QWidget(parent), m_document(document), m_breadboard(breadboard), m_board(new QLabel(this)) {
    auto* layout = new QVBoxLayout(this);
    m_board->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_board);
    connect(&m_breadboard, &BreadboardAttachment::breadboardChanged, this, &BoardPanel::update);
    connect(&m_document, &QvnDocument::revisionChanged, this, &BoardPanel::update);
    update();
}

BoardPanel::Look BoardPanel::look(const std::string& profile) {
    const PlcProfiles& profiles = PlcProfiles::shared();
    Look look;
    look.profile = profiles.canonicalName(profile);
    // The comparison uses the canonical name, so an alias of a profile gets the same look as the
    // profile itself.
    look.braxo = !BlockAvailability::ownFirmwareProfiles().contains(look.profile) &&
                 look.profile != "Siemens LOGO! 8";
    // The board names are aliases of the shipped sections: both sides are resolved.
    look.zariZez = look.profile == profiles.canonicalName("Tarvik Kappa");
    look.microbit = look.profile == profiles.canonicalName("Tarvik micro:bit");
    return look;
}

QString BoardPanel::idleMessage() {
    return QStringLiteral("Spusť simulaci (▶) – deska pak ovládá vstupy programu a ukazuje "
                          "jeho výstupy.");
}

bool BoardPanel::hasBoard() const {
    // Asks whether the label is hidden within the panel, so the answer is right even while the
    // panel itself is not on screen.
    return m_board->isVisibleTo(this);
}

void BoardPanel::update() {
    m_board->setVisible(m_breadboard.breadboard() != nullptr);
    // A project without the attribute is looked up under an empty name.
    const std::string profile = m_document.project().root()->attribute("PROFILE").value_or("");
    const BoardPinout& pinout = BoardPinout::forProfile(look(profile).profile);
    m_board->setText(QString::fromStdString(pinout.name) + QStringLiteral("\n\n") + idleMessage());
}

} // namespace tarvik

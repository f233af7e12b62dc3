/*
 * Turns a unit into the texts and icon that describe it, and shows them in a row with a button.
 * showUnit fills the row from the static functions, which need no widget and can also be called
 * alone. Where a profile name is passed to the kind and detail texts, the LOGO! test comes before
 * the unit's kind, so a LOGO! project reads as LOGO! whatever kind it stores. unitProfile stands
 * apart: it reads the settings and may list the ports.
 */
#include "connection/UploadUnitRow.h"

#include "comm/LogoProfile.h"
#include "comm/QbnSerialMaster.h"
#include "connection/ConnectionChoices.h"
#include "connection/TextStyles.h"
#include "connection/UnitProfiles.h"
#include "project/QvnProject.h"
#include "settings/SettingsStore.h"
#include "shell/SymbolIcon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tarvik {

namespace {

const QString dot = QStringLiteral(" · ");

} // namespace

CommProfile UploadUnitRow::unitProfile(QvnProject& project, const SettingsStore& settings,
                                       const PortList& ports) {
    // Both branches below replace the serial port that came with the project. A remembered device
    // is taken without checking that it is plugged in; the ports are listed only when nothing is
    // remembered.
    CommProfile unit(project, "Projekt");
    if (const std::optional<std::string> remembered = UnitProfiles::serialPort(settings)) {
        unit.serialPort = *remembered;
    } else {
        const std::vector<std::string> found = ports ? ports() : QbnSerialMaster::availablePorts();
        unit.serialPort = found.empty() ? std::string() : found.front();
    }
    return unit;
}

QString UploadUnitRow::connectionKindName(const CommProfile& unit, const std::string& profile) {
    if (LogoProfile::isLogo(profile)) {
        return QStringLiteral("LAN – Siemens LOGO! 8 (S7)");
    }
    // Several USB boards share this one kind, so the profile decides the title. A profile that is
    // not among the boards falls through to the general title of the kind.
    if (unit.kind == CommProfile::Kind::Rs485Master) {
        const auto& boards = ConnectionChoices::usbBoards();
        const auto board =
            std::ranges::find_if(boards, [&profile](const ConnectionChoices::UsbBoard& b) {
                return profile == b.profile;
            });
        if (board != boards.end()) {
            return QStringLiteral("USB – ") + QString::fromUtf8(board->title);
        }
    }
    return QString::fromStdString(CommProfile::title(unit.kind));
}

QString UploadUnitRow::detailLine(const CommProfile& unit, const std::string& profile) {
    const QString host = QString::fromStdString(unit.host);
    if (LogoProfile::isLogo(profile)) {
        return host + QStringLiteral(" · S7 (TCP 102)");
    }
    const QString address = QStringLiteral("adresa PLC ") + QString::number(unit.plcAddress);
    if (unit.kind == CommProfile::Kind::UdpMaster) {
        return host + QStringLiteral(":") + QString::number(unit.port) + dot + address;
    }
    // With port COM3, 19200 baud and address 2 the line reads "COM3 · 19200 Bd · adresa PLC 2".
    const QString port = unit.serialPort.empty() ? QStringLiteral("žádný port")
                                                 : QString::fromStdString(unit.serialPort);
    return port + dot + QString::number(unit.baudRate) + QStringLiteral(" Bd") + dot + address;
}

QString UploadUnitRow::targetLine(const CommProfile& unit, const std::string& profile) {
    return QStringLiteral("Cíl: ") + QString::fromStdString(unit.targetDescription(profile)) +
           QStringLiteral(" · změníš v Komunikace ▸ Nastavení jednotky ▸ Zařízení");
}

QString UploadUnitRow::iconName(const CommProfile& unit) {
    return unit.kind == CommProfile::Kind::UdpMaster ? QStringLiteral("network")
                                                     : QStringLiteral("cable.connector");
}

// The labels and the button start without a parent. Adding them to layouts that end up under `row`
// makes this widget their parent, so they are deleted with it.
UploadUnitRow::UploadUnitRow(std::function<void()> configure, QWidget* parent)
    : QWidget(parent), m_icon(new QLabel),
      m_headline(TextStyles::label({}, TextStyles::headline())),
      m_detail(TextStyles::label({}, TextStyles::caption(), true)),
      m_button(new QPushButton(QStringLiteral("Jednotka…"))) {
    // A plain child widget does not paint its own background unless this is set; the Base role
    // then gives the row the colour of a list or text field.
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 10, 10, 10);
    auto* texts = new QVBoxLayout;
    texts->addWidget(m_headline);
    texts->addWidget(m_detail);
    row->addWidget(m_icon);
    row->addLayout(texts, 1);
    row->addWidget(m_button);
    // Inside a dialog a push button is auto-default, and Enter could then press this one instead
    // of the dialog's own action.
    m_button->setAutoDefault(false);
    connect(m_button, &QPushButton::clicked, this, [configure = std::move(configure)] {
        if (configure) {
            configure();
        }
    });
}

void UploadUnitRow::showUnit(const CommProfile& unit, const std::string& profile, bool running) {
    m_icon->setPixmap(symbolIcon(iconName(unit)).pixmap(22, 22));
    m_headline->setText(connectionKindName(unit, profile));
    m_detail->setText(detailLine(unit, profile));
    m_button->setEnabled(!running);
}

} // namespace tarvik

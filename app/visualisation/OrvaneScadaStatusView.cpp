/*
 * Builds the panel that shows the state of a running SCADA server and edits its few settings. The
 * constructor makes the fixed widgets once. After that, each change signal of the runner leads to
 * refresh, which reads the runner, its server and the document again and writes the results into
 * those widgets. Edits go the other way: a switch writes to the document or the login registration
 * and then emits the runner's signal, so the panel shows what was really stored and not what was
 * clicked. The runner is held by a guarded pointer, because the panel can outlive it.
 */
#include "visualisation/OrvaneScadaStatusView.h"

#include "connection/TextStyles.h"
#include "project/QvnProject.h"
#include "shell/Appearance.h"
#include "shell/AppearanceFollower.h"
#include "shell/DestructiveText.h"
#include "shell/EditorColors.h"
#include "shell/QvnDocument.h"
#include "visualisation/OrvaneLanServer.h"
#include "visualisation/OrvaneRemoteHub.h"
#include "visualisation/OrvaneScadaRunner.h"
#include "visualisation/OrvaneScadaServer.h"
#include "visualisation/OrvaneWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace tarvik {

namespace {

// Dates and sizes are written the Czech way whatever the system language, to match the Czech texts
// of the panel.
const QLocale czech(QLocale::Czech, QLocale::CzechRepublic);

// The colours are functions and not constants, so that a widget can ask again after the appearance
// switches between light and dark.
QColor red() {
    return EditorColors::destructiveText(Appearance::effectiveIsDark());
}

QColor orange() {
    return QColor(255, 140, 0);
}

QColor green() {
    return Appearance::effectiveIsDark() ? QColor(48, 209, 88) : QColor(Qt::darkGreen);
}

/// The text in that colour of the appearance, also after a switch.
void setTextColour(QWidget& widget, QColor (*colour)()) {
    // The function pointer is captured, not a colour, so each run gets the colour valid at that
    // moment. Setting a palette makes Qt send a change event to the widget, so an unchanged colour
    // leaves it alone.
    followAppearance(widget, [colour](QWidget& shown) {
        QPalette palette = shown.palette();
        if (palette.color(QPalette::WindowText) != colour()) {
            palette.setColor(QPalette::WindowText, colour());
            shown.setPalette(palette);
        }
    });
}

QLabel* caption(const QString& text) {
    return TextStyles::label(text, TextStyles::caption(), true);
}

QLabel* redLabel() {
    auto* label = TextStyles::label(QString(), QApplication::font());
    setTextColour(*label, red);
    return label;
}

/// Deletes every row of the layout; the rows are made anew from the runner.
void clear(QVBoxLayout& layout) {
    // takeAt hands over the layout item but does not delete the widget in it, so both are deleted
    // here, the widget first because it is reached through the item. It returns null once the
    // layout is empty, which ends the loop. A row must therefore be a single widget: the widgets
    // of a nested layout would not be found, while children of a row widget go with it.
    while (QLayoutItem* item = layout.takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

// The widgets put into the content layout have no parent until now. Installing the layout on the
// box makes them its children, so the box owns everything in the section.
QGroupBox* section(const QString& title, QLayout* content) {
    auto* box = new QGroupBox(title);
    box->setLayout(content);
    return box;
}

/// A value beside its label, as a row of a form.
QLabel* labelledValue(QFormLayout& form, const QString& label, const char* name) {
    // The object name lets the label be found from outside with findChild; the caller keeps the
    // pointer to fill in the text on each refresh.
    auto* value = new QLabel;
    value->setObjectName(QString::fromLatin1(name));
    form.addRow(label, value);
    return value;
}

QWidget* stationRow(const OrvaneScadaServer::StationState& station) {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("station"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* dot = new QLabel;
    dot->setObjectName(QStringLiteral("stationDot"));
    dot->setFixedSize(8, 8);
    // The flag is copied into the closure, because the closure stays in use after the station
    // reference has ended. A later change of the flag does not reach this dot; it shows when
    // refreshStations makes the row anew.
    followAppearance(*dot, [ok = station.ok](QWidget& shown) {
        // A radius of 4 on the fixed 8 by 8 label makes the square a full circle. The sheet is
        // compared first, so that the widget is restyled only when its colour differs.
        const QString sheet = QStringLiteral("background: %1; border-radius: 4px;")
                                  .arg((ok ? green() : red()).name());
        if (shown.styleSheet() != sheet) {
            shown.setStyleSheet(sheet);
        }
    });
    layout->addWidget(dot);
    layout->addWidget(new QLabel(QString::fromStdString(station.name)));
    layout->addStretch();
    layout->addWidget(
        TextStyles::label(QString::fromStdString(station.state), QApplication::font(), true));
    return row;
}

QString alarmTime(double at) {
    // The time comes as seconds since the epoch with a fraction, while Qt wants whole
    // milliseconds: 1.5 becomes 1500. The cast drops anything finer.
    const QDateTime moment = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(at * 1000));
    // An abbreviated date and the time to the second, in the user's time zone.
    return czech.toString(moment, QStringLiteral("d. MMM yyyy H:mm:ss"));
}

QWidget* alarmRow(const OrvaneScadaAlarmEvent& event) {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("alarm"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* time = TextStyles::label(alarmTime(event.at), TextStyles::monospaced(), true);
    time->setObjectName(QStringLiteral("alarmTime"));
    layout->addWidget(time);
    auto* mark = new QLabel(event.raised ? QStringLiteral("▲") : QStringLiteral("▼"));
    mark->setObjectName(QStringLiteral("alarmMark"));
    // A cleared alarm is green whatever its level was. Only a raised one looks at the level:
    // "alarm" gives red, every other level orange.
    setTextColour(*mark, !event.raised ? green : event.level == "alarm" ? red : orange);
    layout->addWidget(mark);
    // An event without a text shows its id, so the row never stays without a description unless
    // both are empty. The stretch of 1 gives the text the spare width, which keeps time and mark
    // at the left.
    auto* text = new QLabel(QString::fromStdString(event.text.empty() ? event.id : event.text));
    text->setObjectName(QStringLiteral("alarmText"));
    layout->addWidget(text, 1);
    return row;
}

} // namespace

// The section methods must run before the first refresh, because they create the labels and
// layouts that refresh writes to without checking them for null. The connection has this view as
// its receiver, so Qt drops it when the view is destroyed.
OrvaneScadaStatusView::OrvaneScadaStatusView(OrvaneScadaRunner& runner, QWidget* parent)
    : QWidget(parent), m_runner(&runner) {
    setMinimumSize(460, 560);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(stationsSection());
    layout->addWidget(clientsSection());
    layout->addWidget(archiveSection());
    layout->addWidget(settingsSection());
    layout->addStretch();
    layout->addWidget(buttonRow());
    connect(&runner, &OrvaneScadaRunner::changed, this, &OrvaneScadaStatusView::refresh);
    refresh();
}

QWidget* OrvaneScadaStatusView::stationsSection() {
    auto* layout = new QVBoxLayout;
    // The rows get a layout of their own inside the section, so that clearing them leaves the
    // caption below in place.
    m_stations = new QVBoxLayout;
    layout->addLayout(m_stations);
    m_windowSource = caption(
        QStringLiteral("Data teď dodává okno projektu (běžící simulace nebo sledování PLC)."));
    layout->addWidget(m_windowSource);
    return section(QStringLiteral("Stanice"), layout);
}

QWidget* OrvaneScadaStatusView::clientsSection() {
    auto* layout = new QVBoxLayout;
    auto* form = new QFormLayout;
    m_viewers = labelledValue(*form, QStringLiteral("Připojení klienti"), "viewers");
    m_users = labelledValue(*form, QStringLiteral("Přihlášení uživatelé"), "users");
    layout->addLayout(form);
    // Also a separate inner layout: the addresses are deleted and made again on their own, while
    // the form above and the notices below stay.
    m_addresses = new QVBoxLayout;
    layout->addLayout(m_addresses);
    m_lanError = redLabel();
    m_lanError->setObjectName(QStringLiteral("lanError"));
    layout->addWidget(m_lanError);
    m_lanNotice = TextStyles::label(QString(), QApplication::font());
    m_lanNotice->setObjectName(QStringLiteral("lanNotice"));
    layout->addWidget(m_lanNotice);
    m_pinHint = caption(QStringLiteral(
        "Bez uživatelů klienti jen sledují (ovládání jen s PINem z nabídky Sdílet)."));
    layout->addWidget(m_pinHint);
    return section(QStringLiteral("Klienti v místní síti"), layout);
}

QWidget* OrvaneScadaStatusView::archiveSection() {
    auto* layout = new QVBoxLayout;
    auto* form = new QFormLayout;
    m_archiveSize = labelledValue(*form, QStringLiteral("Velikost archivu"), "archiveSize");
    m_activeAlarms = labelledValue(*form, QStringLiteral("Aktivní alarmy"), "activeAlarms");
    layout->addLayout(form);
    m_noAlarms =
        TextStyles::label(QStringLiteral("Zatím žádné alarmy."), QApplication::font(), true);
    layout->addWidget(m_noAlarms);
    m_alarms = new QVBoxLayout;
    layout->addLayout(m_alarms);
    return section(QStringLiteral("Archivy a alarmy"), layout);
}

QWidget* OrvaneScadaStatusView::settingsSection() {
    auto* layout = new QVBoxLayout;
    m_autoStart = new QCheckBox(QStringLiteral("Spouštět SCADA server při otevření projektu"));
    m_autoStart->setObjectName(QStringLiteral("autoStart"));
    // Only one of the two settings changes here, but they are written as a pair, so the other is
    // read fresh from the document. The toggled signal also fires when code sets the box, which is
    // why refreshSettings blocks signals.
    connect(m_autoStart, &QCheckBox::toggled, this,
            [this](bool on) { writeSettings(on, settings().second); });
    layout->addWidget(m_autoStart);
    auto* form = new QFormLayout;
    m_source = new QComboBox;
    m_source->setObjectName(QStringLiteral("source"));
    // The order matters: index 1 means simulation both in the handler below and in
    // refreshSettings. Adding or moving an entry needs a change in both.
    m_source->addItems({QStringLiteral("PLC (komunikace projektu)"), QStringLiteral("Simulace")});
    // The activated signal comes from a choice by the user, not from setCurrentIndex. Choosing the
    // entry already shown also sends it and so makes an undo step.
    connect(m_source, &QComboBox::activated, this,
            [this](int index) { writeSettings(settings().first, index == 1); });
    form->addRow(QStringLiteral("Zdroj dat"), m_source);
    layout->addLayout(form);
    m_login = new QCheckBox(QStringLiteral("Spustit při přihlášení do počítače"));
    m_login->setObjectName(QStringLiteral("login"));
    connect(m_login, &QCheckBox::toggled, this, &OrvaneScadaStatusView::setStartAtLogin);
    layout->addWidget(m_login);
    m_loginErrorLabel = redLabel();
    m_loginErrorLabel->setObjectName(QStringLiteral("loginError"));
    layout->addWidget(m_loginErrorLabel);
    layout->addWidget(caption(QStringLiteral(
        "Interní tagy (jen ve stránce) server nearchivuje ani nehlídá – zaznamenají se, jen když "
        "je vizualizace otevřená.")));
    return section(QStringLiteral("Nastavení"), layout);
}

QWidget* OrvaneScadaStatusView::buttonRow() {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* open = new QPushButton(QStringLiteral("Otevřít vizualizaci"));
    // The runner and what it points to are looked up at the click, not when the button is made,
    // since any of them may have gone by then. In that case the click does nothing.
    connect(open, &QPushButton::clicked, this, [this] {
        if (m_runner && m_runner->document() && m_runner->state() && m_runner->connections()) {
            OrvaneWindow::open(*m_runner->document(), *m_runner->state(), *m_runner->connections(),
                               false);
        }
    });
    auto* reconnect = new QPushButton(QStringLiteral("Znovu připojit"));
    connect(reconnect, &QPushButton::clicked, this, [this] {
        if (m_runner) {
            m_runner->reconnect();
        }
    });
    auto* stop = new QPushButton(QStringLiteral("Zastavit server"));
    showAsDestructive(*stop);
    // Stopping is asked for by document through a static method, so this handler needs the runner
    // only to find the document.
    connect(stop, &QPushButton::clicked, this, [this] {
        if (m_runner && m_runner->document()) {
            OrvaneScadaRunner::stop(*m_runner->document());
        }
    });
    layout->addWidget(open, 0, Qt::AlignVCenter);
    layout->addWidget(reconnect, 0, Qt::AlignVCenter);
    layout->addStretch();
    layout->addWidget(stop, 0, Qt::AlignVCenter);
    return row;
}

// Once the runner has gone, the panel keeps its last values. The four methods below use the runner
// without a check of their own and rely on this one, so they must be called only from here.
void OrvaneScadaStatusView::refresh() {
    if (!m_runner) {
        return;
    }
    refreshStations();
    refreshClients();
    refreshArchive();
    refreshSettings();
}

void OrvaneScadaStatusView::refreshStations() {
    // The rows are thrown away and rebuilt on each refresh, so no row has to be matched with a
    // station that was added, renamed or removed.
    clear(*m_stations);
    for (const auto& station : m_runner->server()->stationStates()) {
        m_stations->addWidget(stationRow(station));
    }
    m_windowSource->setVisible(m_runner->usingWindow());
}

void OrvaneScadaStatusView::refreshClients() {
    OrvaneScadaServer& server = *m_runner->server();
    const OrvaneLanServer* lan = m_runner->lan();
    // Without a LAN server there is no hub to ask, and the count is shown as 0.
    m_viewers->setText(QString::number(lan ? lan->hub().viewerCount() : 0));
    const bool users = server.usersEnabled();
    m_users->setText(users ? QString::number(server.sessionCount())
                           : QStringLiteral("uživatelé nejsou nastavení"));
    // Made anew only when they change, so that a selection to copy survives the ticks.
    const QStringList urls = lan ? lan->urls() : QStringList();
    // The list kept in m_urls must match the labels in the layout, so both change together here.
    // It starts empty, like the layout. When the LAN server goes, the list turns empty, differs
    // from the kept one and the old addresses disappear.
    if (urls != m_urls) {
        m_urls = urls;
        clear(*m_addresses);
        for (const QString& url : urls) {
            auto* address = new QLabel(url);
            address->setObjectName(QStringLiteral("address"));
            address->setTextInteractionFlags(Qt::TextSelectableByMouse);
            m_addresses->addWidget(address);
        }
    }
    m_lanError->setText(m_runner->lanError().value_or(QString()));
    // Error and notice are hidden when there is none, because an empty but visible label would
    // still take up space in the layout.
    m_lanError->setVisible(m_runner->lanError().has_value());
    m_lanNotice->setText(m_runner->lanNotice().value_or(QString()));
    m_lanNotice->setVisible(m_runner->lanNotice().has_value());
    // With users set up, control no longer hangs on the PIN alone, so the hint is shown only
    // without them.
    m_pinHint->setVisible(!users);
}

void OrvaneScadaStatusView::refreshArchive() {
    const OrvaneScadaServer& server = *m_runner->server();
    // One decimal and units of 1000 bytes, so 1,500,000 bytes appear as 1.5 MB, written with the
    // Czech decimal comma.
    m_archiveSize->setText(czech.formattedDataSize(static_cast<qint64>(server.archiveSize()), 1,
                                                   QLocale::DataSizeSIFormat));
    m_activeAlarms->setText(QString::number(server.activeAlarms().size()));
    const auto& recent = server.recentAlarms();
    m_noAlarms->setVisible(recent.empty());
    clear(*m_alarms);
    // The limit keeps the panel short: of 30 events the rows 0 to 11 are shown, of 5 all five. The
    // type is named because the size and the constant differ in type and std::min would not deduce
    // one. The order is the server's own.
    const auto shown = std::min<std::size_t>(recent.size(), alarmRows);
    for (std::size_t i = 0; i < shown; ++i) {
        m_alarms->addWidget(alarmRow(recent[i]));
    }
}

std::pair<bool, bool> OrvaneScadaStatusView::settings() const {
    // Both the runner and its document may be gone. The server's parser then gets no document at
    // all, so the defaults are decided in one place.
    QvnDocument* document = m_runner ? m_runner->document() : nullptr;
    return OrvaneScadaServer::settings(document ? document->project().orvaneDocument()
                                                : std::nullopt);
}

void OrvaneScadaStatusView::refreshSettings() {
    QvnDocument* document = m_runner->document();
    const auto [autoStart, simulation] = settings();
    // Setting the controls below would otherwise fire their handlers: a mere refresh would write
    // settings, add an undo step and emit changed, which calls refresh again. The blockers hold
    // until the method returns.
    const QSignalBlocker blockAutoStart(m_autoStart);
    const QSignalBlocker blockSource(m_source);
    const QSignalBlocker blockLogin(m_login);
    m_autoStart->setChecked(autoStart);
    m_source->setCurrentIndex(simulation ? 1 : 0);
    // The tick is read back from the login registration. If setStartAtLogin failed, the box the
    // user has just clicked returns to the state that is really in force.
    m_login->setChecked(document && OrvaneScadaRunner::isLoginProject(document->filePath()));
    m_loginErrorLabel->setText(m_loginError.value_or(QString()));
    m_loginErrorLabel->setVisible(m_loginError.has_value());
}

void OrvaneScadaStatusView::writeSettings(bool autoStart, bool simulation) {
    if (!m_runner || !m_runner->document()) {
        return;
    }
    QvnDocument& document = *m_runner->document();
    QvnProject& project = document.project();
    // The copy of the whole project tree must be taken before the settings are written, since it
    // is what undo goes back to.
    XmlNodePtr before = project.root()->copy();
    // No result means the settings could not be put into the document; the project then keeps its
    // bytes as they were.
    if (const auto written =
            OrvaneScadaServer::setSettings(project.orvaneDocument(), autoStart, simulation)) {
        project.setOrvaneDocument(std::vector<std::uint8_t>(written->begin(), written->end()));
    }
    // The step is there even when the document could not take the settings, so that the
    // user's undo always has the step the switch made.
    document.registerUndo(std::move(before), QStringLiteral("Nastavení SCADA serveru"));
    // Emitted also when nothing was written, so that the controls return to the stored values.
    emit m_runner->changed();
}

void OrvaneScadaStatusView::setStartAtLogin(bool on) {
    if (!m_runner) {
        return;
    }
    QvnDocument* document = m_runner->document();
    if (!document || !document->filePath()) {
        // Login start is registered by file path, so a document that was never saved has nothing
        // to register. The message asks the user to save first.
        m_loginError = QStringLiteral("Projekt nejdřív ulož.");
    } else {
        try {
            OrvaneScadaRunner::setLoginProject(on, *document->filePath());
            // The old message goes only after a success. Until then it stays through every
            // refresh, because it is kept in the member and not just in the label.
            m_loginError.reset();
        } catch (const std::exception& error) {
            m_loginError = QString::fromUtf8(error.what());
        }
    }
    // Sent after success and failure alike: refresh then shows or hides the message and sets the
    // box from the registration.
    emit m_runner->changed();
}

} // namespace tarvik

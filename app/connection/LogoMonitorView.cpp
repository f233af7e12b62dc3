/*
 * Builds the window once and afterwards only refreshes it: the controller's signals all lead to
 * updateFromController, which pulls address, running flag, status and area values from the
 * controller. User input goes the other way, through setHost and toggle, and comes back as a
 * signal. The grids made by section are collected in m_grids, the list each refresh walks, so
 * sections have to be built before the first refresh. The watch list is handed the same
 * controller, and the slave-mode help is rebuilt on each show.
 */
#include "connection/LogoMonitorView.h"

#include "connection/LogoAreaGrid.h"
#include "connection/LogoMonitorController.h"
#include "connection/LogoSlaveHelp.h"
#include "connection/LogoSlaveHelpView.h"
#include "connection/LogoWatchListView.h"
#include "connection/TextStyles.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarvik {

namespace {

const QColor connectedGreen(52, 168, 83);
// Also the colour of the status line when there is no error to show.
const QColor idleGrey(142, 142, 147);

/// The network symbol of the header: a globe in the colour it is given.
class NetworkSymbol : public QWidget {
public:
    NetworkSymbol() { setFixedSize(18, 18); }
    void setColour(const QColor& colour) {
        // The colour is set again on each refresh, so a repaint is asked for only when it differs.
        if (m_colour != colour) {
            m_colour = colour;
            update();
        }
    }
    const QColor& colour() const { return m_colour; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(m_colour, 1.6));
        // The inset of 2 keeps the 1.6 wide pen inside the widget. From 18 by 18 the globe becomes
        // 14 by 14, and the inner ellipse, 4.2 narrower on either side, is 5.6 wide.
        const QRectF globe = QRectF(rect()).adjusted(2, 2, -2, -2);
        painter.drawEllipse(globe);
        painter.drawEllipse(globe.adjusted(globe.width() * 0.3, 0, -globe.width() * 0.3, 0));
        painter.drawLine(QPointF(globe.left(), globe.center().y()),
                         QPointF(globe.right(), globe.center().y()));
    }

private:
    QColor m_colour = idleGrey;
};

const char* const connectionHelp =
    "1. Na LOGO!: menu Network → IP Address nastav IP adresu (např. 192.168.0.3, maska "
    "255.255.255.0; heslo ADMIN je z výroby KWTR). Počítač musí být ve stejné síti (např. "
    "192.168.0.10).\n"
    "2. Port S7 (102) je u běžícího programu LOGO! zavřený. Otevře ho režim Slave: na panelu "
    "Network ▸ Set M/S Mode ▸ Slave, jako IP mastera IP tohoto počítače (postup výše). LOGO! pak "
    "drží jen jedno spojení naráz.\n"
    "3. Sledování jen čte. Zapisuje jen Řídit LOGO! u projektu s profilem LOGO! (výstupy Q1–Q4).";

} // namespace

// The order here is the order of the sections in the window. The list is built on the first call
// and lives until the program ends, so the reference stays valid.
const std::vector<std::string>& LogoMonitorView::firstAreas() {
    static const std::vector<std::string> prefixes{"I", "Q", "AI", "AQ", "M"};
    return prefixes;
}

const std::vector<std::string>& LogoMonitorView::moreAreas() {
    static const std::vector<std::string> prefixes{"AM", "NI", "NAI", "NQ", "NAQ"};
    return prefixes;
}

// The child widgets start without a parent; the layouts and scroll areas adopt them, and Qt then
// deletes them with the view. The map is copied, so the caller's map may go away after
// construction.
LogoMonitorView::LogoMonitorView(LogoMonitorController& controller, const LogoMap& map,
                                 QWidget* parent)
    : QWidget(parent), m_controller(controller), m_map(map), m_symbol(new NetworkSymbol),
      m_host(new QLineEdit), m_connect(new QPushButton), m_status(new QLabel),
      m_disclosure(new QToolButton), m_more(new QWidget),
      m_watchList(new LogoWatchListView(controller)), m_slaveHelpPlace(new QVBoxLayout) {
    setMinimumSize(760, 560);
    auto* layout = new QVBoxLayout(this);

    auto* header = new QHBoxLayout;
    header->addWidget(m_symbol);
    header->addWidget(new QLabel(QStringLiteral("IP adresa LOGO!")));
    m_host->setPlaceholderText(QString::fromUtf8(LogoMonitorController::fallbackHost));
    m_host->setFixedWidth(150);
    m_host->setText(m_controller.host());
    header->addWidget(m_host);
    m_connect->setDefault(true);
    header->addWidget(m_connect);
    header->addStretch();
    layout->addLayout(header);

    m_status->setFont(TextStyles::caption());
    // Plain text shows characters such as < in a status as they are instead of reading them as
    // markup.
    m_status->setTextFormat(Qt::PlainText);
    m_status->setWordWrap(true);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A long list of failures scrolls in its few lines instead of being cut off.
    auto* statusPlace = new QScrollArea;
    statusPlace->setFrameShape(QFrame::NoFrame);
    statusPlace->setWidgetResizable(true);
    statusPlace->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    statusPlace->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    // Six lines at most: with a line spacing of 15 pixels the limit is 90. It is measured from the
    // label's own font, so that font has to be set before this line.
    statusPlace->setMaximumHeight(QFontMetrics(m_status->font()).lineSpacing() * 6);
    statusPlace->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    statusPlace->setWidget(m_status);
    layout->addWidget(statusPlace);

    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    layout->addWidget(divider);

    auto* content = new QWidget;
    auto* sections = new QVBoxLayout(content);
    sections->setSpacing(18);
    for (const std::string& prefix : firstAreas()) {
        // A prefix the map does not know gets no section and no grid, and grid() then returns
        // nullptr for it.
        if (const std::optional<LogoArea> area = m_map.area(prefix)) {
            sections->addWidget(section(*area));
        }
    }
    m_disclosure->setText(QStringLiteral("Analogové příznaky AM, síťové vstupy a výstupy"));
    m_disclosure->setCheckable(true);
    m_disclosure->setAutoRaise(true);
    m_disclosure->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_disclosure->setArrowType(Qt::RightArrow);
    sections->addWidget(m_disclosure);
    auto* more = new QVBoxLayout(m_more);
    more->setContentsMargins(0, 0, 0, 0);
    more->setSpacing(18);
    // These sections are built at once although they start hidden, so their grids are refreshed
    // with the others and show current values as soon as they are opened.
    for (const std::string& prefix : moreAreas()) {
        if (const std::optional<LogoArea> area = m_map.area(prefix)) {
            more->addWidget(section(*area));
        }
    }
    // Matches the unchecked disclosure by hand, because toggled fires only when the check state
    // changes.
    m_more->setVisible(false);
    sections->addWidget(m_more);
    sections->addWidget(m_watchList);
    m_slaveHelpPlace->setContentsMargins(0, 0, 0, 0);
    sections->addLayout(m_slaveHelpPlace);
    // Fills the place already here, so the view is complete before it is first shown.
    refreshSlaveHelp();
    auto* help = new QVBoxLayout;
    help->setSpacing(6);
    help->addWidget(TextStyles::label(QStringLiteral("Jak se připojit"), TextStyles::headline()));
    help->addWidget(
        TextStyles::label(QString::fromUtf8(connectionHelp), TextStyles::caption(), true));
    sections->addLayout(help);
    sections->addStretch();

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    // The stretch of 1 gives this area the spare height; the header and the status line keep to
    // their own.
    layout->addWidget(scroll, 1);

    connect(m_disclosure, &QToolButton::toggled, this, [this](bool open) {
        m_more->setVisible(open);
        m_disclosure->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    });
    // textEdited fires for the user's typing only. The setText in updateFromController therefore
    // does not come back to the controller as a new address.
    connect(m_host, &QLineEdit::textEdited, &m_controller, &LogoMonitorController::setHost);
    connect(m_connect, &QPushButton::clicked, &m_controller, &LogoMonitorController::toggle);
    // All three signals lead to the same full refresh, so it does not matter which comes first or
    // whether several come for one action.
    for (auto changed :
         {&LogoMonitorController::stateChanged, &LogoMonitorController::runningChanged,
          &LogoMonitorController::hostChanged}) {
        connect(&m_controller, changed, this, &LogoMonitorView::updateFromController);
    }
    // Nothing has been signalled yet, so the button's text, the status and the grids get their
    // first content here.
    updateFromController();
}

// Builds the heading and the grid of one area and registers the grid for refreshing. The heading
// ends in the range of names: prefix Q with a count of 4 gives "Q1–Q4".
QWidget* LogoMonitorView::section(const LogoArea& area) {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    const QString prefix = QString::fromStdString(area.prefix);
    layout->addWidget(TextStyles::label(QString::fromStdString(area.title) + QLatin1Char(' ') +
                                            prefix + QStringLiteral("1–") + prefix +
                                            QString::number(area.count),
                                        TextStyles::headline()));
    // Analogue inputs share terminals with digital ones and are numbered differently, AI1 being on
    // I7, so this section alone carries a note on the wiring.
    if (area.prefix == "AI") {
        layout->addWidget(TextStyles::label(
            QStringLiteral("12/24RCE a 24RCE: AI1 = svorka I7, AI2 = I8, AI3 = I1, AI4 = I2 "
                           "(0–10 V = 0–1000)"),
            TextStyles::caption(), true));
    }
    auto* grid = new LogoAreaGrid(area);
    // The box owns the grid through its layout; m_grids only points to it.
    m_grids.push_back(grid);
    layout->addWidget(grid);
    return box;
}

std::optional<std::vector<int>> LogoMonitorView::values(const std::string& prefix) const {
    const LogoMonitor::State& state = m_controller.state();
    // Checked before the lookup, so values still held in a state that is not connected are not
    // shown as current.
    if (!state.connected) {
        return std::nullopt;
    }
    const auto found = state.values.find(prefix);
    if (found == state.values.end()) {
        return std::nullopt;
    }
    return found->second;
}

// A plain search over the few grids; the pointer stays owned by the view's widgets.
LogoAreaGrid* LogoMonitorView::grid(const std::string& prefix) const {
    for (LogoAreaGrid* grid : m_grids) {
        if (grid->area().prefix == prefix) {
            return grid;
        }
    }
    return nullptr;
}

QColor LogoMonitorView::symbolColour() const {
    // m_symbol is declared as a plain QWidget because its class is local to this source file. The
    // cast holds as long as the constructor puts a NetworkSymbol there.
    return static_cast<NetworkSymbol*>(m_symbol)->colour();
}

// Depends only on the controller's current data and not on which signal called it, so it can be
// run at any time after construction.
void LogoMonitorView::updateFromController() {
    const bool running = m_controller.running();
    const LogoMonitor::State& state = m_controller.state();
    static_cast<NetworkSymbol*>(m_symbol)->setColour(state.connected ? connectedGreen : idleGrey);
    // While the user types, the controller already holds the same text. Setting it again would
    // move the cursor to the end in the middle of an edit.
    if (m_host->text() != m_controller.host()) {
        m_host->setText(m_controller.host());
    }
    // The address is locked from the connect on, also while the connection is still being made.
    m_host->setEnabled(!running);
    m_connect->setText(running ? QStringLiteral("Odpojit") : QStringLiteral("Připojit"));
    m_status->setText(m_controller.statusText());
    QPalette palette = m_status->palette();
    // Red needs both a running monitor and an error; an error left in the state after a disconnect
    // is shown in grey.
    palette.setColor(QPalette::WindowText, running && state.error ? QColor(Qt::red) : idleGrey);
    m_status->setPalette(palette);
    for (LogoAreaGrid* grid : m_grids) {
        // Areas without values are passed on as nullopt, so a lost connection reaches the grids
        // too instead of leaving the last numbers standing.
        grid->setValues(values(grid->area().prefix));
    }
}

void LogoMonitorView::keyPressEvent(QKeyEvent* event) {
    // The connect button is the view's default button: Return that no field takes presses it.
    // The address field takes no keys while connected, so Return there only ever connects.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        m_controller.toggle();
        return;
    }
    QWidget::keyPressEvent(event);
}

void LogoMonitorView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The computer's addresses may have changed while the window was closed.
    refreshSlaveHelp();
}

void LogoMonitorView::refreshSlaveHelp() {
    // On the first call the pointer is null and the delete does nothing. Later, deleting the
    // widget also takes it out of its layout, which holds nothing else, so the new block appears
    // in the same position.
    delete m_slaveHelp;
    m_slaveHelp = new LogoSlaveHelpView(LogoSlaveHelp::localIPv4Addresses());
    m_slaveHelpPlace->addWidget(m_slaveHelp);
}

} // namespace tarvik

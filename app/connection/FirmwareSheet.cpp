/*
 * Lets the user pick a board and its port or disk, then starts the flashing procedure for it and
 * shows how it goes. The fields hold the selection, the runner holds log, progress and result, and
 * redraw copies both into the widgets. Setters change a field and redraw; refresh first looks
 * again at the ports and disks. The procedures report to the runner, whose changed signal leads
 * back to redraw, so no procedure touches a widget. While the runner is running, a new start and
 * closing are both refused.
 */
#include "connection/FirmwareSheet.h"

#include "connection/ConnectionChoices.h"
#include "shell/SymbolIcon.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStorageInfo>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tarvik {

namespace {

// Just a first guess for the folder, used until refresh finds a mounted disk or the user picks
// another one. Whether it exists is tested separately.
QString defaultMicrobitFolder() {
    return QStringLiteral("/media/") + qEnvironmentVariable("USER") + QStringLiteral("/MICROBIT");
}

// The default VolumeList, used when the constructor gets an empty one.
std::vector<QString> mountedVolumes() {
    std::vector<QString> folders;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        folders.push_back(volume.rootPath());
    }
    return folders;
}

// The button shows an icon alone, so the help text also serves as its accessible name. It has no
// parent yet; the row it is added to takes it over.
QToolButton* reloadButton(const QString& help) {
    auto* button = new QToolButton;
    button->setIcon(symbolIcon(QStringLiteral("arrow.clockwise")));
    button->setToolTip(help);
    button->setAccessibleName(help);
    return button;
}

} // namespace

// The picker is filled in this order and its index is used to look up the board here, so both must
// come from this one list.
const std::vector<FirmwareSheet::Board>& FirmwareSheet::boards() {
    static const std::vector<Board> all{Board::microbit, Board::esp32,  Board::esp8266, Board::uno,
                                        Board::zariZez,  Board::r4wifi, Board::r4minima};
    return all;
}

// The name is also a key: board() searches by it and redraw selects the picker's item by it, so
// two boards must not share one.
QString FirmwareSheet::name(Board board) {
    switch (board) {
    case Board::microbit:
        return QStringLiteral("BBC micro:bit V2");
    case Board::esp32:
        return QStringLiteral("ESP32");
    case Board::esp8266:
        return QStringLiteral("ESP8266");
    case Board::uno:
        return QStringLiteral("UNO R3");
    case Board::zariZez:
        return QStringLiteral("ZariZez");
    case Board::r4wifi:
        return QStringLiteral("UNO R4 WiFi");
    case Board::r4minima:
        return QStringLiteral("UNO R4 Minima");
    }
    return {};
}

// Compares the whole text with case, so "esp32" finds nothing while "ESP32" finds the board.
std::optional<FirmwareSheet::Board> FirmwareSheet::board(const QString& text) {
    const auto found =
        std::ranges::find_if(boards(), [&text](Board board) { return name(board) == text; });
    return found == boards().end() ? std::nullopt : std::optional(*found);
}

// Both R4 boards share one text, since they are set up as the same device in the unit
// configuration.
QString FirmwareSheet::help(Board board) {
    switch (board) {
    case Board::microbit:
        return QStringLiteral(
            "BBC micro:bit V2 připojený USB kabelem (objeví se jako USB disk MICROBIT – nejsou "
            "potřeba žádné nástroje Arduino IDE). Pak Nastavení jednotky ▸ Zařízení ▸ BBC "
            "micro:bit V2 – USB. Program max. 8 KB, všechny bloky Tarvik i micro:bit.");
    case Board::esp32:
        return QStringLiteral("Deska NodeMCU-32S připojená USB kabelem. Pak Komunikace ▸ "
                              "Nastavení jednotky ▸ Zařízení ▸ ESP32 a program se nahrává jako "
                              "do Braxa.");
    case Board::esp8266:
        return QStringLiteral(
            "NodeMCU, Wemos D1 mini nebo jiný modul ESP8266 připojený USB kabelem. Pak Nastavení "
            "jednotky ▸ Zařízení ▸ ESP8266. Program max. 4 KB, všechny bloky Tarvik. Piny se "
            "zadávají jako čísla GPIO (D4 = GPIO 2).");
    case Board::uno:
        return QStringLiteral("Arduino UNO R3 (i klon s CH340) připojené USB kabelem. Pak "
                              "Nastavení jednotky ▸ Zařízení ▸ Arduino UNO R3. Program max. 1 "
                              "KB, bez OLED.");
    case Board::zariZez:
        return QStringLiteral(
            "ZariZez (Arduino Leonardo) připojený USB kabelem. Pak Nastavení jednotky ▸ Zařízení "
            "▸ ZariZez. Program max. 1 KB, bez OLED. Původní sketch se přepíše – v Arduino IDE "
            "ho kdykoliv nahraješ zpátky.");
    case Board::r4wifi:
    case Board::r4minima:
        return QStringLiteral(
            "Arduino UNO R4 připojené USB-C kabelem. Pak Nastavení jednotky ▸ Zařízení ▸ Arduino "
            "UNO R4. Program max. 4 KB, všechny bloky Tarvik. Původní sketch se přepíše – v "
            "Arduino IDE ho kdykoliv nahraješ zpátky.");
    }
    return {};
}

// Members are initialised in the order the class declares them, which matters twice. The runner
// must exist before the procedures that keep a reference to it, and the environment must be copied
// into m_environment before the parameter is moved on into m_procedures.
FirmwareSheet::FirmwareSheet(FlashToolRunner::PortRelease releasePort,
                             FlashProcedures::Environment environment, VolumeList volumes,
                             QWidget* parent)
    : QDialog(parent), m_runner(std::move(releasePort)), m_environment(environment),
      m_procedures(m_runner, std::move(environment)),
      m_volumes(volumes ? std::move(volumes) : VolumeList(&mountedVolumes)),
      m_microbitVolume(defaultMicrobitFolder()) {
    setWindowTitle(QStringLiteral("Nahrát firmware TarvikPLC"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(520);
    auto* column = new QVBoxLayout(this);
    auto* headline = new QLabel(QStringLiteral("Nahrát firmware TarvikPLC"));
    QFont bold = headline->font();
    bold.setBold(true);
    headline->setFont(bold);
    column->addWidget(headline);

    auto* boardRow = new QHBoxLayout;
    boardRow->addWidget(new QLabel(QStringLiteral("Deska")));
    m_boardPicker = new QComboBox;
    for (const Board board : boards()) {
        m_boardPicker->addItem(name(board));
    }
    // The activated signal comes from the user's choice alone, not from redraw setting the current
    // item. Choosing the same board again also passes through setBoard and so clears the old log
    // and result.
    connect(m_boardPicker, &QComboBox::activated, this,
            [this](int index) { setBoard(boards()[static_cast<std::size_t>(index)]); });
    boardRow->addWidget(m_boardPicker, 1);
    column->addLayout(boardRow);
    m_help = new QLabel;
    m_help->setWordWrap(true);
    column->addWidget(m_help);

    m_diskRow = new QWidget;
    auto* disk = new QHBoxLayout(m_diskRow);
    disk->setContentsMargins(0, 0, 0, 0);
    m_disk = new QLabel;
    auto* other = new QPushButton(QStringLiteral("Jiná složka…"));
    // Push buttons in a dialog are auto-default, so with the focus here Enter would press this
    // one; Enter is meant for the flash button.
    other->setAutoDefault(false);
    connect(other, &QPushButton::clicked, this, &FirmwareSheet::chooseMicrobitFolder);
    QToolButton* checkDisk = reloadButton(QStringLiteral("Znovu zkontrolovat připojený micro:bit"));
    connect(checkDisk, &QToolButton::clicked, this, &FirmwareSheet::refresh);
    disk->addWidget(m_disk, 1);
    disk->addWidget(other);
    disk->addWidget(checkDisk);
    column->addWidget(m_diskRow);

    m_portRow = new QWidget;
    auto* portRow = new QHBoxLayout(m_portRow);
    portRow->setContentsMargins(0, 0, 0, 0);
    portRow->addWidget(new QLabel(QStringLiteral("Port")));
    m_portPicker = new QComboBox;
    connect(m_portPicker, &QComboBox::activated, this,
            [this](int index) { setPort(m_portPicker->itemText(index)); });
    QToolButton* reloadPorts = reloadButton(QStringLiteral("Znovu načíst porty"));
    connect(reloadPorts, &QToolButton::clicked, this, &FirmwareSheet::refresh);
    portRow->addWidget(m_portPicker, 1);
    portRow->addWidget(reloadPorts);
    column->addWidget(m_portRow);

    m_progress = new QProgressBar;
    // The runner reports progress as a fraction and redraw multiplies it by 1000, so 0.2 becomes
    // 200.
    m_progress->setRange(0, 1000);
    m_progress->setTextVisible(false);
    column->addWidget(m_progress);
    m_log = new QPlainTextEdit;
    m_log->setObjectName(QStringLiteral("log"));
    m_log->setReadOnly(true);
    m_log->setFixedHeight(160);
    m_log->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    column->addWidget(m_log);

    auto* bottom = new QHBoxLayout;
    m_result = new QLabel;
    bottom->addWidget(m_result, 1);
    m_close = new QPushButton(QStringLiteral("Zavřít"));
    m_close->setAutoDefault(false);
    connect(m_close, &QPushButton::clicked, this, &FirmwareSheet::reject);
    m_flash = new QPushButton(QStringLiteral("Nahrát"));
    m_flash->setDefault(true);
    connect(m_flash, &QPushButton::clicked, this, &FirmwareSheet::flash);
    bottom->addWidget(m_close);
    bottom->addWidget(m_flash);
    column->addLayout(bottom);

    // Connected once all widgets exist, because redraw uses every one of them. The refresh after
    // it gives them their first content.
    connect(&m_runner, &FlashToolRunner::changed, this, &FirmwareSheet::redraw);
    refresh();
}

// Changing the board drops the log and result of the previous one, which would otherwise read as
// belonging to the new board.
void FirmwareSheet::setBoard(Board board) {
    m_board = board;
    refresh();
    m_runner.replaceLog({});
    // The running flag is passed back as it is, so a switch during an upload does not release the
    // buttons. An empty result hides the result line.
    m_runner.setState(m_runner.running(), std::nullopt);
}

// A port missing from the list is accepted, but the picker then shows no selection and the next
// refresh replaces it.
void FirmwareSheet::setPort(const QString& port) {
    m_port = port;
    redraw();
}

void FirmwareSheet::setMicrobitVolume(const QString& folder) {
    m_microbitVolume = folder;
    redraw();
}

// Tests that the folder exists, not that it is a mount point, so any folder picked by hand passes.
// The label, its colour and the flash button all depend on this answer.
bool FirmwareSheet::microbitVolumeMounted() const {
    return QFileInfo(m_microbitVolume).isDir();
}

// A selected port that is still listed is kept. Otherwise the first USB-looking one is taken, then
// the first of the list, then an empty text: with ttyUSB0 unplugged and ttyS0 and ttyACM0 left,
// ttyACM0 is selected.
void FirmwareSheet::refresh() {
    m_ports = m_environment.ports ? m_environment.ports() : std::vector<std::string>{};
    if (std::ranges::find(m_ports, m_port.toStdString()) == m_ports.end()) {
        const std::string first = m_ports.empty() ? std::string() : m_ports.front();
        m_port = QString::fromStdString(ConnectionChoices::preferredUsbPort(m_ports, first));
    }
    for (const QString& volume : m_volumes()) {
        // Compares the last part of the path without case and by its beginning, so a disk mounted
        // as MICROBIT1 is found too. The first match wins; without one the earlier folder stays,
        // which keeps a choice made by hand.
        if (QFileInfo(volume).fileName().toUpper().startsWith(QStringLiteral("MICROBIT"))) {
            m_microbitVolume = volume;
            break;
        }
    }
    redraw();
}

void FirmwareSheet::chooseMicrobitFolder() {
    // The absolute path of a file info is that of its parent, so for /media/user/MICROBIT the
    // dialog opens in /media/user, where other disks are listed beside it.
    const QString start = QFileInfo(m_microbitVolume).absolutePath();
    const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("Vybrat"), start,
                                                             QFileDialog::ShowDirsOnly);
    // A cancelled dialog returns an empty text and leaves the folder alone.
    if (!folder.isEmpty()) {
        setMicrobitVolume(folder);
    }
}

void FirmwareSheet::flash() {
    // The method is public, so the disabled button alone would not keep a second run off the same
    // runner.
    if (m_runner.running()) {
        return;
    }
    switch (m_board) {
    case Board::microbit:
        m_procedures.copyMicrobitHex(m_microbitVolume);
        break;
    case Board::esp32:
        // One runner serves all the boards. The two ESP boards give it their port here before the
        // tool starts, while the AVR and R4 boards clear it, so that a port set for an ESP is not
        // carried into their run.
        m_runner.setResetPort(m_port.toStdString());
        m_procedures.flashESP32(m_port);
        break;
    case Board::esp8266:
        m_runner.setResetPort(m_port.toStdString());
        m_procedures.flashESP8266(m_port);
        break;
    case Board::uno:
        m_runner.setResetPort(std::nullopt);
        // The first attempt uses 115200; flashUno itself repeats a failed one at the lower speed.
        m_procedures.flashUno(m_port, 115200);
        break;
    case Board::zariZez:
        m_runner.setResetPort(std::nullopt);
        m_procedures.flashZariZez(m_port);
        break;
    case Board::r4wifi:
        m_runner.setResetPort(std::nullopt);
        m_procedures.flashR4WiFi(m_port);
        break;
    case Board::r4minima:
        m_runner.setResetPort(std::nullopt);
        // No port is passed, since dfu-util finds the board by its USB identifiers.
        m_procedures.flashR4Minima();
        break;
    }
}

// Escape and the window's close button arrive here as well as the close button below, so the sheet
// stays open during a run. The runner is a member and would be destroyed with the sheet.
void FirmwareSheet::reject() {
    if (!m_runner.running()) {
        QDialog::reject();
    }
}

// Derives everything shown from the fields and the runner and changes neither, so it may be called
// after any change and as often as needed.
void FirmwareSheet::redraw() {
    const bool microbit = m_board == Board::microbit;
    {
        // Keeps the picker silent while its item is set from m_board, so the update cannot pass
        // for a choice.
        const QSignalBlocker blocker(m_boardPicker);
        m_boardPicker->setCurrentText(name(m_board));
    }
    m_help->setText(help(m_board));
    m_diskRow->setVisible(microbit);
    m_portRow->setVisible(!microbit);
    m_disk->setText(
        microbitVolumeMounted()
            ? QStringLiteral("● Disk připojen: ") + m_microbitVolume
            : QStringLiteral("● Nenalezen disk MICROBIT (připoj micro:bit USB kabelem)"));
    QPalette dot = m_disk->palette();
    // The palette colours the whole line, dot and text together: green when the folder exists,
    // orange when not.
    dot.setColor(QPalette::WindowText,
                 microbitVolumeMounted() ? QColor(Qt::darkGreen) : QColor(255, 140, 0));
    m_disk->setPalette(dot);
    {
        // Emptying and refilling the list changes the current index several times; none of that
        // may be signalled. A port not found gives index -1, which leaves the picker without a
        // selection.
        const QSignalBlocker blocker(m_portPicker);
        m_portPicker->clear();
        for (const std::string& path : m_ports) {
            m_portPicker->addItem(QString::fromStdString(path));
        }
        m_portPicker->setCurrentIndex(m_portPicker->findText(m_port));
    }
    // Has three states: empty before or during a run, true after success, false after failure.
    // Progress stays visible once a result is there.
    const std::optional<bool>& finished = m_runner.finished();
    m_progress->setVisible(m_runner.running() || finished.has_value());
    m_progress->setValue(static_cast<int>(m_runner.progress() * 1000));
    const QString text = m_runner.log().join('\n');
    // Setting the text resets the scroll position and selection, so it is done only when the log
    // really changed.
    if (m_log->toPlainText() != text) {
        m_log->setPlainText(text);
    }
    m_result->setVisible(finished.has_value());
    // With no result yet this sets the failure text, but the line above has hidden the label in
    // that case.
    m_result->setText(finished.value_or(false) ? QStringLiteral("✔ Hotovo – deska běží s TarvikPLC")
                                               : QStringLiteral("⛔ Nahrání se nepodařilo"));
    m_close->setEnabled(!m_runner.running());
    // The micro:bit needs its folder, every other board a selected port; neither may start during
    // a run.
    m_flash->setEnabled(!m_runner.running() &&
                        (microbit ? microbitVolumeMounted() : !m_port.isEmpty()));
}

} // namespace tarvik

/*
 * Edits the connection settings of a project's unit in a working copy, m_unit, which commit()
 * writes to the project on OK. Widget handlers change m_unit and call refresh(), which sets the
 * widgets from it with signals blocked, so that a redraw does not come back as an edit. A newly
 * chosen PLC profile waits in m_plcProfile until commit(). Named profiles take another path:
 * saving or deleting one reaches the settings and the secret store at once. Board searches and
 * LOGO! tests run on a connection worker with copied values and post their results to the main
 * thread.
 */
#include "connection/UnitConfigSheet.h"

#include "comm/CommError.h"
#include "comm/LogoMap.h"
#include "comm/LogoMonitor.h"
#include "comm/LogoProfile.h"
#include "comm/QbnSerialMaster.h"
#include "comm/S7Client.h"
#include "connection/ConnectionChoices.h"
#include "connection/ConnectionWorkers.h"
#include "connection/LogoMonitorController.h"
#include "connection/TextStyles.h"
#include "connection/UnitProfiles.h"
#include "settings/SettingsStore.h"
#include "shell/QvnDocument.h"
#include "shell/SecretStore.h"
#include "shell/SymbolIcon.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tarvik {

namespace {

const QString secretFailure = QStringLiteral("Heslo profilu nejde uložit do úložiště hesel: ");

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// The desktop's store holds other secrets too: each profile's item carries a prefix.
QString passwordKey(const QString& name) {
    // Writing, reading and removing a password all build the key here; "Hala 2" becomes
    // "unit-profile:Hala 2". With another prefix, passwords already stored would no longer be
    // found.
    return QStringLiteral("unit-profile:") + name;
}

// Strips blanks and tabs from both ends and keeps those inside. For "  a b\t" first stops at 2 and
// last at 5, which leaves "a b"; a text of blanks alone gives an empty string.
std::string trimmed(const QString& text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (first < last && blank(text[first])) {
        ++first;
    }
    while (last > first && blank(text[last - 1])) {
        --last;
    }
    return text.mid(first, last - first).toStdString();
}

// An equal text is left alone, because setText() moves the cursor to the end and clears the undo
// history, which would disturb typing on each redraw.
void syncText(QLineEdit* field, const QString& text) {
    if (field->text() != text) {
        const QSignalBlocker blocker(field);
        field->setText(text);
    }
}

/// A field showing a plain decimal number; a text that is not one leaves the value alone, and
/// a redraw leaves the text being typed alone while it still reads as that value.
template <typename Number> void syncNumber(QLineEdit* field, Number value) {
    bool ok = false;
    // With the value 502, a typed "0502" reads as equal and stays. The test of ok is needed
    // because a failed conversion returns 0: an empty field would otherwise pass for the value 0.
    if (field->text().toLongLong(&ok) != static_cast<qlonglong>(value) || !ok) {
        syncText(field, QString::number(value));
    }
}

// The button shows just an icon, so the help text doubles as the name that assistive tools read.
QToolButton* symbolButton(const QString& symbol, const QString& help) {
    auto* button = new QToolButton;
    button->setIcon(symbolIcon(symbol));
    button->setToolTip(help);
    button->setAccessibleName(help);
    return button;
}

// The prefix carries the label inside the box, which is why these steppers are added to the forms
// without a separate one.
QSpinBox* stepper(const QString& prefix, int min, int max, int step, const QString& suffix = {}) {
    auto* box = new QSpinBox;
    box->setRange(min, max);
    box->setSingleStep(step);
    box->setPrefix(prefix);
    box->setSuffix(suffix);
    return box;
}

// An item without flags can be neither selected nor activated, so it serves as a group title. It
// carries no tag.
void addHeader(QStandardItemModel& model, const QString& title) {
    auto* header = new QStandardItem(title);
    header->setFlags(Qt::NoItemFlags);
    QFont font = header->font();
    font.setBold(true);
    header->setFont(font);
    model.appendRow(header);
}

// The tag sits in Qt::UserRole, the role that itemData() and findData() of a combo box use by
// default.
void addChoice(QStandardItemModel& model, const QString& text, const QString& tag) {
    auto* item = new QStandardItem(text);
    item->setData(tag, Qt::UserRole);
    model.appendRow(item);
}

} // namespace

UnitConfigSheet::UnitConfigSheet(QvnDocument& document, UnitConfigServices services,
                                 QWidget* parent)
    : QDialog(parent), m_document(document), m_services(std::move(services)),
      m_settings(m_services.settings ? *m_services.settings : SettingsStore::shared()),
      m_secrets(m_services.secrets ? *m_services.secrets : SecretStore::shared()),
      m_logo(m_services.logo ? *m_services.logo : LogoMonitorController::shared()),
      m_unit(ConnectionChoices::defaultUnit("Výchozí")) {
    // build() must come before load(): load() ends in refresh(), which touches the widgets, and a
    // failed password migration writes to m_secretMessage. A later revision of the document only
    // redraws the sheet; the values being edited in m_unit are not read again.
    setWindowTitle(QStringLiteral("Nastavení jednotky"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(520);
    build();
    load();
    connect(&m_document, &QvnDocument::revisionChanged, this, &UnitConfigSheet::refresh);
}

std::vector<std::string> UnitConfigSheet::ports() const {
    return m_services.ports ? m_services.ports() : QbnSerialMaster::availablePorts();
}

// A profile chosen in this sheet but not yet committed wins over the project's, so that the
// visible sections follow the choice at once. Without either the result is an empty string.
std::string UnitConfigSheet::effectiveProfile() const {
    if (m_plcProfile) {
        return *m_plcProfile;
    }
    return m_document.project().root()->attribute("PROFILE").value_or("");
}

bool UnitConfigSheet::isLogoUnit() const {
    return LogoProfile::isLogo(effectiveProfile());
}

bool UnitConfigSheet::isUsbBoard() const {
    return ConnectionChoices::isUsbBoard(effectiveProfile());
}

// Replaces all of the unit's values at once, for a loaded profile or the defaults; m_plcProfile is
// left as it is.
void UnitConfigSheet::setUnit(CommProfile unit) {
    m_unit = std::move(unit);
    refresh();
}

// The common path of the widget handlers. The change runs before this returns, so callers may
// capture their locals by reference.
void UnitConfigSheet::edit(const std::function<void(CommProfile&)>& change) {
    change(m_unit);
    refresh();
}

// Fills the sheet from the project and the settings. It does not write to the project, but it may
// rewrite the stored profile list through migratePasswords().
void UnitConfigSheet::load() {
    m_unit = CommProfile(m_document.project(), "Projekt");
    // An empty port is filled in this order: the one remembered in the settings, then the first
    // device found. With neither it stays empty, and a serial search stays disabled.
    if (m_unit.serialPort.empty()) {
        if (const std::optional<std::string> remembered = UnitProfiles::serialPort(m_settings)) {
            m_unit.serialPort = *remembered;
        } else if (const std::vector<std::string> found = ports(); !found.empty()) {
            m_unit.serialPort = found.front();
        }
    }
    UnitProfiles::Loaded loaded = UnitProfiles::loadProfiles(m_settings);
    // m_profiles has to be in place before the migration, which looks the names up in it.
    m_profiles = std::move(loaded.profiles);
    migratePasswords(loaded.withPassword);
    refresh();
}

// Each name must belong to an entry of m_profiles, as the search result is used without a test for
// the end.
void UnitConfigSheet::migratePasswords(const std::vector<std::string>& names) {
    // The list is stored without the passwords only once the store holds every one of them.
    bool stored = true;
    for (const std::string& name : names) {
        const auto profile = std::ranges::find(m_profiles, name, &CommProfile::name);
        // The call stands to the left of && on purpose: with the operands swapped, the first
        // failure would keep the remaining passwords from being written at all.
        stored = storePassword(name, profile->password) && stored;
    }
    // With two names of which one fails, stored is false and the list in the settings stays as it
    // was, passwords included. Without names there is nothing to rewrite.
    if (!names.empty() && stored) {
        UnitProfiles::storeProfiles(m_settings, m_profiles);
    }
}

// The password is kept as decimal text, 1234 as "1234", which selectProfile() parses back. On
// failure the reason appears in the sheet and the caller gets false.
bool UnitConfigSheet::storePassword(const std::string& name, std::uint32_t password) {
    if (m_secrets.write(passwordKey(qs(name)), std::to_string(password))) {
        return true;
    }
    m_secretMessage->setText(secretFailure + m_secrets.writeError());
    m_secretMessage->show();
    return false;
}

// Runs on OK. The order matters: the copy for undo is taken before the first write, and the sheet
// closes after the settings have been updated.
void UnitConfigSheet::commit() {
    QvnProject& project = m_document.project();
    XmlNodePtr before = project.root()->copy();
    m_unit.write(project);
    // Without a newly chosen profile the project's PROFILE attribute is left untouched.
    if (m_plcProfile) {
        project.root()->setAttribute(*m_plcProfile, "PROFILE");
    }
    m_document.registerUndo(std::move(before), QStringLiteral("Nastavení jednotky"));
    if (m_unit.kind == CommProfile::Kind::UdpMaster) {
        UnitProfiles::rememberHost(m_settings, m_unit.host);
    }
    // The monitor gets the new host only while it is not running, so a connection in progress
    // keeps the address it was started with.
    if (isLogoUnit() && !m_unit.host.empty() && !m_logo.running()) {
        m_logo.setHost(qs(m_unit.host));
    }
    UnitProfiles::rememberSerialPort(m_settings, m_unit.serialPort);
    accept();
}

// Runs one of the ConnectionChoices functions on the sheet's unit and pending profile, with the
// ports and the monitor's stored host at hand, then redraws. Combo box and presets menu both come
// through here, so they act alike.
void UnitConfigSheet::choose(const std::function<void(ConnectionChoices::Context&)>& choice) {
    ConnectionChoices::Context context{
        m_unit, m_plcProfile, m_document.project().root()->attribute("PROFILE").value_or(""),
        ports(), LogoMonitorController::storedHost(m_settings)};
    choice(context);
    refresh();
}

// Works on copies of the unit and the profile, so that asking for the tag cannot change the sheet.
// Ports and host are passed empty, which also avoids listing the devices for a mere lookup.
QString UnitConfigSheet::choiceTag() const {
    std::optional<std::string> plc = m_plcProfile;
    CommProfile unit = m_unit;
    const ConnectionChoices::Context context{
        unit, plc, m_document.project().root()->attribute("PROFILE").value_or(""), {}, {}};
    return ConnectionChoices::choiceTag(context);
}

void UnitConfigSheet::applyChoice(const QString& tag) {
    choose([&tag](ConnectionChoices::Context& c) { ConnectionChoices::applyChoice(c, tag); });
}

void UnitConfigSheet::chooseBraxoRs485() {
    choose(&ConnectionChoices::chooseBraxoRs485);
}

void UnitConfigSheet::chooseUsbBoard(const std::string& profile) {
    choose([&profile](ConnectionChoices::Context& c) {
        ConnectionChoices::chooseUsbBoard(c, profile);
    });
}

void UnitConfigSheet::chooseLogo() {
    choose(&ConnectionChoices::chooseLogo);
}

void UnitConfigSheet::chooseVirtualBoard() {
    choose(&ConnectionChoices::chooseVirtualBoard);
}

// Loads a named profile into the sheet. The entry "—" has an empty name: it clears the selection
// and leaves the values as they are, and so does a name that is not in the list.
void UnitConfigSheet::selectProfile(const QString& name) {
    m_selectedProfile = name;
    refresh();
    const auto found = std::ranges::find(m_profiles, name.toStdString(), &CommProfile::name);
    if (name.isEmpty() || found == m_profiles.end()) {
        return;
    }
    CommProfile profile = *found;
    const std::optional<std::string> secret = m_secrets.read(passwordKey(name));
    bool ok = false;
    const std::uint32_t stored = secret ? qs(*secret).toUInt(&ok) : 0;
    // The store's password replaces the one in the list only if it parses as a whole: "1234" is
    // taken, while "12a" or a missing entry leaves the password that came with the profile.
    if (ok) {
        profile.password = stored;
    }
    setUnit(std::move(profile));
}

// Saves the sheet's current values under the trimmed name; a blank name does nothing. The profile
// reaches the settings at once and does not wait for OK.
void UnitConfigSheet::saveProfile(const QString& typed) {
    const std::string name = trimmed(typed);
    if (name.empty()) {
        return;
    }
    CommProfile copy = m_unit;
    copy.name = name;
    // Removing the old entry first keeps names unique: saving "Hala 2" twice leaves one entry with
    // the later values. The comparison is exact, so "hala 2" would be a second profile.
    std::erase_if(m_profiles, [&name](const CommProfile& p) { return p.name == name; });
    m_profiles.push_back(copy);
    UnitProfiles::sortByName(m_profiles);
    UnitProfiles::storeProfiles(m_settings, m_profiles);
    storePassword(name, copy.password);
    // Under a new name the saved profile becomes the selected one, and m_unit takes over its name;
    // the other values are already the same.
    if (m_selectedProfile != qs(name)) {
        m_selectedProfile = qs(name);
        m_unit = copy;
    }
    refresh();
}

// Removes the profile and its password at once, but the values in the sheet stay. Without a
// selection it does nothing.
void UnitConfigSheet::deleteProfile() {
    if (m_selectedProfile.isEmpty()) {
        return;
    }
    const std::string name = m_selectedProfile.toStdString();
    std::erase_if(m_profiles, [&name](const CommProfile& p) { return p.name == name; });
    UnitProfiles::storeProfiles(m_settings, m_profiles);
    // Must precede clear(), because the key is built from the selected name.
    m_secrets.remove(passwordKey(m_selectedProfile));
    m_selectedProfile.clear();
    refresh();
}

// The defaults keep the unit's current name; neither the selected profile nor a pending PLC
// profile changes.
void UnitConfigSheet::restoreDefaults() {
    setUnit(ConnectionChoices::defaultUnit(m_unit.name));
}

QString UnitConfigSheet::secretMessage() const {
    // isHidden() tells whether the label itself was hidden, so the message can be read even while
    // the dialog is not on screen; isVisible() would be false then.
    return m_secretMessage->isHidden() ? QString() : m_secretMessage->text();
}

// open() returns at once. The saving happens in the dialog's own handler, after the user has
// confirmed the name.
void UnitConfigSheet::askName(const QString& proposed) {
    m_nameField->setText(proposed);
    m_nameDialog->open();
}

// Looks for boards with the values as they are now. Setting m_searching before the worker starts
// disables the button, so a second search cannot begin meanwhile.
void UnitConfigSheet::startSearch() {
    m_searching = true;
    m_searchProgress = 0;
    m_searchResult.reset();
    refresh();
    // The worker searches with this copy, so edits made in the sheet during the search do not
    // affect it; finishSearch() gets the same copy.
    const CommProfile copy = m_unit;
    runOnConnectionWorker([sheet = QPointer(this), copy, opener = m_services.opener] {
        const std::vector<int> found = copy.searchBoards(
            [sheet](double progress) {
                postToMainThread([sheet, progress] {
                    // A progress report that arrives after the run has ended is dropped. The sheet
                    // pointer is tested here on the main thread, as the sheet may have been closed
                    // and destroyed during the search.
                    if (sheet && sheet->m_searching) {
                        sheet->m_searchProgress = progress;
                        sheet->refresh();
                    }
                });
            },
            opener);
        postToMainThread([sheet, found, copy] {
            if (sheet) {
                sheet->finishSearch(found, copy);
            }
        });
    });
}

// Judges the result by the unit that was searched, not by m_unit, whose kind may have been changed
// since. For UDP an entry in the list just means that the PLC answers, so no address is taken from
// it.
void UnitConfigSheet::finishSearch(const std::vector<int>& found, const CommProfile& searched) {
    const bool udp = searched.kind == CommProfile::Kind::UdpMaster;
    if (found.empty()) {
        finishRun(udp ? QStringLiteral("PLC neodpovídá") : QStringLiteral("Žádné PLC nenalezeno"));
        return;
    }
    if (udp) {
        finishRun(QStringLiteral("PLC odpovídá ✓"));
        return;
    }
    QStringList numbers;
    for (const int address : found) {
        numbers << QString::number(address);
    }
    // The address changes only when the searched one did not answer: with 3 set and 5 and 9 found
    // it becomes 5, while 3 and 5 found leave it at 3. This precedes finishRun(), whose redraw
    // shows the new address.
    if (std::ranges::find(found, searched.plcAddress) == found.end()) {
        m_unit.plcAddress = found.front();
    }
    finishRun(QStringLiteral("Nalezeno: ") + numbers.join(QStringLiteral(", ")));
}

// Shares the flag, the bar and the result line with the board search, so the two cannot overlap.
void UnitConfigSheet::startLogoTest() {
    m_searching = true;
    // The test reports no progress of its own, so the bar stands at half until the result arrives.
    m_searchProgress = 0.5;
    m_searchResult.reset();
    refresh();
    // Typed hosts are stored as they are, so blanks around the address are removed here for the
    // connection; m_unit keeps its text.
    const std::string address = trimmed(qs(m_unit.host));
    runOnConnectionWorker([sheet = QPointer(this), address, port = m_services.logoPort] {
        std::string text;
        try {
            const std::unique_ptr<S7Client> client =
                S7Client::connect(address, port, LogoMonitor::defaultTsaps(), 2000);
            const std::vector<std::uint8_t> bytes = client->readVM(1024, 3);
            client->close();
            const std::vector<int> inputs = LogoMap::logo8().area("I")->values(bytes);
            std::string digits;
            // One digit for each of the first eight inputs, I1 on the left: I1 and I3 on give
            // "10100000". The second bound covers a shorter list.
            for (std::size_t i = 0; i < 8 && i < inputs.size(); ++i) {
                digits += inputs[i] ? '1' : '0';
            }
            text = "LOGO! odpovídá ✓ (TSAP " + client->tsap().description() +
                   ", I1–I8 = " + digits + ")";
        } catch (const Error& error) {
            // Connecting, reading and decoding share one handler, so an Error from any of them
            // ends as a readable result and not as an exception on the worker.
            text = LogoMonitor::describe(error.what());
        }
        postToMainThread([sheet, text] {
            if (sheet) {
                sheet->finishRun(qs(text));
            }
        });
    });
}

// The common end of both kinds of run: clearing m_searching hides the bar and lets the button be
// enabled again.
void UnitConfigSheet::finishRun(const QString& result) {
    m_searching = false;
    m_searchResult = result;
    refresh();
}

void UnitConfigSheet::showEvent(QShowEvent* event) {
    // The sheet may be shown some time after it was built, so the devices are listed again just
    // before.
    refreshPorts();
    QDialog::showEvent(event);
}

// Creates the widgets once, including the sections for LOGO!, UDP and serial side by side;
// refresh() chooses among them. Widgets made without a parent get one when their layout takes them
// in.
void UnitConfigSheet::build() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);

    auto* title = new QLabel(QStringLiteral("Nastavení jednotky"));
    QFont titleFont = title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    title->setFont(titleFont);
    column->addWidget(title);

    auto* targetRow = new QHBoxLayout;
    auto* targetIcon = new QLabel;
    targetIcon->setPixmap(symbolIcon(QStringLiteral("arrow.up.to.line")).pixmap(14, 14));
    m_target = TextStyles::label({}, TextStyles::callout(), true);
    m_target->setObjectName(QStringLiteral("targetLine"));
    targetRow->addWidget(targetIcon);
    targetRow->addWidget(m_target, 1);
    column->addLayout(targetRow);

    column->addWidget(buildProfileRow());
    m_secretMessage = TextStyles::label({}, TextStyles::callout(), false);
    m_secretMessage->hide();
    column->addWidget(m_secretMessage);

    auto* form = new QWidget;
    // The sections differ in height; the minimum limits how far the form shrinks when another one
    // is shown.
    form->setMinimumHeight(330);
    auto* sections = new QVBoxLayout(form);
    sections->setContentsMargins(0, 0, 0, 0);
    auto* first = new QFormLayout;
    sections->addLayout(first);

    m_choice = new QComboBox;
    m_choice->setObjectName(QStringLiteral("Komunikace"));
    // Headers occupy rows too, so a row number says nothing about the choice. The tags do: "usb:"
    // with the board's profile, "logo8", or "kind:" with the number of the enum value. choiceTag()
    // has to produce the same forms for the current choice to be found.
    auto* model = new QStandardItemModel(m_choice);
    addHeader(*model, QStringLiteral("USB (TarvikPLC)"));
    for (const ConnectionChoices::UsbBoard& board : ConnectionChoices::usbBoards()) {
        addChoice(*model, QStringLiteral("USB – ") + QString::fromUtf8(board.title),
                  QStringLiteral("usb:") + QString::fromUtf8(board.profile));
    }
    addHeader(*model, QStringLiteral("Siemens LOGO! (síť)"));
    addChoice(*model, QStringLiteral("LAN – Siemens LOGO! 8 (S7)"), QStringLiteral("logo8"));
    addHeader(*model, QStringLiteral("Braxo-P"));
    for (const CommProfile::Kind kind : CommProfile::allKinds()) {
        addChoice(*model, qs(CommProfile::title(kind)),
                  QStringLiteral("kind:") + QString::number(static_cast<int>(kind)));
    }
    m_choice->setModel(model);
    // activated is emitted for a user's choice and not for setCurrentIndex(), so the redraw does
    // not apply a choice again.
    connect(m_choice, &QComboBox::activated, this,
            [this](int index) { applyChoice(m_choice->itemData(index).toString()); });
    first->addRow(QStringLiteral("Komunikace"), m_choice);

    m_plcAddress = stepper(QStringLiteral("Adresa PLC: "), 1, 31, 1);
    m_pcAddress = stepper(QStringLiteral("Adresa PC: "), 1, 31, 1);
    // valueChanged, unlike activated, also fires on setValue(); refresh() therefore blocks the
    // signals of these boxes while it sets them.
    connect(m_plcAddress, &QSpinBox::valueChanged, this,
            [this](int value) { edit([value](CommProfile& u) { u.plcAddress = value; }); });
    connect(m_pcAddress, &QSpinBox::valueChanged, this,
            [this](int value) { edit([value](CommProfile& u) { u.pcAddress = value; }); });
    first->addRow(m_plcAddress);
    first->addRow(m_pcAddress);

    // The LOGO! and the UDP field both edit m_unit.host; the refresh after each keystroke copies
    // the text into the other one.
    const auto hostField = [this](const QString& placeholder) {
        auto* field = new QLineEdit;
        field->setPlaceholderText(placeholder);
        connect(field, &QLineEdit::textEdited, this, [this](const QString& text) {
            edit([&text](CommProfile& u) { u.host = text.toStdString(); });
        });
        return field;
    };
    const auto hostRow = [this](QLineEdit* field) {
        auto* row = new QHBoxLayout;
        row->addWidget(field, 1);
        row->addWidget(historyMenu());
        return row;
    };
    // Stores a number as soon as the text is a whole one within 0 and max. Anything else is
    // ignored without a redraw, so the user can go on typing: on the way to 70000 in a port field,
    // 7000 is stored and the last digit changes nothing.
    const auto numberField = [this](const QString& name, std::function<void(qlonglong)> store,
                                    qlonglong max) {
        auto* field = new QLineEdit;
        field->setObjectName(name);
        connect(field, &QLineEdit::textEdited, this,
                [this, store = std::move(store), max](const QString& text) {
                    bool ok = false;
                    const qlonglong value = text.toLongLong(&ok);
                    if (ok && value >= 0 && value <= max) {
                        store(value);
                        refresh();
                    }
                });
        return field;
    };

    m_logoBox = new QGroupBox(QStringLiteral("LOGO! v síti (S7, TCP 102)"));
    auto* logoForm = new QVBoxLayout(m_logoBox);
    m_logoHost = hostField(QStringLiteral("IP adresa LOGO!"));
    logoForm->addLayout(hostRow(m_logoHost));
    logoForm->addWidget(TextStyles::label(
        QStringLiteral(
            "Sledovat PLC ukáže I1–I8, Q1–Q4 a AI1–AI4 běžícího LOGO! na blocích 8xDI, 8xDO a "
            "8xAI. Řídit LOGO! spustí program z Tarviku a LOGO! mu dává vstupy a spíná výstupy. "
            "Obojí potřebuje LOGO! v režimu Slave (na panelu Network ▸ Set M/S Mode ▸ Slave, IP "
            "mastera = tento počítač) a počítač ve stejné síti (např. 192.168.0.x pro LOGO! na "
            "192.168.0.3)."),
        TextStyles::callout(), true));
    sections->addWidget(m_logoBox);

    m_udpBox = new QGroupBox(QStringLiteral("UDP"));
    auto* udpForm = new QFormLayout(m_udpBox);
    m_udpHost = hostField(QStringLiteral("Host"));
    udpForm->addRow(hostRow(m_udpHost));
    m_port = numberField(
        QStringLiteral("Port"), [this](qlonglong v) { m_unit.port = static_cast<int>(v); }, 65535);
    m_pcPort = numberField(
        QStringLiteral("Port PC"), [this](qlonglong v) { m_unit.pcPort = static_cast<int>(v); },
        65535);
    // The limit is the largest 32-bit unsigned value, so the cast to std::uint32_t loses nothing.
    m_password = numberField(
        QStringLiteral("Heslo"),
        [this](qlonglong v) { m_unit.password = static_cast<std::uint32_t>(v); }, 4294967295LL);
    m_password->setEchoMode(QLineEdit::Password);
    m_timeout = stepper(QStringLiteral("Timeout: "), 100, 30000, 100, QStringLiteral(" ms"));
    connect(m_timeout, &QSpinBox::valueChanged, this,
            [this](int value) { edit([value](CommProfile& u) { u.timeoutMs = value; }); });
    udpForm->addRow(QStringLiteral("Port"), m_port);
    udpForm->addRow(QStringLiteral("Port PC"), m_pcPort);
    udpForm->addRow(QStringLiteral("Heslo"), m_password);
    udpForm->addRow(m_timeout);
    sections->addWidget(m_udpBox);

    m_serialBox = new QGroupBox;
    auto* serialForm = new QFormLayout(m_serialBox);
    m_serialPort = new QComboBox;
    m_serialPort->setObjectName(QStringLiteral("Port"));
    connect(m_serialPort, &QComboBox::activated, this, [this](int index) {
        // The entry shown when no device is found carries an empty string, so choosing it empties
        // the port.
        const std::string device = m_serialPort->itemData(index).toString().toStdString();
        edit([&device](CommProfile& u) { u.serialPort = device; });
    });
    m_baudRate = new QComboBox;
    for (const int rate : CommProfile::baudRates()) {
        // The rate is kept as the item's data, because the visible text has the unit appended;
        // refresh() finds the current rate by the same number.
        m_baudRate->addItem(QString::number(rate) + QStringLiteral(" Bd"), rate);
    }
    connect(m_baudRate, &QComboBox::activated, this, [this](int index) {
        const int rate = m_baudRate->itemData(index).toInt();
        edit([rate](CommProfile& u) { u.baudRate = rate; });
    });
    m_parity = new QCheckBox(QStringLiteral("Sudá parita"));
    connect(m_parity, &QCheckBox::toggled, this,
            [this](bool on) { edit([on](CommProfile& u) { u.evenParity = on; }); });
    serialForm->addRow(QStringLiteral("Port"), m_serialPort);
    serialForm->addRow(QStringLiteral("Rychlost"), m_baudRate);
    serialForm->addRow(m_parity);
    sections->addWidget(m_serialBox);
    sections->addStretch(1);
    column->addWidget(form);

    column->addWidget(buildButtonRow());

    // One dialog serves saving and copying; askName() sets the proposed name each time before it
    // opens.
    m_nameDialog = new QDialog(this);
    m_nameDialog->setWindowTitle(QStringLiteral("Uložit profil"));
    auto* nameColumn = new QVBoxLayout(m_nameDialog);
    m_nameField = new QLineEdit;
    m_nameField->setPlaceholderText(QStringLiteral("Název (např. Braxo – učebna 12)"));
    nameColumn->addWidget(m_nameField);
    auto* nameButtons = new QHBoxLayout;
    auto* cancelName = new QPushButton(QStringLiteral("Zrušit"));
    auto* saveName = new QPushButton(QStringLiteral("Uložit"));
    saveName->setDefault(true);
    nameButtons->addStretch(1);
    nameButtons->addWidget(cancelName);
    nameButtons->addWidget(saveName);
    nameColumn->addLayout(nameButtons);
    connect(cancelName, &QPushButton::clicked, m_nameDialog, &QDialog::reject);
    connect(saveName, &QPushButton::clicked, this, [this] {
        m_nameDialog->accept();
        saveProfile(m_nameField->text());
    });
}

QWidget* UnitConfigSheet::buildProfileRow() {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(QStringLiteral("Profil")));
    m_profilePicker = new QComboBox;
    m_profilePicker->setObjectName(QStringLiteral("Profil"));
    connect(m_profilePicker, &QComboBox::activated, this,
            [this](int index) { selectProfile(m_profilePicker->itemData(index).toString()); });
    layout->addWidget(m_profilePicker, 1);

    QToolButton* save =
        symbolButton(QStringLiteral("square.and.arrow.down"), QStringLiteral("Uložit jako profil"));
    // Proposes the selected name, so confirming it unchanged overwrites that profile; the copy
    // button proposes the name with " (kopie)" instead. Both save the values now in the sheet,
    // edited or not.
    connect(save, &QToolButton::clicked, this, [this] { askName(m_selectedProfile); });
    m_deleteButton = symbolButton(QStringLiteral("trash"), QStringLiteral("Smazat profil"));
    connect(m_deleteButton, &QToolButton::clicked, this, &UnitConfigSheet::deleteProfile);
    QToolButton* defaults = symbolButton(QStringLiteral("arrow.uturn.backward"),
                                         QStringLiteral("Výchozí hodnoty (RS485)"));
    connect(defaults, &QToolButton::clicked, this, &UnitConfigSheet::restoreDefaults);

    auto* presets = new QToolButton;
    presets->setText(QStringLiteral("Zařízení"));
    presets->setIcon(symbolIcon(QStringLiteral("cpu")));
    presets->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    presets->setPopupMode(QToolButton::InstantPopup);
    presets->setToolTip(QStringLiteral("Předvolby: skutečné Braxo-P (RS485), Arduino UNO R4 / "
                                       "UNO R3 / ESP32 s TarvikPLC, Virtuální Braxo"));
    auto* menu = new QMenu(presets);
    menu->addSection(QStringLiteral("Skutečné Braxo-P"));
    menu->addAction(QStringLiteral("Braxo-P – RS485 přes USB převodník"), this,
                    &UnitConfigSheet::chooseBraxoRs485);
    menu->addSection(QStringLiteral("TarvikPLC"));
    for (const ConnectionChoices::UsbBoard& board : ConnectionChoices::usbBoards()) {
        // The action outlives this loop, so the lambda takes its own copy of the profile string.
        const std::string profile = board.profile;
        menu->addAction(QString::fromUtf8(board.title) + QStringLiteral(" – USB"), this,
                        [this, profile] { chooseUsbBoard(profile); });
    }
    menu->addSection(QStringLiteral("Siemens"));
    menu->addAction(QStringLiteral("LOGO! 8 – síť (S7)"), this, &UnitConfigSheet::chooseLogo);
    menu->addSection(QStringLiteral("Bez hardwaru"));
    menu->addAction(QStringLiteral("Virtuální Braxo na tomto počítači"), this,
                    &UnitConfigSheet::chooseVirtualBoard);
    presets->setMenu(menu);

    m_copyButton = symbolButton(QStringLiteral("doc.on.doc"), QStringLiteral("Kopírovat profil"));
    connect(m_copyButton, &QToolButton::clicked, this,
            [this] { askName(m_selectedProfile + QStringLiteral(" (kopie)")); });

    // The casts give the list one element type; a braced list of mixed QToolButton and QWidget
    // pointers could not be deduced.
    for (QWidget* widget : {static_cast<QWidget*>(save), static_cast<QWidget*>(m_deleteButton),
                            static_cast<QWidget*>(defaults), static_cast<QWidget*>(presets),
                            static_cast<QWidget*>(m_copyButton)}) {
        layout->addWidget(widget);
    }
    return row;
}

// Each host row gets a menu of its own, which puts the chosen address into m_unit.host.
QToolButton* UnitConfigSheet::historyMenu() {
    auto* button = new QToolButton;
    button->setIcon(symbolIcon(QStringLiteral("clock.arrow.circlepath")));
    button->setAutoRaise(true);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setAccessibleName(QStringLiteral("Dřívější adresy"));
    auto* menu = new QMenu(button);
    // Filled anew on each opening, so an address remembered since the last time is offered as
    // well. clear() removes the old actions first, or they would pile up.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        menu->clear();
        const std::vector<std::string> hosts = UnitProfiles::hosts(m_settings);
        if (hosts.empty()) {
            menu->addAction(QStringLiteral("Žádné dřívější adresy"))->setEnabled(false);
        }
        for (const std::string& host : hosts) {
            // The host is captured by value, because the list it comes from is gone by the time an
            // entry is chosen.
            menu->addAction(qs(host), this,
                            [this, host] { edit([&host](CommProfile& u) { u.host = host; }); });
        }
    });
    button->setMenu(menu);
    return button;
}

QWidget* UnitConfigSheet::buildButtonRow() {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    m_searchButton = new QPushButton(symbolIcon(QStringLiteral("magnifyingglass")), {});
    m_searchButton->setAutoDefault(false);
    connect(m_searchButton, &QPushButton::clicked, this, [this] {
        // One button serves both runs, and the profile at the time of the click decides which one
        // starts.
        if (isLogoUnit()) {
            startLogoTest();
        } else {
            startSearch();
        }
    });
    m_progress = new QProgressBar;
    m_progress->setFixedWidth(120);
    m_progress->setRange(0, 1000);
    m_progress->setTextVisible(false);
    m_result = TextStyles::label({}, TextStyles::callout(), true);
    m_result->setObjectName(QStringLiteral("searchResult"));
    m_result->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A long error text takes at most the height of four lines, so it cannot stretch the sheet; it
    // can be selected for copying.
    m_result->setMaximumHeight(m_result->fontMetrics().lineSpacing() * 4);
    auto* cancel = new QPushButton(QStringLiteral("Zrušit"));
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* ok = new QPushButton(QStringLiteral("OK"));
    // Enter confirms the sheet, as the other two buttons in this row are not auto-default.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &UnitConfigSheet::commit);
    layout->addWidget(m_searchButton);
    layout->addWidget(m_progress);
    layout->addWidget(m_result, 1);
    layout->addWidget(cancel);
    layout->addWidget(ok);
    return row;
}

// Lists the devices again on each redraw, so a board plugged in meanwhile turns up with the next
// edit. The signals are blocked while the list is emptied and refilled.
void UnitConfigSheet::refreshPorts() {
    const std::vector<std::string> found = ports();
    const QSignalBlocker blocker(m_serialPort);
    m_serialPort->clear();
    if (found.empty()) {
        const bool usb = m_unit.kind == CommProfile::Kind::Rs485Master && isUsbBoard();
        m_serialPort->addItem(usb ? QStringLiteral("Nic není připojené")
                                  : QStringLiteral("Žádný USB převodník"),
                              QString());
    }
    for (const std::string& port : found) {
        m_serialPort->addItem(qs(port), qs(port));
    }
    // A port that is not attached now gives index -1, which shows no selection; m_unit keeps the
    // port, so commit() still writes it.
    m_serialPort->setCurrentIndex(m_serialPort->findData(qs(m_unit.serialPort)));
}

// Brings the widgets in line with m_unit, the effective profile and the state of a run. It writes
// nothing back to m_unit, and each widget that reports changes made by code is blocked while it is
// set.
void UnitConfigSheet::refresh() {
    const bool logo = isLogoUnit();
    const bool udp = m_unit.kind == CommProfile::Kind::UdpMaster;
    m_target->setText(qs(m_unit.targetDescription(effectiveProfile())));

    {
        const QSignalBlocker blocker(m_profilePicker);
        m_profilePicker->clear();
        m_profilePicker->addItem(QStringLiteral("—"), QString());
        for (const CommProfile& profile : m_profiles) {
            m_profilePicker->addItem(qs(profile.name), qs(profile.name));
        }
        // findData() gives -1 for a name that is no longer in the list; max() turns that into row
        // 0, the "—" entry.
        m_profilePicker->setCurrentIndex(std::max(0, m_profilePicker->findData(m_selectedProfile)));
    }
    m_deleteButton->setEnabled(!m_selectedProfile.isEmpty());
    m_copyButton->setEnabled(!m_selectedProfile.isEmpty());

    {
        const QSignalBlocker blocker(m_choice);
        m_choice->setCurrentIndex(m_choice->findData(choiceTag()));
    }
    // These blockers last to the end of the function. Without them setValue() would emit
    // valueChanged, and edit() would call refresh() again from within this one.
    const QSignalBlocker plc(m_plcAddress);
    const QSignalBlocker pc(m_pcAddress);
    m_plcAddress->setValue(m_unit.plcAddress);
    m_pcAddress->setValue(m_unit.pcAddress);
    m_plcAddress->setVisible(!logo);
    m_pcAddress->setVisible(!logo);

    // The three conditions exclude each other and leave no gap, so exactly one box is shown; a
    // LOGO! profile wins over the kind of the unit.
    m_logoBox->setVisible(logo);
    m_udpBox->setVisible(!logo && udp);
    m_serialBox->setVisible(!logo && !udp);
    syncText(m_logoHost, qs(m_unit.host));
    syncText(m_udpHost, qs(m_unit.host));
    syncNumber(m_port, m_unit.port);
    syncNumber(m_pcPort, m_unit.pcPort);
    syncNumber(m_password, m_unit.password);
    const QSignalBlocker timeout(m_timeout);
    m_timeout->setValue(m_unit.timeoutMs);

    if (m_unit.kind == CommProfile::Kind::Rs485Master && isUsbBoard()) {
        m_serialBox->setTitle(QStringLiteral("USB"));
    } else if (m_unit.kind == CommProfile::Kind::VimNetMaster) {
        m_serialBox->setTitle(QStringLiteral("RS422"));
    } else {
        m_serialBox->setTitle(QStringLiteral("RS485"));
    }
    refreshPorts();
    {
        const QSignalBlocker blocker(m_baudRate);
        m_baudRate->setCurrentIndex(m_baudRate->findData(m_unit.baudRate));
    }
    {
        const QSignalBlocker blocker(m_parity);
        m_parity->setChecked(m_unit.evenParity);
    }

    m_searchButton->setText(udp ? QStringLiteral("Ověřit spojení") : QStringLiteral("Hledat PLC"));
    // UDP needs no serial device, so it can be tested without one; the other kinds wait until a
    // port is set. During a run the button is disabled either way.
    m_searchButton->setEnabled(!m_searching && (udp || !m_unit.serialPort.empty()));
    m_progress->setVisible(m_searching);
    m_progress->setValue(static_cast<int>(m_searchProgress * 1000));
    // A missing result hides the line, which is the case before the first run and while a run is
    // going on.
    m_result->setVisible(m_searchResult.has_value());
    m_result->setText(m_searchResult.value_or(QString()));
}

} // namespace tarvik

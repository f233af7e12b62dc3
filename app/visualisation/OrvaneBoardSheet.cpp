// The setup's records name a member `signals`, which the window toolkit takes for its own
// keyword: they come before any Qt header.
#include "visualisation/OrvaneBoardSetup.h"

#include "visualisation/OrvaneBoardSheet.h"

#include "account/TarvikAccount.h"
#include "catalog/PlcProfiles.h"
#include "comm/CommProfile.h"
#include "comm/QbnMaster.h"
#include "connection/WatchController.h"
#include "project/QvnProject.h"
#include "settings/SettingsStore.h"
#include "shell/AppearanceFollower.h"
#include "shell/ProgramCompile.h"
#include "shell/QvnDocument.h"
#include "shell/SymbolIcon.h"
#include "visualisation/OrvaneBoardPlan.h"
#include "visualisation/OrvaneHost.h"
#include "visualisation/OrvaneRemoteControl.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QFont>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>
#include <utility>

namespace tarvik {

namespace {

// Drives a dialog that finds the Wi‑Fi networks a board sees, takes a password and a link name,
// checks the project and hands a prepared request to OrvaneBoardSetup. One value, m_phase, decides
// what is shown: setPhase replaces it and render rebuilds the whole content, while edits within
// the network choice only go through updatePick. A run goes from startScan through openBoardMaster
// and showScanResult to upload, which reads the network, password and name gathered on the way.
// Slow work goes to runInBackground, and its results come back to methods that change the phase or
// the list of boards.
const QString secondary = QStringLiteral("color: palette(placeholder-text);");
// These three are fixed colours, while `secondary` is taken from the palette and so differs
// between a light and a dark appearance.
const QString orange = QStringLiteral("color: #d97a00;");
const QString red = QStringLiteral("color: #c62828;");
const QString green = QStringLiteral("color: #2e7d32;");

QString text(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

QLabel* iconLabel(const QString& name, QWidget* parent) {
    auto* label = new QLabel(parent);
    // The label is named after its symbol, so the symbol shown can be found by object name.
    label->setObjectName(name);
    // Drawn again on a switch of appearance: a symbol may take the text colour.
    followAppearance(*label, [name](QWidget& shown) {
        // The callback receives the label as a plain QWidget; the cast holds because it is
        // registered on the QLabel made above.
        static_cast<QLabel&>(shown).setPixmap(symbolIcon(name).pixmap(16, 16));
    });
    return label;
}

// A line of text after its symbol, in the colour given.
QWidget* labelled(const QString& message, const QString& symbolName, const QString& style,
                  QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(iconLabel(symbolName, row), 0, Qt::AlignTop);
    auto* label = new QLabel(message, row);
    // Messages can carry compiler errors or signal names. Plain text keeps characters such as <
    // and & as they are, where the label's automatic format could read them as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setStyleSheet(style);
    layout->addWidget(label, 1);
    return row;
}

QLabel* caption(const QString& message, QWidget* parent) {
    auto* label = new QLabel(message, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setStyleSheet(secondary);
    QFont font = label->font();
    // The size is relative to the label's own font, so a caption follows the system setting: 10 pt
    // gives 8.5 pt.
    font.setPointSizeF(font.pointSizeF() * 0.85);
    label->setFont(font);
    return label;
}

// A small busy indicator and its text.
QWidget* progress(const QString& message, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* busy = new QProgressBar(row);
    // Equal minimum and maximum make QProgressBar show an endless busy animation instead of a
    // percentage.
    busy->setRange(0, 0);
    busy->setFixedWidth(60);
    busy->setTextVisible(false);
    layout->addWidget(busy);
    auto* label = new QLabel(message, row);
    label->setTextFormat(Qt::PlainText);
    // setStep finds the label by this name and changes its text without rebuilding the content.
    // Renaming it here alone would freeze the text at the step that was current when the phase was
    // drawn.
    label->setObjectName(QStringLiteral("progressText"));
    layout->addWidget(label, 1);
    return row;
}

QString deviceState(const OrvaneDeviceInfo& device) {
    // Paused is tested first, so a paused board shows that state even when it also has a time of
    // last contact.
    if (device.paused) {
        return QStringLiteral("pozastaveno – relace skončila, spusť novou");
    }
    if (!device.lastSeen) {
        return QStringLiteral("zatím se neozvala");
    }
    // The count is read as whole seconds since 1970 UTC, so lastSeen must keep second resolution;
    // a count in milliseconds would give a date far in the future. Only the display is turned to
    // local time.
    const QDateTime seen =
        QDateTime::fromSecsSinceEpoch(device.lastSeen->time_since_epoch().count()).toLocalTime();
    return QStringLiteral("naposledy ") +
           QLocale(QLocale::Czech, QLocale::Czechia).toString(seen, QLocale::ShortFormat);
}

// Cuts spaces and tabs from both ends, leaves those inside, and lowers the case: " Hala-1\t"
// becomes "hala-1". For input of blanks alone the first loop moves `from` up to `to`, the second
// loop does not run and the result is empty.
QString trimmedLower(const QString& typed) {
    qsizetype from = 0;
    qsizetype to = typed.size();
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (from < to && blank(typed[from])) {
        ++from;
    }
    while (to > from && blank(typed[to - 1])) {
        --to;
    }
    return typed.mid(from, to - from).toLower();
}

} // namespace

OrvaneBoardSheet::OrvaneBoardSheet(QvnDocument& document, WatchController& watch, Seams seams,
                                   QWidget* parent)
    : QDialog(parent), m_document(document), m_watch(watch), m_seams(std::move(seams)) {
    setWindowTitle(QStringLiteral("Vizualizace z desky"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(14);
    auto* title = new QLabel(QStringLiteral("Vizualizace z desky"), this);
    QFont font = title->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.4);
    title->setFont(font);
    layout->addWidget(title);
    // The width is fixed before the first render, so adjustSize there changes the height alone as
    // the phases need more or less room.
    setFixedWidth(520);
    // render reads m_seams through account() and linkHost(), and adds its content to the layout
    // made above, so it must come after both are in place.
    render();
    // Signing in or out elsewhere changes what the beginning offers.
    connect(&account(), &TarvikAccount::snapshotChanged, this, [this] {
        // Only the beginning depends on the sign-in. Rebuilding in another phase would replace the
        // controls the user is working with, and lose the focus in a field.
        if (m_phase.kind == Phase::Kind::intro) {
            render();
        }
    });
}

OrvaneBoardSheet::~OrvaneBoardSheet() = default;

TarvikAccount& OrvaneBoardSheet::account() const {
    return m_seams.account != nullptr ? *m_seams.account : TarvikAccount::shared();
}

QString OrvaneBoardSheet::linkHost() const {
    return text(TarvikIDClient::linkHost(m_seams.settings != nullptr ? *m_seams.settings
                                                                     : SettingsStore::shared()));
}

bool OrvaneBoardSheet::isWifiBoard() const {
    static const std::set<std::string, std::less<>> wifiProfiles{"ESP32-DevKit", "Tarvik ESP8266",
                                                                 "Tarvik R4"};
    // A project without the attribute gives an empty profile name. The name is made canonical
    // before the lookup, so the set needs to hold canonical names only.
    const std::string profile = m_document.project().root()->attribute("PROFILE").value_or("");
    return wifiProfiles.contains(PlcProfiles::shared().canonicalName(profile));
}

nlohmann::json OrvaneBoardSheet::boardSettings() const {
    const std::optional<std::vector<std::uint8_t>> data = m_document.project().orvaneDocument();
    if (!data) {
        return nlohmann::json::object();
    }
    // With exceptions turned off, a malformed document parses to a discarded value. That is no
    // object, so it falls through to the empty result just as a missing "board" does.
    const nlohmann::json parsed = nlohmann::json::parse(data->begin(), data->end(), nullptr, false);
    if (parsed.is_object() && parsed.contains("board") && parsed["board"].is_object()) {
        return parsed["board"];
    }
    return nlohmann::json::object();
}

std::optional<std::string> OrvaneBoardSheet::storedSession() const {
    const nlohmann::json board = boardSettings();
    if (!board.contains("session")) {
        return std::nullopt;
    }
    return board["session"].is_string() ? board["session"].get<std::string>() : std::string();
}

bool OrvaneBoardSheet::canUpload() const {
    // An open network needs no password; a secured one needs at least one character.
    if (!m_chosen || (m_chosen->secure && m_password.isEmpty())) {
        return false;
    }
    // A name already stored in the project counts as it is, because renderPick then offers no
    // field to type one. Otherwise "abc" is long enough and "ab" is not.
    return storedSession() || m_session.size() >= 3;
}

QString OrvaneBoardSheet::signalSymbol(int rssi) {
    // The limit itself still counts as a good signal: -74 shows the plain symbol, -75 the one with
    // the exclamation mark.
    return rssi < weakSignal ? QStringLiteral("wifi.exclamationmark") : QStringLiteral("wifi");
}

// Refreshes the controls without a render, so the list whose selection led here is not torn down
// while its signal is being handled.
void OrvaneBoardSheet::setChosen(const std::optional<WifiNetwork>& network) {
    m_chosen = network;
    updatePick();
}

void OrvaneBoardSheet::setPassword(const QString& password) {
    m_password = password;
    // Typing arrives here with the field already holding the text, and the comparison then leaves
    // it alone, since setText would move the cursor to the end. Only a password set from code is
    // written into the field. The field reports textEdited, which setText does not emit, so there
    // is no loop.
    if (m_passwordField && m_passwordField->text() != password) {
        m_passwordField->setText(password);
    }
    updatePick();
}

void OrvaneBoardSheet::setSession(const QString& session) {
    m_session = session;
    updatePick();
}

void OrvaneBoardSheet::setPhase(Phase phase) {
    // An equal phase draws nothing, so a caller that changes data without changing the phase has
    // to refresh the view itself. Two failures with different messages count as different phases.
    if (phase == m_phase) {
        return;
    }
    m_phase = std::move(phase);
    render();
}

void OrvaneBoardSheet::setStep(const QString& step) {
    // The step is kept in any phase, so a render of the working phase that comes later starts with
    // the current text.
    m_step = step;
    if (m_phase.kind == Phase::Kind::working && m_content != nullptr) {
        // The search starts at m_content and not at the sheet: content that was just replaced
        // stays a child of the sheet until its deferred deletion, and may hold a label of the same
        // name.
        if (auto* label = m_content->findChild<QLabel*>(QStringLiteral("progressText"))) {
            label->setText(step);
        }
    }
}

// ---- The list of the account's boards ----

void OrvaneBoardSheet::refreshDevices() {
    TarvikAccount& account = this->account();
    if (!account.signedIn()) {
        return;
    }
    // The credential may arrive after the sheet has gone, hence the guarded pointer. The account
    // is held by plain reference and must outlive the request.
    QPointer<OrvaneBoardSheet> self(this);
    account.credential([self, &account](Outcome<TarvikIDCredential> credential) {
        if (!self || !credential.ok()) {
            return;
        }
        runInBackground(
            self.data(),
            [client = account.client(),
             credential = std::move(*credential.value)](std::stop_token stop) {
                return client.orvaneDevices(TarvikIDClient::Bearer{credential}, stop);
            },
            [self](Outcome<std::vector<OrvaneDeviceInfo>> listed) {
                self->m_devices =
                    listed.ok() ? std::move(*listed.value) : std::vector<OrvaneDeviceInfo>{};
                // In any other phase the new list is only stored; it shows when the sheet next
                // draws the beginning.
                if (self->m_phase.kind == Phase::Kind::intro) {
                    self->render();
                }
            });
    });
}

void OrvaneBoardSheet::deviceAction(const OrvaneDeviceInfo& device, bool resume) {
    TarvikAccount& account = this->account();
    QPointer<OrvaneBoardSheet> self(this);
    account.credential(
        [self, &account, id = device.id, resume](Outcome<TarvikIDCredential> credential) {
            if (!self || !credential.ok()) {
                return;
            }
            runInBackground(
                self.data(),
                [client = account.client(), credential = std::move(*credential.value), id,
                 resume](std::stop_token stop) {
                    const TarvikIDClient::Bearer bearer{credential};
                    if (resume) {
                        client.resumeOrvaneDevice(id, bearer, stop);
                    } else {
                        client.deleteOrvaneDevice(id, bearer, stop);
                    }
                },
                // The call's own failure shows only in the list fetched again.
                [self](Outcome<Done>) { self->refreshDevices(); });
        });
}

void OrvaneBoardSheet::retry() {
    // m_networks is replaced only by a scan that found something. After a later scan fails, this
    // leads back to the networks of the last good one, with the password and name still kept.
    setPhase(m_networks.empty() ? Phase{} : Phase{Phase::Kind::pick, {}});
}

void OrvaneBoardSheet::copyLink(const QString& link) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(link);
}

// ---- The flows ----

void OrvaneBoardSheet::openBoardMaster(QvnDocument& document, WatchController& watch, int timeoutMs,
                                       QObject* context, std::function<void(MasterOpener)> ready) {
    QPointer<QvnDocument> project(&document);
    QPointer<WatchController> watcher(&watch);
    QPointer<QObject> guard(context);
    // The port is released before anything is opened, since the live watch may be holding it. The
    // release can finish later, so the document, the watch and the context are each checked again
    // before use.
    watch.releasePort([project, watcher, guard, timeoutMs, ready = std::move(ready)] {
        if (!project || !watcher || !guard) {
            return;
        }
        const CommProfile unit = watcher->unitOf(project->project());
        // The connection settings are read here and captured by value. The opener therefore
        // touches neither the project nor the watch when it runs on the pool, and no port is
        // opened until it is called.
        ready([unit, timeoutMs] { return unit.makeMaster(std::nullopt, timeoutMs); });
    });
}

void OrvaneBoardSheet::startScan() {
    setPhase({Phase::Kind::scanning, {}});
    // The sheet itself is the context, and openBoardMaster drops the callback once that has gone,
    // which is what makes the captured `this` usable here.
    openBoardMaster(m_document, m_watch, scanTimeoutMs, this, [this](MasterOpener open) {
        // Keeps apart two failures that need different advice: a port that would not open, and a
        // board that gave no answer on an open port.
        struct Scan {
            std::optional<std::vector<WifiNetwork>> networks;
            std::exception_ptr openError;
        };
        runInBackground(
            this,
            [open = std::move(open)] {
                Scan scan;
                // The master lives only inside this task and closes with it on the pool thread, so
                // it is gone before the result is shown and a new scan or an upload can open its
                // own.
                std::unique_ptr<QbnMaster> master;
                try {
                    master = open();
                } catch (...) {
                    scan.openError = std::current_exception();
                    return scan;
                }
                scan.networks = BoardSetup::scan(*master);
                return scan;
            },
            [this](Outcome<Scan> outcome) {
                // Work that failed in any other way than opening the port is shown as a board that
                // did not answer.
                if (!outcome.ok()) {
                    showScanResult(std::nullopt, nullptr);
                    return;
                }
                showScanResult(outcome.value->networks, outcome.value->openError);
            });
    });
}

void OrvaneBoardSheet::showScanResult(const std::optional<std::vector<WifiNetwork>>& networks,
                                      const std::exception_ptr& openError) {
    // The opening error has to be tested first: no networks are set in that case either, and the
    // next branch would report a silent board. An empty list is a third case, where the board did
    // answer.
    if (openError) {
        setPhase(Phase::failed(QStringLiteral("Port se nepodařilo otevřít: ") +
                               TarvikAccount::errorMessage(openError)));
    } else if (!networks) {
        setPhase(Phase::failed(
            QStringLiteral("Deska neodpověděla. Nahraj do ní nejnovější firmware Tarviku (Nahrát "
                           "do PLC) a zkontroluj USB port.")));
    } else if (networks->empty()) {
        setPhase(Phase::failed(QStringLiteral(
            "Deska nemá Wi‑Fi, nebo žádnou síť nevidí (UNO R4 Minima Wi‑Fi nemá).")));
    } else {
        m_networks = *networks;
        // The first network is preselected in the order the scan gave. It and the list must be set
        // before the phase changes, because setPhase draws at once from both.
        m_chosen = m_networks.front();
        setPhase({Phase::Kind::pick, {}});
    }
}

void OrvaneBoardSheet::upload() {
    if (!m_chosen) {
        return;
    }
    // A stored name wins over a typed one, so a project set up once keeps its link on later
    // uploads. The typed name is trimmed and lowered only here, not while the user is typing.
    const std::string session = storedSession().value_or(trimmedLower(m_session).toStdString());
    QvnProject& project = m_document.project();
    const CompiledProgram program = compileProject(project);
    // Every check up to runSetup ends in a failed phase and a return, so a project that does not
    // pass reaches neither the service nor the board.
    if (!program.errors.empty()) {
        setPhase(Phase::failed(QStringLiteral("Program obsahuje chyby: ") +
                               text(program.errors.front())));
        return;
    }
    std::optional<OrvaneBoardPlan> plan = OrvaneBoardPlan::make(project, program);
    if (!plan) {
        // No plan has two causes. An empty list here means no element is bound to a program
        // variable; otherwise the names are the bound signals whose values the board does not
        // store.
        const std::vector<std::string> names =
            OrvaneBoardPlan::unstoredSignalNames(project, program);
        if (names.empty()) {
            setPhase(Phase::failed(QStringLiteral(
                "Žádný prvek vizualizace není navázaný na proměnnou programu. Vyber prvek ve "
                "Orvanu a v poli Proměnná zvol proměnnou (např. BoolVar1.Y).")));
            return;
        }
        QStringList named;
        // The message names at most namedMissing signals: with six missing, the first four are
        // listed and the other two left out.
        for (std::size_t i = 0; i < names.size() && i < namedMissing; ++i) {
            named.append(text(names[i]));
        }
        setPhase(Phase::failed(
            QStringLiteral("Deska nemá v paměti hodnotu pro ") + named.join(QStringLiteral(", ")) +
            QStringLiteral(". Výstup bloku Yes s konstantou na vstupu se do paměti neukládá – "
                           "navaž prvky na proměnné (BoolVar, IntVar…) nebo na výstupy jiných "
                           "bloků.")));
        return;
    }
    // Stays empty when the document has no remote control set; otherwise the registration carries
    // the salt and the hash.
    std::optional<TarvikIDClient::DeviceRegistration::Control> control;
    if (const auto check = OrvaneRemoteControl::of(m_document)) {
        control = TarvikIDClient::DeviceRegistration::Control{check->salt, check->hash};
    }
    OrvaneHost host(project);
    // The order of the members matters. Braced initialisers run from first to last, so the
    // registration reads *plan before the next line moves it away; with `plan` declared ahead of
    // `registration` in Request, it would be built from a moved-from plan.
    OrvaneBoardSetup::Request request{
        .registration =
            orvaneBoardRegistration(session, host.viewerLoadMessage(), *plan, std::move(control)),
        .plan = std::move(*plan),
        .network = *m_chosen,
        .password = m_password.toStdString()};
    // The lengths are checked before the setup starts, so a network name or password that does not
    // fit fails here, before the board is registered with the service.
    if (const auto message =
            BoardSetup::checkLengths(request.network.ssid, request.password, "", "", "")) {
        setPhase(Phase::failed(text(*message)));
        return;
    }
    setPhase({Phase::Kind::working, {}});
    setStep(QStringLiteral("Registruji desku u serveru Tarviku…"));
    // From here the setup reports back through setPhase and setStep. The request is moved and
    // holds its own copies, so later edits in the sheet do not reach a running setup.
    OrvaneBoardSetup::runSetup(m_document, m_watch, *this, account(), m_seams.pause,
                               std::move(request));
}

void OrvaneBoardSheet::storeBoard(QvnDocument& document, const std::string& session,
                                  const std::string& device) {
    QvnProject& project = document.project();
    // A project without a visualisation document starts from an empty JSON object, so the board
    // can still be recorded.
    const std::vector<std::uint8_t> data =
        project.orvaneDocument().value_or(std::vector<std::uint8_t>{'{', '}'});
    nlohmann::json json = nlohmann::json::parse(data.begin(), data.end(), nullptr, false);
    if (!json.is_object()) {
        return;
    }
    // Replaces the whole "board" object, dropping any other key it held; the document's other
    // top-level entries stay.
    json["board"] = {{"session", session}, {"device", device}};
    std::string written;
    try {
        // dump throws on text that is not valid UTF‑8. It runs before the project is touched, so a
        // failure leaves neither a half-made change nor an undo step.
        written = json.dump();
    } catch (const nlohmann::json::exception&) {
        return;
    }
    // The undo step needs the state from before the change, so the copy is taken ahead of
    // setOrvaneDocument.
    XmlNodePtr before = project.root()->copy();
    project.setOrvaneDocument(std::vector<std::uint8_t>(written.begin(), written.end()));
    document.registerUndo(std::move(before), QStringLiteral("Nahrát na desku"));
}

// ---- What the sheet shows ----

void OrvaneBoardSheet::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A dialog can be hidden and shown again; the list is fetched on the first showing only.
    if (!m_shownOnce) {
        m_shownOnce = true;
        refreshDevices();
    }
}

QPushButton* OrvaneBoardSheet::addButton(QBoxLayout& row, const QString& label,
                                         std::function<void()> action, bool isDefault) {
    auto* button = new QPushButton(label, m_content);
    // In a QDialog every push button is an auto-default one, and Enter would press whichever has
    // the focus. With that off, Enter goes to the button marked as default.
    button->setAutoDefault(false);
    button->setDefault(isDefault);
    connect(button, &QPushButton::clicked, this, std::move(action));
    row.addWidget(button);
    return button;
}

void OrvaneBoardSheet::render() {
    // A button of the old content may be what asked for the new one: it goes once its click
    // has been handled.
    if (m_content != nullptr) {
        m_content->hide();
        m_content->deleteLater();
    }
    // The old widgets live on until the event loop deletes them, so these guarded pointers would
    // not be null yet. Clearing them keeps updatePick and setPassword from working on controls
    // that are already hidden.
    m_uploadButton = nullptr;
    m_passwordField = nullptr;
    m_passwordLabel = nullptr;
    m_linkCaption = nullptr;
    m_networkList = nullptr;
    m_content = new QWidget(this);
    auto* layout = new QVBoxLayout(m_content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    // The phases with buttons end in a row of them.
    const auto buttonRow = [layout] {
        auto* row = new QHBoxLayout;
        layout->addLayout(row);
        return row;
    };
    QHBoxLayout* buttons = nullptr;
    const auto close = [this] { reject(); };
    switch (m_phase.kind) {
    case Phase::Kind::intro:
        renderIntro(*layout);
        buttons = buttonRow();
        buttons->addStretch();
        addButton(*buttons, QStringLiteral("Zavřít"), close);
        addButton(
            *buttons, QStringLiteral("Najít Wi‑Fi sítě"), [this] { startScan(); }, true)
            ->setEnabled(isWifiBoard() && account().signedIn());
        break;
    case Phase::Kind::scanning:
        layout->addWidget(progress(QStringLiteral("Deska hledá Wi‑Fi sítě…"), m_content));
        break;
    case Phase::Kind::pick:
        renderPick(*layout);
        buttons = buttonRow();
        addButton(*buttons, QStringLiteral("Hledat znovu"), [this] { startScan(); });
        buttons->addStretch();
        addButton(*buttons, QStringLiteral("Zrušit"), close);
        m_uploadButton = addButton(
            *buttons, QStringLiteral("Nahrát na desku"), [this] { upload(); }, true);
        // Comes after the upload button exists, as updatePick returns early without it. This call
        // sets the first visibility of the password, the link text and the button's state.
        updatePick();
        break;
    case Phase::Kind::working:
        layout->addWidget(progress(m_step, m_content));
        layout->addWidget(
            caption(QStringLiteral(
                        "Okno se zavře, až deska potvrdí připojení k Wi‑Fi i k serveru Tarviku."),
                    m_content));
        break;
    case Phase::Kind::failed:
        layout->addWidget(
            labelled(m_phase.text, QStringLiteral("xmark.octagon.fill"), red, m_content));
        buttons = buttonRow();
        buttons->addStretch();
        addButton(*buttons, QStringLiteral("Zavřít"), close);
        addButton(
            *buttons, QStringLiteral("Zkusit znovu"), [this] { retry(); }, true);
        break;
    case Phase::Kind::done: {
        layout->addWidget(labelled(QStringLiteral("Deska je připojená a posílá hodnoty."),
                                   QStringLiteral("checkmark.circle.fill"), green, m_content));
        auto* link = new QLabel(m_phase.text, m_content);
        link->setObjectName(QStringLiteral("link"));
        link->setTextFormat(Qt::PlainText);
        link->setTextInteractionFlags(Qt::TextSelectableByMouse);
        link->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        layout->addWidget(link);
        buttons = buttonRow();
        addButton(*buttons, QStringLiteral("Kopírovat odkaz"),
                  [text = m_phase.text] { copyLink(text); });
        buttons->addStretch();
        addButton(
            *buttons, QStringLiteral("Hotovo"), [this] { accept(); }, true);
        break;
    }
    }
    // The cast relies on the constructor having installed a QVBoxLayout; `this->` is needed
    // because the local `layout` hides the method.
    static_cast<QVBoxLayout*>(this->layout())->addWidget(m_content);
    // A child created under a window that is already visible stays hidden until shown. It must be
    // shown before adjustSize, since a layout gives hidden widgets no room; for the same reason
    // the old content no longer counts.
    m_content->show();
    adjustSize();
}

void OrvaneBoardSheet::renderIntro(QBoxLayout& layout) {
    auto* intro = new QLabel(
        QStringLiteral(
            "Deska s Wi‑Fi (ESP32, ESP8266, UNO R4 WiFi) bude sama posílat hodnoty na ") +
            linkHost() +
            QStringLiteral(" a vizualizace poběží na odkazu i bez zapnutého počítače. Po výpadku "
                           "proudu se deska připojí znovu sama."),
        m_content);
    intro->setTextFormat(Qt::PlainText);
    intro->setWordWrap(true);
    layout.addWidget(intro);
    layout.addWidget(labelled(
        QStringLiteral("Nejdřív do desky nahraj program (Nahrát do PLC) a připoj ji přes USB."),
        QStringLiteral("cable.connector"), secondary, m_content));
    if (!isWifiBoard()) {
        layout.addWidget(labelled(QStringLiteral("Profil projektu není deska s Wi‑Fi. Přepni "
                                                 "profil na ESP32, ESP8266 nebo UNO R4 (WiFi)."),
                                  QStringLiteral("exclamationmark.triangle"), orange, m_content));
    }
    if (!account().signedIn()) {
        layout.addWidget(labelled(QStringLiteral("Potřebuješ Tarvik ID (účet je zdarma)."),
                                  QStringLiteral("person.crop.circle.badge.exclamationmark"),
                                  orange, m_content));
    }
    if (!m_devices.empty()) {
        renderDevices(layout);
    }
}

void OrvaneBoardSheet::renderDevices(QBoxLayout& layout) {
    auto* line = new QFrame(m_content);
    line->setFrameShape(QFrame::HLine);
    layout.addWidget(line);
    auto* heading = new QLabel(QStringLiteral("Moje desky"), m_content);
    QFont font = heading->font();
    font.setBold(true);
    heading->setFont(font);
    layout.addWidget(heading);
    for (const OrvaneDeviceInfo& device : m_devices) {
        auto* row = new QHBoxLayout;
        auto* column = new QVBoxLayout;
        auto* name = new QLabel(linkHost() + u'/' + text(device.session), m_content);
        name->setTextFormat(Qt::PlainText);
        column->addWidget(name);
        column->addWidget(caption(deviceState(device), m_content));
        row->addLayout(column, 1);
        if (device.paused) {
            // The handlers keep their own copy of the record, because m_devices can be replaced
            // while these buttons are still on screen.
            addButton(*row, QStringLiteral("Spustit novou relaci"),
                      [this, device] { deviceAction(device, true); });
        }
        addButton(*row, QStringLiteral("Odebrat"), [this, device] { deviceAction(device, false); });
        layout.addLayout(row);
    }
}

void OrvaneBoardSheet::renderPick(QBoxLayout& layout) {
    layout.addWidget(new QLabel(QStringLiteral("Sítě, které deska vidí:"), m_content));
    // Styles the label added on the line above, which is the last item of the layout at this
    // point.
    layout.itemAt(layout.count() - 1)->widget()->setStyleSheet(secondary);
    m_networkList = new QListWidget(m_content);
    m_networkList->setFixedHeight(170);
    m_networkList->setSelectionMode(QAbstractItemView::SingleSelection);
    for (const WifiNetwork& network : m_networks) {
        auto* item = new QListWidgetItem(m_networkList);
        // The visible name sits in a row widget and not in the item, so the item carries it as
        // data for the selection handler.
        item->setData(Qt::UserRole, text(network.ssid));
        auto* row = new QWidget(m_networkList);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(4, 2, 4, 2);
        rowLayout->addWidget(iconLabel(signalSymbol(network.rssi), row));
        auto* ssid = new QLabel(text(network.ssid), row);
        ssid->setTextFormat(Qt::PlainText);
        rowLayout->addWidget(ssid, 1);
        if (network.secure) {
            rowLayout->addWidget(iconLabel(QStringLiteral("lock.fill"), row));
        }
        rowLayout->addWidget(caption(QString::number(network.rssi) + QStringLiteral(" dBm"), row));
        // A list item does not take its height from the widget placed on it; without the hint the
        // row could be cut off.
        item->setSizeHint(row->sizeHint());
        m_networkList->setItemWidget(item, row);
        // Networks are matched by name. When several share the chosen name, only the first row is
        // selected. This happens before the signal is connected, so drawing the list does not call
        // setChosen.
        if (m_chosen && network.ssid == m_chosen->ssid && m_networkList->selectedItems().empty()) {
            item->setSelected(true);
        }
    }
    connect(m_networkList, &QListWidget::itemSelectionChanged, this, [this] {
        const QList<QListWidgetItem*> selected = m_networkList->selectedItems();
        // Clearing the selection clears the choice too, which disables the upload button through
        // canUpload.
        if (selected.empty()) {
            setChosen(std::nullopt);
            return;
        }
        const std::string ssid = selected.front()->data(Qt::UserRole).toString().toStdString();
        const auto found = std::ranges::find(m_networks, ssid, &WifiNetwork::ssid);
        setChosen(found != m_networks.end() ? std::optional(*found) : std::nullopt);
    });
    layout.addWidget(m_networkList);

    m_passwordLabel = new QLabel(QStringLiteral("Heslo k Wi‑Fi"), m_content);
    layout.addWidget(m_passwordLabel);
    // The field starts with the password kept in m_password, so going back after a failure or
    // scanning again does not ask for it anew.
    m_passwordField = new QLineEdit(m_password, m_content);
    m_passwordField->setObjectName(QStringLiteral("password"));
    m_passwordField->setEchoMode(QLineEdit::Password);
    connect(m_passwordField, &QLineEdit::textEdited, this,
            [this](const QString& typed) { setPassword(typed); });
    layout.addWidget(m_passwordField);

    // The name can be chosen only while the project has none stored; afterwards the link is fixed
    // and updatePick just shows it.
    if (!storedSession()) {
        layout.addWidget(
            new QLabel(QStringLiteral("Název odkazu (3–32 znaků: a-z, 0-9, - a _)"), m_content));
        auto* name = new QLineEdit(m_session, m_content);
        name->setObjectName(QStringLiteral("session"));
        connect(name, &QLineEdit::textEdited, this,
                [this](const QString& typed) { setSession(typed); });
        layout.addWidget(name);
    }
    m_linkCaption = caption({}, m_content);
    m_linkCaption->setObjectName(QStringLiteral("linkCaption"));
    layout.addWidget(m_linkCaption);
}

void OrvaneBoardSheet::updatePick() {
    // The upload button is the last control made for this phase, so when it exists the password
    // and link widgets used below exist as well. Setters called in another phase only store their
    // value.
    if (m_phase.kind != Phase::Kind::pick || !m_uploadButton) {
        return;
    }
    const bool secured = m_chosen && m_chosen->secure;
    // Hiding the field for an open network does not clear m_password, so the text is there again
    // when a secured one is selected.
    m_passwordLabel->setVisible(secured);
    m_passwordField->setVisible(secured);
    if (const std::optional<std::string> stored = storedSession()) {
        m_linkCaption->setText(QStringLiteral("Odkaz: ") + linkHost() + u'/' + text(*stored));
    } else {
        // A preview in lower case: "Hala-1" shows as "hala-1" after the host, and an empty name as
        // the placeholder "název".
        m_linkCaption->setText(
            QStringLiteral("Odkaz bude ") + linkHost() + u'/' +
            (m_session.isEmpty() ? QStringLiteral("název") : m_session.toLower()));
    }
    m_uploadButton->setEnabled(canUpload());
}

} // namespace tarvik

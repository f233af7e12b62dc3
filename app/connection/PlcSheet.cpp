/*
 * Compiles a window's project, then uploads the result to a PLC or verifies it there on a
 * connection worker, logging what happens. start() compiles first, because upload() and verify()
 * work on the stored program and return when there is none. A run opens its master on the main
 * thread, moves it into the worker and posts progress and outcome back, where a QPointer tells
 * whether the sheet still exists. Mode, log, progress and the running and finished flags are the
 * shared state; refresh() derives the widgets from them, so a change of state is followed by a
 * refresh.
 */
#include "connection/PlcSheet.h"

#include "AtomicFile.h"
#include "catalog/PlcProfiles.h"
#include "comm/CommError.h"
#include "comm/LogoProfile.h"
#include "comm/PlcUploader.h"
#include "comm/QbnMaster.h"
#include "compiler/VariableExport.h"
#include "connection/CompileSummary.h"
#include "connection/ConnectionWorkers.h"
#include "connection/LogoSlaveHelp.h"
#include "connection/LogoSlaveHelpView.h"
#include "connection/UnitConfigSheet.h"
#include "connection/UploadUnitRow.h"
#include "settings/SettingsStore.h"
#include "shell/ProgramCompile.h"
#include "shell/QvnDocument.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <filesystem>

namespace tarvik {

namespace {

const QString errorMark = QStringLiteral("✖︎ ");

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// A UDP unit is reached by its host, the other kinds by their serial device; the first log line of
// a run names whichever applies.
QString targetOf(const CommProfile& unit) {
    return qs(unit.kind == CommProfile::Kind::UdpMaster ? unit.host : unit.serialPort);
}

} // namespace

// m_settings is chosen from the member m_services, not from the parameter, which has been moved
// from by then; this relies on m_services being declared before m_settings.
PlcSheet::PlcSheet(QvnDocument& document, Action action, Services services, QWidget* parent)
    : QDialog(parent), m_document(document), m_action(action), m_services(std::move(services)),
      m_settings(m_services.settings ? *m_services.settings : SettingsStore::shared()) {
    setWindowModality(Qt::WindowModal);
    setFixedWidth(560);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    m_title = new QLabel;
    QFont bold = m_title->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    m_title->setFont(bold);
    column->addWidget(m_title);
    m_summary = new QVBoxLayout;
    column->addLayout(m_summary);
    // With configureUnit set, the caller opens its own dialog and no refresh is connected here.
    // The built-in sheet triggers one when it finishes, accepted or not, so that a changed unit
    // shows at once.
    m_unitRow = new UploadUnitRow([this] {
        if (m_services.configureUnit) {
            m_services.configureUnit(this);
            return;
        }
        auto* sheet = new UnitConfigSheet(m_document, {}, this);
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        connect(sheet, &QDialog::finished, this, &PlcSheet::refresh);
        sheet->open();
    });
    column->addWidget(m_unitRow);
    m_logoHelp = new QScrollArea;
    m_logoHelp->setWidgetResizable(true);
    m_logoHelp->setMaximumHeight(190);
    m_logoHelp->setWidget(new LogoSlaveHelpView(LogoSlaveHelp::localIPv4Addresses()));
    column->addWidget(m_logoHelp);
    m_progressBar = new QProgressBar;
    // QProgressBar takes whole numbers, so the bar counts in thousandths: a fraction of 0.25
    // becomes 250.
    m_progressBar->setRange(0, 1000);
    m_progressBar->setTextVisible(false);
    column->addWidget(m_progressBar);
    m_logView = new QPlainTextEdit;
    m_logView->setObjectName(QStringLiteral("log"));
    m_logView->setReadOnly(true);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSize(11);
    m_logView->setFont(mono);
    m_logView->setMinimumHeight(110);
    m_logView->setMaximumHeight(180);
    column->addWidget(m_logView);
    auto* bottom = new QHBoxLayout;
    m_target = new QLabel;
    m_target->setWordWrap(true);
    QFont caption = m_target->font();
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    m_target->setFont(caption);
    bottom->addWidget(m_target, 1);
    buildButtons(*bottom);
    column->addLayout(bottom);
    refresh();
}

PlcSheet::~PlcSheet() = default;

// Creates the buttons once for all modes; refresh() decides which are shown and enabled. A handler
// that changes the mode does so before it starts the run, so that the next redraw already has the
// right title and buttons.
void PlcSheet::buildButtons(QLayout& row) {
    const auto button = [this, &row](const QString& text, auto action) {
        auto* made = new QPushButton(text);
        // Push buttons in a QDialog are auto-default, so without this Enter could press one of
        // them.
        made->setAutoDefault(false);
        connect(made, &QPushButton::clicked, this, action);
        row.addWidget(made);
        return made;
    };
    m_watchLogo = button(QStringLiteral("Sledovat LOGO!"), [this] {
        // The callback runs while the sheet is still open; accept() closes it afterwards, also
        // when no callback is set.
        if (m_services.onWatch) {
            m_services.onWatch();
        }
        accept();
    });
    m_driveLogo = button(QStringLiteral("Řídit LOGO!"), [this] {
        if (m_services.onDrive) {
            m_services.onDrive();
        }
        accept();
    });
    m_uploadFromCompile = button(QStringLiteral("Zavřít a nahrát"), [this] {
        m_mode = Action::upload;
        upload();
    });
    m_uploadAndWatch = button(QStringLiteral("Zavřít, nahrát a sledovat"), [this] {
        // The flag stays set after a failed upload, so a later "Nahrát znovu" that succeeds still
        // ends in the watch.
        m_watchAfter = true;
        m_mode = Action::upload;
        upload();
    });
    m_verify = button(QStringLiteral("Ověřit"), [this] {
        m_mode = Action::verify;
        verify();
    });
    m_uploadAgain = button(QStringLiteral("Nahrát znovu"), [this] { upload(); });
    m_verifyAgain = button(QStringLiteral("Ověřit znovu"), [this] { verify(); });
    m_close = button(QStringLiteral("Zavřít"), [this] { reject(); });
}

// Read from the project on each call, so a profile changed in the unit configuration counts at
// once. A missing attribute gives an empty string.
std::string PlcSheet::profile() const {
    return m_document.project().root()->attribute("PROFILE").value_or("");
}

bool PlcSheet::isLogo() const {
    return LogoProfile::isLogo(profile());
}

void PlcSheet::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    start();
}

// In a QDialog, Escape and the window's close box end up here just like the close button, so one
// test covers all three. accept() does not pass through it.
void PlcSheet::reject() {
    if (!m_running) {
        QDialog::reject();
    }
}

// Each show event calls this, and a caller may do so directly; m_started keeps a second call from
// compiling or uploading again.
void PlcSheet::start() {
    if (m_started) {
        return;
    }
    m_started = true;
    // Set before compile(), whose refresh then already draws the sheet for the requested action.
    m_mode = m_action;
    compile();
    if (m_action == Action::upload) {
        upload();
    } else if (m_action == Action::verify) {
        verify();
    }
}

// Replaces the program and the log together. Later runs reuse this program, so edits made to the
// project afterwards reach the PLC only after another compile().
void PlcSheet::compile() {
    m_program = compileProject(m_document.project());
    m_log = {QStringLiteral("Profil: ") + qs(profile()),
             QStringLiteral("Program: ") + QString::number(m_program->image.size()) +
                 QStringLiteral(" B, proměnných: ") + QString::number(m_program->variables.size())};
    for (const std::string& error : m_program->errors) {
        m_log << errorMark + qs(error);
    }
    for (const std::string& warning : m_program->warnings) {
        m_log << QStringLiteral("⚠︎ ") + qs(warning);
    }
    if (m_program->errors.empty() && m_program->warnings.empty()) {
        m_log << QStringLiteral("Kompilace proběhla bez chyb.");
    }
    // takeAt() merely detaches the layout item, so the old table and its item are both deleted
    // here; otherwise a second compile would leave the old table beside the new one.
    while (QLayoutItem* item = m_summary->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_summary->addWidget(
        CompileSummary::table(CompileSummary::rows(*m_program, profile(), PlcProfiles::shared())));
    refresh();
}

// Takes the place of a run for a LOGO! profile: it logs the reason and marks the sheet finished
// without opening a connection or setting m_running.
void PlcSheet::explainLogo() {
    for (const char* line :
         {"— Tento projekt do LOGO! nahrát nejde: program LOGO! je šifrovaný",
          "  (Siemens, manuál LOGO! 8.4) a Tarvik šifru neobchází.",
          "Program z Tarviku může LOGO! řídit přes síť – tlačítko Řídit LOGO!: logika běží v "
          "Tarviku,",
          "  LOGO! dává vstupy I1–I8 a spíná Q1–Q4. Stačí přepnout LOGO! na panelu do režimu "
          "Slave (postup výše).",
          "Sledovat LOGO! ukáže I, Q a AI běžícího LOGO! na blocích 8xDI, 8xDO a 8xAI."}) {
        m_log << QString::fromUtf8(line);
    }
    m_finished = true;
    m_progress = 0;
    refresh();
}

// Reads the unit anew for each run, so a configuration changed between two runs is used. For an
// upload to address 5 on COM3 the log gets "— Nahrávání do COM3 (adresa 5)"; a connection that
// cannot be opened adds a second line with the reason.
std::unique_ptr<QbnMaster> PlcSheet::openMaster(const QString& firstWords) {
    const CommProfile unit =
        UploadUnitRow::unitProfile(m_document.project(), m_settings, m_services.ports);
    append(firstWords + targetOf(unit) + QStringLiteral(" (adresa ") +
           QString::number(unit.plcAddress) + QStringLiteral(")"));
    try {
        return unit.makeMaster();
    } catch (const Error& error) {
        append(QStringLiteral("✖︎ Nelze otevřít připojení: ") +
               QString::fromUtf8(error.what()));
        return nullptr;
    }
}

// The connection is opened last, once the profile, the program and its errors have been checked.
// When errors or the connection stop the upload, m_running is still false, so the sheet can be
// closed or the upload tried again.
void PlcSheet::upload() {
    if (isLogo()) {
        explainLogo();
        return;
    }
    if (!m_program) {
        return;
    }
    if (!m_program->errors.empty()) {
        append(QStringLiteral("✖︎ Program obsahuje chyby, nahrání zrušeno."));
        return;
    }
    std::shared_ptr<QbnMaster> master = openMaster(QStringLiteral("— Nahrávání do "));
    if (!master) {
        return;
    }
    // Set before the worker starts: from here until endUpload() the run buttons are disabled and
    // reject() does nothing.
    m_running = true;
    m_finished = false;
    m_progress = 0;
    refresh();
    // The worker takes over the master and gets its own copy of the program, so it shares neither
    // with the sheet. The lambda is mutable so that it can release the master itself.
    runOnConnectionWorker([sheet = QPointer(this), master = std::move(master), program = *m_program,
                           progress = reporter()]() mutable {
        // Holds the message instead of the exception, so that it can be copied into the posted
        // lambda; no value means success.
        std::optional<std::string> failure;
        try {
            PlcUploader(master).upload(program, progress);
        } catch (const Error& error) {
            failure = error.what();
        }
        master.reset(); // the line is free before anyone hears that the run has ended
        postToMainThread([sheet, failure] {
            if (!sheet) {
                return;
            }
            if (failure) {
                sheet->append(errorMark + qs(*failure));
            }
            sheet->endUpload(!failure);
        });
    });
}

// Goes the way of upload(), except that compile errors do not stop it and m_finished keeps its
// value during the run. Each difference becomes a log line, an empty list is logged as a match,
// and an Error is logged in place of either.
void PlcSheet::verify() {
    if (isLogo()) {
        explainLogo();
        return;
    }
    if (!m_program) {
        return;
    }
    std::shared_ptr<QbnMaster> master = openMaster(QStringLiteral("— Ověření v "));
    if (!master) {
        return;
    }
    m_running = true;
    m_progress = 0;
    refresh();
    runOnConnectionWorker([sheet = QPointer(this), master = std::move(master), program = *m_program,
                           progress = reporter()]() mutable {
        QStringList lines;
        try {
            const std::vector<std::string> differences =
                PlcUploader(master).verify(program, progress);
            for (const std::string& difference : differences) {
                lines << errorMark + qs(difference);
            }
            if (differences.empty()) {
                lines << QStringLiteral("✔︎ Shoduje se.");
            }
        } catch (const Error& error) {
            lines << errorMark + QString::fromUtf8(error.what());
        }
        // Released before the result is posted, as in upload(), so that a run started on hearing
        // the result finds the line free.
        master.reset();
        postToMainThread([sheet, lines] {
            if (!sheet) {
                return;
            }
            sheet->m_log << lines;
            sheet->m_running = false;
            sheet->m_finished = true;
            sheet->refresh();
        });
    });
}

// The returned function is called on the worker and touches no member: it copies text and fraction
// into a posted lambda, which checks on the main thread whether the sheet is still there.
std::function<void(const std::string&, double)> PlcSheet::reporter() {
    return [sheet = QPointer(this)](const std::string& text, double fraction) {
        postToMainThread([sheet, text, fraction] {
            if (sheet) {
                sheet->report(qs(text), fraction);
            }
        });
    };
}

// A text repeated in a row is logged once while the bar still moves: "A" at 0.1, "A" at 0.2 and
// "B" at 0.3 add two lines and leave the progress at 0.3.
void PlcSheet::report(const QString& text, double fraction) {
    m_progress = fraction;
    if (m_log.isEmpty() || m_log.back() != text) {
        m_log << text;
    }
    refresh();
}

// Last step of an upload, on the main thread. A failure leaves the sheet open with its log. After
// a success the variables are exported first, since the watch closes the sheet.
void PlcSheet::endUpload(bool succeeded) {
    m_running = false;
    m_finished = true;
    refresh();
    if (!succeeded) {
        return;
    }
    exportVariables();
    if (m_watchAfter) {
        if (m_services.onWatch) {
            m_services.onWatch();
        }
        accept();
    }
}

void PlcSheet::exportVariables() {
    const std::optional<SettingValue> stored = m_settings.value(exportKey);
    // Exporting is the default: a missing setting, or one that is not a bool, counts as on, and a
    // stored false turns it off.
    if (stored && std::holds_alternative<bool>(*stored) && !std::get<bool>(*stored)) {
        return;
    }
    const std::optional<QString>& path = m_document.filePath();
    // The file goes beside the project, so a project without a path has no place for it and is
    // skipped.
    if (!path || !m_program) {
        return;
    }
    // completeBaseName() drops just the last suffix: line.v2.qvn gives line.v2.csv.
    const QFileInfo project(*path);
    const QString file =
        project.dir().filePath(project.completeBaseName() + QStringLiteral(".csv"));
    const std::vector<std::uint8_t> data =
        VariableExport::fileData(m_document.project(), *m_program);
    const std::error_code error = AtomicFile::write(
        std::filesystem::path(file.toStdString()),
        std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
    if (!error) {
        append(QStringLiteral("Proměnné exportovány: ") + QFileInfo(file).fileName());
    }
}

void PlcSheet::append(const QString& line) {
    m_log << line;
    refresh();
}

// Draws from the state alone, so it may be called after any change. Profile and mode decide what
// is visible, while m_running and m_finished decide what can be pressed.
void PlcSheet::refresh() {
    const bool logo = isLogo();
    const bool compiling = m_mode == Action::compile;
    switch (m_mode) {
    case Action::compile:
        m_title->setText(QStringLiteral("Výsledky kompilace"));
        break;
    case Action::upload:
        m_title->setText(QStringLiteral("Nahrání do PLC"));
        break;
    case Action::verify:
        m_title->setText(QStringLiteral("Ověření programu v PLC"));
        break;
    }
    setWindowTitle(m_title->text());
    for (int i = 0; i < m_summary->count(); ++i) {
        m_summary->itemAt(i)->widget()->setVisible(compiling && !logo && m_program);
    }
    const CommProfile unit =
        UploadUnitRow::unitProfile(m_document.project(), m_settings, m_services.ports);
    m_unitRow->showUnit(unit, profile(), m_running);
    m_unitRow->setVisible(logo || !compiling);
    m_logoHelp->setVisible(logo && !compiling);
    m_progressBar->setVisible(!logo && !compiling);
    m_progressBar->setValue(static_cast<int>(m_progress * 1000));
    m_target->setVisible(m_mode == Action::upload);
    m_target->setText(UploadUnitRow::targetLine(unit, profile()));

    // The text is replaced only when it differs, because setPlainText() loses the selection and
    // the scroll position. The line count is compared first as the cheaper test; new text is
    // scrolled to its end.
    if (m_logView->blockCount() != m_log.size() || m_logView->toPlainText() != m_log.join('\n')) {
        m_logView->setPlainText(m_log.join('\n'));
        m_logView->verticalScrollBar()->setValue(m_logView->verticalScrollBar()->maximum());
    }

    m_watchLogo->setVisible(logo);
    m_driveLogo->setVisible(logo);
    m_uploadFromCompile->setVisible(!logo && compiling);
    m_uploadAndWatch->setVisible(!logo && compiling);
    m_uploadFromCompile->setEnabled(m_program.has_value());
    m_uploadAndWatch->setEnabled(m_program.has_value());
    m_verify->setVisible(!logo && m_mode == Action::upload);
    // Verifying after an upload waits until a run has ended; a failed upload counts too, as
    // endUpload() sets m_finished either way.
    m_verify->setEnabled(!m_running && m_finished);
    m_uploadAgain->setVisible(!logo && m_mode == Action::upload);
    m_uploadAgain->setEnabled(!m_running);
    m_verifyAgain->setVisible(!logo && m_mode == Action::verify);
    m_verifyAgain->setEnabled(!m_running);
    const bool runView = !logo && !compiling;
    m_close->setText(runView && !m_finished ? QStringLiteral("Zrušit") : QStringLiteral("Zavřít"));
    m_close->setEnabled(!m_running);
}

} // namespace tarvik

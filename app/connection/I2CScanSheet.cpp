/*
 * Shows a dialog that searches the I²C bus of the connected board and lists the addresses that
 * answer. scan() opens the connection on the main thread, hands the slow questions to a worker and
 * gets the outcome back in finish() on the main thread. The state is held in the running flag, the
 * error and the found list, and redraw() rebuilds the result area from these after every change.
 * Only one search runs at a time.
 */
#include "connection/I2CScanSheet.h"

#include "Error.h"
#include "catalog/PlcProfiles.h"
#include "comm/I2cDeviceNames.h"
#include "comm/QbnMaster.h"
#include "connection/ConnectionWorkers.h"
#include "connection/TextStyles.h"
#include "connection/UploadUnitRow.h"
#include "settings/SettingsStore.h"
#include "shell/QvnDocument.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarvik {

I2CScanSheet::I2CScanSheet(QvnDocument& document, QWidget* parent)
    : I2CScanSheet(document, Services(), parent) {}

// The settings are picked out of m_services, so that member has to be declared before m_settings,
// as members are initialised in the order of their declaration. Without settings among the
// services the shared store is used.
I2CScanSheet::I2CScanSheet(QvnDocument& document, Services services, QWidget* parent)
    : QDialog(parent), m_document(document), m_services(std::move(services)),
      m_settings(m_services.settings ? *m_services.settings : SettingsStore::shared()) {
    setWindowTitle(QStringLiteral("Zařízení na sběrnici I²C"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(460);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    auto* title = new QLabel(QStringLiteral("Zařízení na sběrnici I²C"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    column->addWidget(title);
    column->addWidget(TextStyles::label(
        QStringLiteral("Deska s firmwarem TarvikPLC projde adresy 1…126 a vypíše ty, na kterých "
                       "někdo odpoví. Hledá se na sběrnici, kterou používají bloky I²C "
                       "(micro:bit: podle bloku I2CConfig, jinak vnější P19/P20)."),
        TextStyles::callout(), true));
    m_result = new QWidget;
    m_result->setMinimumHeight(60);
    // The grid attaches itself to m_result; redraw() casts that widget's layout to QGridLayout, so
    // another layout type here would break it.
    new QGridLayout(m_result);
    column->addWidget(m_result);
    auto* bottom = new QHBoxLayout;
    m_unit = TextStyles::label({}, TextStyles::caption(), true);
    bottom->addWidget(m_unit, 1);
    m_again = new QPushButton(QStringLiteral("Hledat znovu"));
    // An auto-default button in a dialog takes over the Enter key when it has the focus; switched
    // off, Enter stays with the closing button.
    m_again->setAutoDefault(false);
    connect(m_again, &QPushButton::clicked, this, &I2CScanSheet::scan);
    auto* done = new QPushButton(QStringLiteral("Hotovo"));
    done->setDefault(true);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    bottom->addWidget(m_again);
    bottom->addWidget(done);
    column->addLayout(bottom);
    // This needs m_result, m_unit and m_again, so it comes after all three are made. With no
    // search yet the result area stays blank, but the unit's name and the height are set.
    redraw();
}

CommProfile I2CScanSheet::unitProfile() const {
    return UploadUnitRow::unitProfile(m_document.project(), m_settings, m_services.ports);
}

// A project without the PROFILE attribute is looked up under an empty name instead of failing.
bool I2CScanSheet::isZariZez() const {
    const std::string profile = m_document.project().root()->attribute("PROFILE").value_or("");
    return PlcProfiles::shared().canonicalName(profile) == "Tarvik ZariZez";
}

// Each show event starts a search, so a sheet shown again does not keep an old list; one that
// arrives during a search is ignored by scan().
void I2CScanSheet::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    scan();
}

void I2CScanSheet::scan() {
    if (m_running) {
        return;
    }
    // Both go before the new search, because redraw() prefers an error to a list and an old error
    // would hide the new result.
    m_error.reset();
    m_found.reset();
    std::unique_ptr<QbnMaster> master;
    try {
        const CommProfile unit = unitProfile();
        // A failed opening ends here with a message. The running flag is not set yet, so the
        // button for another search stays enabled.
        master = m_services.open ? m_services.open(unit) : unit.makeMaster(std::nullopt, 2000);
    } catch (const tarvik::Error& failure) {
        m_error = QStringLiteral("Nelze otevřít připojení: ") + QString::fromUtf8(failure.what());
        redraw();
        return;
    }
    m_running = true;
    redraw();
    runOnConnectionWorker(
        [sheet = QPointer(this), master = std::shared_ptr(std::move(master))]() mutable {
            std::optional<std::vector<int>> found;
            // The bus is searched only after the board has answered a status request; a silent
            // board is not asked to scan.
            if (master->status()) {
                found = master->scanI2C();
            }
            // Whether the board answers at all tells an old firmware from a silent line.
            const bool answered = found.has_value() || master->status().has_value();
            // The worker lets go of the connection before it posts the result, so that a new
            // search started from the result does not meet the port still held by this one.
            master.reset();
            postToMainThread([sheet, found, answered] {
                // The sheet may have been destroyed in the meantime, and this check runs on the
                // main thread, where widgets live.
                if (sheet) {
                    sheet->finish(found, answered);
                }
            });
        });
}

void I2CScanSheet::finish(std::optional<std::vector<int>> found, bool answered) {
    m_running = false;
    // The order of the cases matters. An empty list is still a successful search, and silence is
    // reported before any board type is considered. The later cases therefore all concern a board
    // that answered the status request but gave no scan result, and they differ only in the
    // reason.
    if (found) {
        m_found = std::move(found);
    } else if (!answered) {
        m_error =
            QStringLiteral("Deska neodpovídá. Zkontroluj port v Komunikace ▸ Nastavení jednotky.");
    } else if (unitProfile().isVirtualBoard()) {
        // The virtual board has no bus to search; no firmware would give it one.
        m_error = QStringLiteral("Virtuální Braxo hledání neumí – nemá sběrnici I²C. Zařízení "
                                 "I²C najdeš jen na skutečné desce s firmwarem TarvikPLC.");
    } else if (isZariZez()) {
        m_error = QStringLiteral("ZariZez hledání neumí – do jeho paměti se nevejde. Jeho "
                                 "vestavěná zařízení mají pevné adresy (LCD 0x20).");
    } else {
        m_error = QStringLiteral("Deska příkaz nezná – nahraj do ní firmware TarvikPLC z Tarviku "
                                 "1.2 (Braxo-P hledání neumí).");
    }
    redraw();
}

void I2CScanSheet::redraw() {
    auto* grid = static_cast<QGridLayout*>(m_result->layout());
    // takeAt() only detaches the item from the layout; the label would stay visible in m_result,
    // so it is deleted as well.
    while (QLayoutItem* item = grid->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(6);
    // Stretches, not an alignment, keep the rows at the top left: an aligned label keeps the
    // height of its unwrapped hint and cuts the lines below.
    grid->setColumnStretch(1, 1);
    const auto text = [](const QString& line, bool secondary = false) {
        auto* label = TextStyles::label(line, TextStyles::callout(), secondary);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        return label;
    };
    // The states are tried from the most current down: running, error, empty list, found devices.
    // With none of them, as before the first search, the area stays blank.
    if (m_running) {
        grid->addWidget(text(QStringLiteral("Hledám…")), 0, 0);
    } else if (m_error) {
        QLabel* warning = text(QStringLiteral("⚠ ") + *m_error);
        QPalette orange = warning->palette();
        orange.setColor(QPalette::WindowText, QColor(255, 140, 0));
        warning->setPalette(orange);
        // The text spans both columns, so it can use the full width before it wraps.
        grid->addWidget(warning, 0, 0, 1, 2);
    } else if (m_found && m_found->empty()) {
        grid->addWidget(text(QStringLiteral("Zařízení I2C nenalezeno. Zkontroluj zapojení SDA, "
                                            "SCL, napájení a zem modulu.")),
                        0, 0, 1, 2);
    } else if (m_found) {
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        // Each address takes one row, with its name beside it: for two found devices, rows 0 and 1
        // are filled. An address without a known name is still listed, since something did answer
        // there.
        for (int row = 0; row < static_cast<int>(m_found->size()); ++row) {
            const int address = (*m_found)[static_cast<std::size_t>(row)];
            QLabel* label = text(QString::fromStdString(I2cDeviceNames::format(address)));
            label->setFont(mono);
            const std::optional<std::string> name = I2cDeviceNames::name(address);
            grid->addWidget(label, row, 0);
            grid->addWidget(
                text(name ? QString::fromStdString(*name) : QStringLiteral("neznámé zařízení"),
                     true),
                row, 1);
        }
    }
    // The profile is read again at each redraw, so the line follows changed settings. A UDP unit
    // is shown by its host, any other by its serial port.
    const CommProfile unit = unitProfile();
    m_unit->setText(QString::fromStdString(
        unit.kind == CommProfile::Kind::UdpMaster ? unit.host : unit.serialPort));
    m_again->setEnabled(!m_running);
    // The height is measured last, when all the labels and the unit's text are in place.
    fitHeight();
}

void I2CScanSheet::fitHeight() {
    // The width is fixed; a window does not grow by itself for text that wraps onto more lines.
    QLayout* column = layout();
    // The rows have just been replaced, so the layout must be recalculated before its height is
    // asked for.
    column->activate();
    // Wrapped text needs more height the narrower it is, so the height is asked for the actual
    // width; the plain size hint serves only a layout without such content.
    const int needed = column->hasHeightForWidth() ? column->totalHeightForWidth(width())
                                                   : column->totalSizeHint().height();
    setMinimumHeight(needed);
    // The window only grows here. At a height of 300, a need of 380 enlarges it to 380, and a
    // later need of 250 lowers the minimum but leaves it at 380.
    if (height() < needed) {
        resize(width(), needed);
    }
}

} // namespace tarvik

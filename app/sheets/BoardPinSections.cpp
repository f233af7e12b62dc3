/*
 * Lets the user choose which board channels or pins an I/O block uses, editing the caller's
 * container directly through a reference. Control runs in a circle: a control calls a setter, the
 * setter changes the container, and rebuild throws the old controls away and draws new ones from
 * what the container now holds. No choice is therefore kept in a widget, and every change has to
 * end in rebuild to become visible. The container, the board and, for analog pins, the project
 * must outlive the section. What is offered, explained or warned about comes from static functions
 * that need no widget.
 */
#include "sheets/BoardPinSections.h"

#include "ai/PlanBuilder.h"
#include "catalog/BlockCatalog.h"
#include "catalog/BoardPinout.h"
#include "project/QvnProject.h"
#include "sheets/SheetControls.h"
#include "shell/SymbolIcon.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <numeric>

namespace tarvik {

namespace {

constexpr int gridColumns = 4;
// The length both analog quick choices give the pin list; the form itself draws as many rows as
// the list holds.
constexpr std::size_t analogChannels = 8;

// Indexed by DIO number, so the order is fixed: entry 5 is the TL2 / LED2 one. Numbers from 14 up
// have no entry.
const char* const schoolRoles[] = {
    "Rx (komunikace)",    "Tx (komunikace)",     "segment d", "segment e", "TL3 / LED3 (červená)",
    "TL2 / LED2 (žlutá)", "TL1 / LED1 (zelená)", "segment f", "segment g", "výběr číslice (Mx)",
    "desetinná tečka",    "segment a",           "segment b", "segment c",
};

// Boards are told apart by name, so a renamed pinout would fall through to the general case.
bool isSchoolBoard(const BoardPinout& board) {
    return board.name == BoardPinout::braxoP().name;
}

// Gives 0 to count - 1. The count must not be negative, as the cast would turn it into a huge
// size.
std::vector<int> range(int count) {
    std::vector<int> channels(static_cast<std::size_t>(count));
    std::iota(channels.begin(), channels.end(), 0);
    return channels;
}

QString gpio(int pin) {
    return QStringLiteral("GPIO") + QString::number(pin);
}

bool contains(const std::vector<int>& list, int value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

QPushButton* smallButton(const QString& text) {
    auto* button = new QPushButton(text);
    // Inside a dialog a push button is auto-default unless told otherwise, and Enter could then
    // trigger a quick choice instead of the dialog's own button.
    button->setAutoDefault(false);
    return button;
}

QWidget* warning(const QString& text) {
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    auto* icon = new QLabel;
    icon->setPixmap(symbolIcon(QStringLiteral("exclamationmark.triangle")).pixmap(14, 14));
    line->addWidget(icon, 0, Qt::AlignTop);
    auto* label = new QLabel(text);
    // The text carries block names from the project; as plain text, a name that looks like markup
    // is shown as typed.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: orange;"));
    label->setObjectName(QStringLiteral("warning"));
    line->addWidget(label, 1);
    return row;
}

/// Replaces the section's content by a fresh widget; the old one goes later, since one of its
/// own controls may have asked for the change.
QVBoxLayout* freshContent(QGroupBox& box, QWidget*& content) {
    if (content != nullptr) {
        // Hidden at once, so that the old content takes no room in the layout until the event loop
        // deletes it.
        content->hide();
        content->deleteLater();
    }
    // `content` refers to the section's own pointer, so the next rebuild finds this widget there.
    // Adding it to the layout makes the box its owner.
    content = new QWidget;
    box.layout()->addWidget(content);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    return layout;
}

} // namespace

DigitalPinSection::DigitalPinSection(std::set<int>& pins, const QString& blockType,
                                     const BoardPinout& board, QWidget* parent)
    : QGroupBox(blockType == QLatin1String("8xDI") ? QStringLiteral("Piny (digitální vstupy)")
                                                   : QStringLiteral("Piny (digitální výstupy)"),
                parent),
      m_pins(pins), m_type(blockType), m_board(board) {
    setObjectName(QStringLiteral("digitalPins"));
    // Must come before rebuild, which adds its content widget to this layout.
    new QVBoxLayout(this);
    rebuild();
}

std::vector<int> DigitalPinSection::offeredChannels(const QString& blockType,
                                                    const BoardPinout& board) {
    const bool inputs = blockType == QLatin1String("8xDI");
    if (isSchoolBoard(board)) {
        return range(inputs ? 16 : 20);
    }
    if (board.name == BoardPinout::microbit().name) {
        return range(8);
    }
    if (board.name == BoardPinout::zariZez().name) {
        return range(7);
    }
    // For other boards the channels come from the pin table; the set sorts them and drops channels
    // that several pins share.
    std::set<int> channels;
    for (const BoardPinout::Pin& pin : board.pins) {
        // Tests whether a channel is present, not its value, so channel 0 counts.
        if (const std::optional<int> channel = inputs ? pin.di : pin.dout) {
            channels.insert(*channel);
        }
    }
    return {channels.begin(), channels.end()};
}

// On the school board channel 5 gives "DIO5 – TL2 / LED2 (žlutá)" and channel 15 just "DIO15".
// Other boards are asked with a label such as "DI3" built from the block type and the channel.
QString DigitalPinSection::channelHelp(const QString& blockType, int channel,
                                       const BoardPinout& board) {
    if (isSchoolBoard(board)) {
        QString help = QStringLiteral("DIO") + QString::number(channel);
        if (channel >= 0 && channel < static_cast<int>(std::size(schoolRoles))) {
            help += QStringLiteral(" – ") + QString::fromUtf8(schoolRoles[channel]);
        }
        return help;
    }
    const QString label =
        (blockType == QLatin1String("8xDI") ? QStringLiteral("DI") : QStringLiteral("DO")) +
        QString::number(channel);
    return QString::fromStdString(
        board.channelDescription(blockType.toStdString(), label.toStdString()));
}

// With {4, 5} stored, unticking 4 leaves {5}; unticking 5 after that changes nothing.
void DigitalPinSection::setChannel(int channel, bool on) {
    if (on) {
        m_pins.insert(channel);
    } else if (m_pins.size() >= 2) {
        m_pins.erase(channel);
    }
    // Needed even when the removal was refused: the clicked box has already unticked itself, and
    // only drawing it again from the set brings the tick back.
    rebuild();
}

// The button keeps its own copy of the channels and replaces the whole selection instead of adding
// to it.
void DigitalPinSection::addQuickChoice(QLayout& row, const QString& text, std::set<int> channels) {
    QPushButton* button = smallButton(text);
    connect(button, &QPushButton::clicked, this, [this, channels = std::move(channels)] {
        m_pins = channels;
        rebuild();
    });
    row.addWidget(button);
}

void DigitalPinSection::rebuild() {
    QVBoxLayout* layout = freshContent(*this, m_content);
    const bool inputs = m_type == QLatin1String("8xDI");
    const QString prefix = inputs ? QStringLiteral("DI") : QStringLiteral("DO");
    const std::vector<int> offered = offeredChannels(m_type, m_board);
    // Stored channels that the board does not offer get no check box, so they cannot be unticked
    // one by one. On a board offering 0 to 7, a stored 9 sets this flag, and the quick choice for
    // all available pins drops it.
    const bool older = std::any_of(m_pins.begin(), m_pins.end(),
                                   [&offered](int pin) { return !contains(offered, pin); });

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    QFont digits = font();
    digits.setStyleHint(QFont::Monospace);
    for (std::size_t i = 0; i < offered.size(); ++i) {
        const int channel = offered[i];
        auto* box = new QCheckBox(prefix + QString::number(channel));
        box->setObjectName(box->text());
        box->setFont(digits);
        box->setMinimumWidth(90);
        box->setChecked(m_pins.contains(channel));
        box->setToolTip(channelHelp(m_type, channel, m_board));
        // `clicked` comes from the user's action and not from setChecked, so drawing the boxes
        // cannot start another rebuild.
        connect(box, &QCheckBox::clicked, this,
                [this, channel](bool on) { setChannel(channel, on); });
        // Filled row by row: with four columns the sixth box, i = 5, lands in row 1, column 1.
        grid->addWidget(box, static_cast<int>(i) / gridColumns, static_cast<int>(i) % gridColumns,
                        Qt::AlignLeft);
    }
    layout->addLayout(grid);

    auto* row = new QHBoxLayout;
    if (isSchoolBoard(m_board)) {
        if (inputs) {
            addQuickChoice(*row, QStringLiteral("Tlačítka shieldu (4, 5, 6)"), {4, 5, 6});
            addQuickChoice(*row, QStringLiteral("DI0–7"), {0, 1, 2, 3, 4, 5, 6, 7});
        } else {
            addQuickChoice(*row, QStringLiteral("Segmentovka (2, 3, 7–13)"),
                           {2, 3, 7, 8, 9, 10, 11, 12, 13});
            addQuickChoice(*row, QStringLiteral("DO0–7"), {0, 1, 2, 3, 4, 5, 6, 7});
        }
        row->addStretch(1);
        layout->addLayout(row);
        layout->addWidget(SheetControls::note(
            inputs ? QStringLiteral("Školní Braxo: TL1 = DI6, TL2 = DI5, TL3 = DI4. Piny čtené "
                                    "jako vstup je potřeba nastavit i v SystemCmd 0x302 (Tris).")
                   : QStringLiteral("Nezaškrtnuté piny blok neřídí (zůstanou volné, např. pro "
                                    "tlačítka). Dráty vedou podle čísla pinu.")));
        // The school board has its own choices and note, and the remark about older channels is
        // not shown for it.
        return;
    }
    addQuickChoice(*row, QStringLiteral("Všechny dostupné piny"),
                   std::set<int>(offered.begin(), offered.end()));
    row->addStretch(1);
    layout->addLayout(row);
    if (older) {
        QLabel* olderNote = SheetControls::note(
            QStringLiteral("Projekt obsahuje také starší kanály bez pinu na této desce. Volbou "
                           "všech dostupných pinů je odstraníš."));
        olderNote->setObjectName(QStringLiteral("olderChannels"));
        layout->addWidget(olderNote);
    }
    layout->addWidget(SheetControls::note(
        inputs ? QStringLiteral("Názvy odpovídají označení na desce. Digitální vstup je aktivní "
                                "při spojení s GND.")
               : QStringLiteral("Názvy odpovídají označení na desce. Nezaškrtnuté výstupy blok "
                                "neřídí.")));
}

AnalogPinSection::AnalogPinSection(std::vector<std::optional<int>>& pins, QvnProject& project,
                                   const BoardPinout& board, QWidget* parent)
    : QGroupBox(QStringLiteral("Piny (analogové vstupy)"), parent), m_pins(pins),
      m_project(project), m_board(board) {
    setObjectName(QStringLiteral("analogPins"));
    // As in the digital section, the outer layout has to exist before the first rebuild.
    new QVBoxLayout(this);
    rebuild();
}

// Goes through the project's blocks, takes the channels each one has active and translates them
// into pin numbers of this board, so that they can be compared with the analog pins, which are pin
// numbers already.
std::map<int, QString> AnalogPinSection::pinUsage(QvnProject& project, const BoardPinout& board) {
    const BlockCatalog& catalog = BlockCatalog::shared();
    std::map<int, QString> usage;
    for (const QvnModule& module : project.modules()) {
        const BlockDef* def = catalog.block(module.guid());
        const std::optional<std::vector<int>> channels = PlanBuilder::activePins(module, catalog);
        // Blocks without a catalog entry or without board channels occupy no pin.
        if (def == nullptr || !channels) {
            continue;
        }
        // A block that has channels and is not an 8xDI is looked up among the outputs.
        const bool inputs = def->type == "8xDI";
        for (const int channel : *channels) {
            const auto pin =
                std::find_if(board.pins.begin(), board.pins.end(), [&](const BoardPinout::Pin& p) {
                    // A pin without such a channel holds an empty optional, which never equals a
                    // number.
                    return (inputs ? p.di : p.dout) == channel;
                });
            if (pin != board.pins.end()) {
                // If two blocks use the same pin, the later one in the project's order is the one
                // named. Channels with no pin on this board are passed over.
                usage[pin->number] = QString::fromStdString(module.name()) + QStringLiteral(" (") +
                                     QString::fromStdString(def->type) + QStringLiteral(")");
            }
        }
    }
    return usage;
}

// Pins 34, 34 and 4, with 4 used by "In1 (8xDI)", give two texts: "Stejný pin u dvou kanálů:
// GPIO34." and "GPIO4 už používá In1 (8xDI).". Unconnected channels are left out of both.
QStringList AnalogPinSection::warnings(const std::vector<std::optional<int>>& pins,
                                       const std::map<int, QString>& usage) {
    std::map<int, int> counts;
    QStringList occupied;
    for (const std::optional<int>& pin : pins) {
        if (!pin) {
            continue;
        }
        ++counts[*pin];
        if (const auto used = usage.find(*pin); used != usage.end()) {
            occupied.append(gpio(*pin) + QStringLiteral(" už používá ") + used->second);
        }
    }
    QStringList doubled;
    // The map is ordered, so doubled pins are listed by number, each once however many channels
    // share it; occupied pins follow channel order.
    for (const auto& [pin, count] : counts) {
        if (count >= 2) {
            doubled.append(gpio(pin));
        }
    }
    QStringList result;
    if (!doubled.isEmpty()) {
        result.append(QStringLiteral("Stejný pin u dvou kanálů: ") + doubled.join(", ") + ".");
    }
    if (!occupied.isEmpty()) {
        result.append(occupied.join(QStringLiteral("; ")) + ".");
    }
    return result;
}

// Lists the pins in channel order; a pin chosen for two channels appears twice.
QString AnalogPinSection::adc2Note(const std::vector<std::optional<int>>& pins,
                                   const BoardPinout& board) {
    QStringList adc2;
    for (const std::optional<int>& pin : pins) {
        if (pin && contains(board.adc2Pins, *pin)) {
            adc2.append(gpio(*pin));
        }
    }
    if (adc2.isEmpty()) {
        return {};
    }
    return QStringLiteral("Piny ADC2 (") + adc2.join(QStringLiteral(", ")) +
           QStringLiteral(") ESP32 nepřečte, když je zapnutá Wi‑Fi (Vizualizace z desky) – blok "
                          "pak ukazuje 0. Bez Wi‑Fi fungují normálně.");
}

// A channel beyond the list is ignored. A pin that is already taken is accepted here, and the
// warnings drawn by rebuild point it out.
void AnalogPinSection::setChannel(std::size_t channel, std::optional<int> pin) {
    if (channel < m_pins.size()) {
        m_pins[channel] = pin;
    }
    rebuild();
}

void AnalogPinSection::useBoardDefaults() {
    // Sets the list to eight entries whatever its length was, so the indexing below stays in
    // range.
    m_pins.assign(analogChannels, std::nullopt);
    for (std::size_t channel = 0; channel < analogChannels; ++channel) {
        m_pins[channel] = m_board.defaultAnalogPin(static_cast<int>(channel));
    }
    rebuild();
}

void AnalogPinSection::useAllAdc1() {
    // Clearing first leaves channels unconnected when the board has fewer than eight such pins.
    m_pins.assign(analogChannels, std::nullopt);
    std::size_t channel = 0;
    for (const int pin : m_board.adcPins) {
        // Channels are filled without gaps, in the order of the board's ADC pins. With ADC pins
        // 36, 4 and 39, of which 4 is on ADC2, channel 0 gets 36, channel 1 gets 39 and the other
        // six stay empty.
        if (!contains(m_board.adc2Pins, pin) && channel < analogChannels) {
            m_pins[channel++] = pin;
        }
    }
    rebuild();
}

void AnalogPinSection::rebuild() {
    QVBoxLayout* layout = freshContent(*this, m_content);
    auto* form = new QFormLayout;
    for (std::size_t channel = 0; channel < m_pins.size(); ++channel) {
        auto* picker = new QComboBox;
        picker->setObjectName(QStringLiteral("channel%1").arg(channel));
        // The first entry carries no data, and that is how the handler below recognises "not
        // connected".
        picker->addItem(QStringLiteral("nezapojeno"));
        for (const int pin : m_board.adcPins) {
            picker->addItem(gpio(pin) + (contains(m_board.adc2Pins, pin) ? QStringLiteral(" (ADC2)")
                                                                         : QString()),
                            pin);
        }
        // A stored pin that is not among the board's ADC pins is not found, so the picker shows no
        // selection; the stored value stays until the user picks something.
        picker->setCurrentIndex(m_pins[channel] ? picker->findData(*m_pins[channel]) : 0);
        // `activated` reports the user's choices only, so setting the index above does not call
        // the setter.
        connect(picker, &QComboBox::activated, this, [this, picker, channel](int index) {
            const QVariant pin = picker->itemData(index);
            setChannel(channel, pin.isValid() ? std::optional(pin.toInt()) : std::nullopt);
        });
        // Shown counting from 1, while the object name and the list index count from 0: "Kanál 1"
        // is channel0.
        form->addRow(QStringLiteral("Kanál ") + QString::number(channel + 1), picker);
    }
    layout->addLayout(form);
    auto* row = new QHBoxLayout;
    QPushButton* defaults = smallButton(QStringLiteral("Výchozí piny desky"));
    QPushButton* adc1 = smallButton(QStringLiteral("Všechny ADC1 (bez omezení)"));
    connect(defaults, &QPushButton::clicked, this, &AnalogPinSection::useBoardDefaults);
    connect(adc1, &QPushButton::clicked, this, &AnalogPinSection::useAllAdc1);
    row->addWidget(defaults);
    row->addWidget(adc1);
    row->addStretch(1);
    layout->addLayout(row);
    // Usage is read from the project anew at each rebuild, so a change to another block's pins
    // shows up here only with the next rebuild.
    for (const QString& text : warnings(m_pins, pinUsage(m_project, m_board))) {
        layout->addWidget(warning(text));
    }
    if (const QString note = adc2Note(m_pins, m_board); !note.isEmpty()) {
        layout->addWidget(SheetControls::note(note));
    }
    layout->addWidget(SheetControls::note(
        QStringLiteral("Hodnota 0–1023 (0–3,3 V). Názvy kanálů na bloku i ve Orvanu odpovídají "
                       "zvoleným pinům; nezapojené kanály Orvane nenabízí.")));
}

} // namespace tarvik

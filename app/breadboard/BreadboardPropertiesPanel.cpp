/*
 * Fills the panel from the board's selection and sends edits back to the board. Each change signal
 * enters follow(), which compares shown() with m_shown; a difference makes rebuild() replace the
 * body, and refresh() then writes the current texts. Edits run the other way: a handler calls the
 * board with the id it captured and leaves the widgets alone until the next signal. m_shown
 * decides which widget pointers are set, so a part section leaves the cable pointers null and the
 * other way round.
 */
#include "breadboard/BreadboardPropertiesPanel.h"

#include "breadboard/BreadboardObserver.h"
#include "breadboard/BreadboardPropertyBlock.h"
#include "shell/DestructiveText.h"
#include "shell/SymbolIcon.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tarvik {

namespace {

// The length is passed along because a string_view need not end in a null character.
QString qs(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Returns null when no part has the id. The pointer leads into the board's list, so use it at once
// and don't keep it past a change of the board.
const PlacedComponent* findPart(const Breadboard& board, const std::string& id) {
    const auto& parts = board.components();
    const auto found = std::find_if(parts.begin(), parts.end(),
                                    [&](const PlacedComponent& p) { return p.id == id; });
    return found == parts.end() ? nullptr : &*found;
}

const PlcCable* findCable(const Breadboard& board, const std::string& id) {
    const auto& cables = board.cables();
    const auto found = std::find_if(cables.begin(), cables.end(),
                                    [&](const PlcCable& c) { return c.id == id; });
    return found == cables.end() ? nullptr : &*found;
}

QLabel* styled(const QString& text, const char* style) {
    auto* label = new QLabel(text);
    label->setStyleSheet(QString::fromLatin1(style));
    return label;
}

constexpr const char* captionStyle = "font: bold 8pt;";
constexpr const char* labelStyle = "font: 600 9pt;";
constexpr const char* detailStyle = "font-size: 8pt; color: palette(placeholder-text);";

QPushButton* destructive(const QString& text, const QString& tip) {
    auto* button = new QPushButton(symbolIcon(QStringLiteral("trash")), text);
    button->setToolTip(tip);
    showAsDestructive(*button);
    return button;
}

} // namespace

BreadboardPropertiesPanel::BreadboardPropertiesPanel(BreadboardObserver& observer, QWidget* parent)
    : QWidget(parent), m_observer(observer) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* header = new QHBoxLayout;
    header->addWidget(styled(QStringLiteral("VLASTNOSTI"),
                             "font: bold 9pt; color: palette(placeholder-text);"));
    header->addStretch(1);
    m_close = new QToolButton;
    m_close->setIcon(symbolIcon(QStringLiteral("xmark")));
    // Without an icon the button would be blank, so a text cross takes its place.
    if (m_close->icon().isNull()) {
        m_close->setText(QStringLiteral("✕"));
    }
    m_close->setAutoRaise(true);
    m_close->setToolTip(QStringLiteral("Zavřít vlastnosti"));
    // Both selections go, because shown() falls back to the cable once no part is selected:
    // clearing the part alone could open a cable section.
    connect(m_close, &QToolButton::clicked, this, [this] {
        m_observer.board().setSelectedComponentID(std::nullopt);
        m_observer.board().setSelectedCableID(std::nullopt);
    });
    header->addWidget(m_close);
    column->addLayout(header);
    m_section = new QVBoxLayout;
    m_section->setSpacing(6);
    column->addLayout(m_section, 1);

    // follow() takes no argument, so Qt drops the signal's field and a change of any field leads
    // to a refresh.
    connect(&m_observer, &BreadboardObserver::changed, this, &BreadboardPropertiesPanel::follow);
    follow();
}

// A part comes before a cable. An id that matches nothing on the board counts as no selection, so
// a removed part can't keep its section open while its id is still set.
std::optional<BreadboardPropertiesPanel::Shown> BreadboardPropertiesPanel::shown() const {
    const Breadboard& board = m_observer.board();
    if (const auto& id = board.selectedComponentID()) {
        if (const PlacedComponent* part = findPart(board, *id)) {
            return Shown{part->id, part->kind};
        }
    }
    if (const auto& id = board.selectedCableID()) {
        if (const PlcCable* cable = findCable(board, *id)) {
            // The empty kind marks a cable; rebuild() and refresh() branch on it.
            return Shown{cable->id, std::nullopt};
        }
    }
    return std::nullopt;
}

// Building comes first: rebuild() leaves the position, signal and hole labels blank, and refresh()
// fills them.
void BreadboardPropertiesPanel::follow() {
    if (shown() != m_shown) {
        rebuild();
    }
    refresh();
}

void BreadboardPropertiesPanel::rebuild() {
    if (m_body != nullptr) {
        // The change may come from a button inside this very body, such as the remove button, so
        // deletion waits for the event loop; hide() takes the old body off the screen at once.
        m_body->hide();
        m_body->deleteLater();
    }
    m_body = nullptr;
    // The old widgets are about to go, so the section's pointers are cleared before a new section
    // sets its own; the accessors then give null, not a dead widget.
    m_title = m_position = m_signal = m_plugged = nullptr;
    m_left = m_right = m_remove = nullptr;
    m_colour = nullptr;
    m_block = nullptr;
    m_shown = shown();
    if (!m_shown) {
        return;
    }
    m_body = new QWidget;
    m_section->addWidget(m_body);
    if (m_shown->kind) {
        buildPart(m_shown->id, *m_shown->kind);
    } else {
        buildCable(m_shown->id);
    }
}

void BreadboardPropertiesPanel::buildPart(const std::string& id, ComponentKind kind) {
    auto* column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* titleRow = new QHBoxLayout;
    auto* symbol = new QLabel;
    symbol->setPixmap(symbolIcon(qs(systemImage(kind))).pixmap(14, 14));
    titleRow->addWidget(symbol);
    m_title = styled(qs(rawValue(kind)), captionStyle);
    titleRow->addWidget(m_title);
    titleRow->addStretch(1);
    column->addLayout(titleRow);
    m_position = styled({}, detailStyle);
    column->addWidget(m_position);

    auto* moves = new QHBoxLayout;
    moves->setSpacing(4);
    m_left = new QPushButton(QStringLiteral("← Doleva"));
    m_left->setToolTip(QStringLiteral("Posunout součástku o sloupec doleva"));
    m_right = new QPushButton(QStringLiteral("Doprava →"));
    m_right->setToolTip(QStringLiteral("Posunout součástku o sloupec doprava"));
    for (auto* button : {m_left, m_right}) {
        button->setStyleSheet(QStringLiteral("font-size: 8pt; padding: 1px 6px;"));
        moves->addWidget(button);
    }
    moves->addStretch(1);
    // id refers to m_shown->id, which the next rebuild() overwrites, so the handlers keep their
    // own copy.
    connect(m_left, &QPushButton::clicked, this,
            [this, id] { m_observer.board().shiftComponent(id, -1); });
    connect(m_right, &QPushButton::clicked, this,
            [this, id] { m_observer.board().shiftComponent(id, 1); });
    column->addLayout(moves);
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    column->addWidget(divider);
    m_block = new BreadboardPropertyBlock(m_observer, id, kind);
    column->addWidget(m_block);
    column->addStretch(1);
    m_remove = destructive(QStringLiteral("Smazat součástku"),
                           QStringLiteral("Odstranit součástku z nepájivého pole"));
    connect(m_remove, &QPushButton::clicked, this,
            [this, id] { m_observer.board().removeComponent(id); });
    column->addWidget(m_remove, 0, Qt::AlignLeft);
}

void BreadboardPropertiesPanel::buildCable(const std::string& id) {
    auto* column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    m_title = styled(QStringLiteral("KABEL Z PLC"), captionStyle);
    column->addWidget(m_title);
    m_signal = styled({}, labelStyle);
    column->addWidget(m_signal);
    m_plugged = styled({}, detailStyle);
    column->addWidget(m_plugged);
    auto* colourRow = new QHBoxLayout;
    colourRow->addWidget(styled(QStringLiteral("Barva"), labelStyle));
    m_colour = new QComboBox;
    m_colour->setToolTip(QStringLiteral("Barva kabelu"));
    // The enum value travels as item data, so the order of this list is free and need not follow
    // the enum.
    for (const JumperColor colour :
         {JumperColor::red, JumperColor::black, JumperColor::blue, JumperColor::green,
          JumperColor::yellow, JumperColor::orange, JumperColor::purple, JumperColor::white}) {
        m_colour->addItem(qs(rawValue(colour)), int(colour));
    }
    // activated comes from the user's choice, not from setCurrentIndex(), so a refresh never lands
    // here. The handler edits a copy of the cable list and hands it back whole; a cable that has
    // gone in the meantime leaves the board untouched.
    connect(m_colour, &QComboBox::activated, this, [this, id](int index) {
        Breadboard& board = m_observer.board();
        auto cables = board.cables();
        const auto found = std::find_if(cables.begin(), cables.end(),
                                        [&](const PlcCable& c) { return c.id == id; });
        if (found == cables.end() || index < 0) {
            return;
        }
        found->color = JumperColor(m_colour->itemData(index).toInt());
        board.setCables(std::move(cables));
    });
    colourRow->addWidget(m_colour, 1);
    column->addLayout(colourRow);
    column->addStretch(1);
    m_remove = destructive(QStringLiteral("Odpojit kabel"),
                           QStringLiteral("Odpojit kabel z nepájivého pole"));
    connect(m_remove, &QPushButton::clicked, this,
            [this, id] { m_observer.board().removeCable(id); });
    column->addWidget(m_remove, 0, Qt::AlignLeft);
}

// With nothing shown the label pointers are null, so the check on m_shown must come before any use
// of them.
void BreadboardPropertiesPanel::refresh() {
    if (!m_shown) {
        return;
    }
    const Breadboard& board = m_observer.board();
    if (m_shown->kind) {
        const PlacedComponent* part = findPart(board, m_shown->id);
        if (part == nullptr) {
            return;
        }
        QString line = QStringLiteral("Pozice: ") + QString::fromStdString(part->pin1.label()) +
                       QStringLiteral(" → ") + QString::fromStdString(part->pin2.label());
        if (part->pin3) {
            line += QStringLiteral(" → ") + QString::fromStdString(part->pin3->label());
        }
        m_position->setText(line);
        m_block->refresh();
        // The lines below use the cable labels, which are null in a part section.
        return;
    }
    const PlcCable* cable = findCable(board, m_shown->id);
    if (cable == nullptr) {
        return;
    }
    m_signal->setText(QStringLiteral("Signál: ") + QString::fromStdString(cable->source.label()));
    m_plugged->setText(QStringLiteral("Zapojeno v: ") +
                       QString::fromStdString(cable->hole.label()));
    // setCurrentIndex() emits currentIndexChanged, and the blocker keeps this refresh silent for
    // any listener. A colour outside the list makes findData() give -1, which leaves the box with
    // no choice.
    const QSignalBlocker blocker(m_colour);
    m_colour->setCurrentIndex(m_colour->findData(int(cable->color)));
}

} // namespace tarvik

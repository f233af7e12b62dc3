/*
 * Shows one checkable tile per part kind and turns clicks into changes of the shared model's
 * active tool and pending pins. The widget keeps no tool state of its own: the model's change
 * signal leads to refresh, which sets the tiles and the banner from the model again. A tool chosen
 * or cancelled elsewhere on the same model therefore shows here too. The hint text combines the
 * number of pending pins with the pin names of the kind.
 */
#include "breadboard/BreadboardPalette.h"

#include "breadboard/BreadboardObserver.h"
#include "shell/SymbolIcon.h"

#include <QFontMetricsF>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace tarvik {

namespace {

/// The names of a kind's pins in placing order; empty where the order does not matter.
std::vector<QString> pinNames(ComponentKind kind) {
    switch (kind) {
    case ComponentKind::transistor:
        return {"kolektor", "báze", "emitor"};
    case ComponentKind::temperature:
        return {"+5V", "Vout (→ AI)", "GND"};
    case ComponentKind::servo:
        return {"signál (→ DIO)", "+5V", "GND"};
    case ComponentKind::dallas:
        return {"GND", "DQ (→ DIO)", "VDD (+5V)"};
    case ComponentKind::potentiometer:
        return {"krajní vývod (GND)", "jezdec (→ AI)", "krajní vývod (+5V)"};
    case ComponentKind::photoresistor:
        return {"1. vývod", "2. vývod"};
    case ComponentKind::buzzer:
        return {"+ (→ DIO)", "\u2212 (GND)"};
    case ComponentKind::dht22:
        return {"VCC (+5V)", "DATA (→ DIO)", "GND"};
    case ComponentKind::relay:
        return {"IN (→ DIO)", "VCC (+5V)", "GND"};
    case ComponentKind::motor:
        return {"+ (z tranzistoru / DIO)", "\u2212 (GND)"};
    default:
        break;
    }
    // A module's list has one entry, which names the left pin and then all labels of the header;
    // placementHint relies on it not being empty.
    if (isFourPinModule(kind)) {
        QStringList labels;
        for (const auto& label : modulePinLabels(kind)) {
            labels << QString::fromStdString(label);
        }
        return {QStringLiteral("levý vývod hřebínku (") + labels.join(QStringLiteral(", ")) +
                QStringLiteral(")")};
    }
    return {};
}

/// A tile whose name shrinks, down to 0.7 of its size, where the tile is too narrow for it.
class PaletteTile : public QToolButton {
public:
    static constexpr double nameSize = 9;

    PaletteTile() {
        QFont name = font();
        name.setPointSizeF(nameSize);
        setFont(name);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QFont name = font();
        // Measuring starts from the full size each time, not from the shrunk font, so a tile that
        // grows wider gets its larger name back.
        name.setPointSizeF(nameSize);
        const double needed = QFontMetricsF(name).horizontalAdvance(text());
        // The border and the padding of the style below.
        const double room = width() - 8;
        // An empty name would divide by zero. With 42 of room, a name needing 52.5 gets 0.8 of the
        // size, 7.2 points; one needing 84 stops at 0.7, 6.3 points, and may be cut.
        if (needed > 0) {
            name.setPointSizeF(nameSize * std::clamp(room / needed, 0.7, 1.0));
        }
        setFont(name);
        QToolButton::resizeEvent(event);
    }
};

QString nameOf(ComponentKind kind) {
    return QString::fromUtf8(rawValue(kind).data(), qsizetype(rawValue(kind).size()));
}

} // namespace

QString BreadboardPalette::placementHint(ComponentKind kind, int chosen) {
    const auto names = pinNames(kind);
    // A module needs one hole only, so the number of holes chosen plays no part in its hint.
    if (isFourPinModule(kind)) {
        return QStringLiteral("Klikni do dírky pro ") + names.front();
    }
    QString hint = QStringLiteral("Vyber %1. dírku").arg(chosen + 1);
    // The count doubles as the index of the next pin's name: a servo with 0 chosen gives "Vyber 1.
    // dírku – signál (→ DIO)". Past the end of the list, or for a kind without names, the hint is
    // the number alone.
    if (chosen >= 0 && std::size_t(chosen) < names.size()) {
        hint += QStringLiteral(" – ") + names[std::size_t(chosen)];
    }
    return hint;
}

BreadboardPalette::BreadboardPalette(BreadboardObserver& observer, QWidget* parent)
    : QWidget(parent), m_observer(observer) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    auto* header = new QLabel(QStringLiteral("PŘIDAT PRVEK"));
    header->setStyleSheet(QStringLiteral("font: bold 9pt; color: palette(placeholder-text);"));
    column->addWidget(header);

    m_banner = new QFrame;
    m_banner->setObjectName(QStringLiteral("toolBanner"));
    m_banner->setStyleSheet(
        QStringLiteral("#toolBanner { background: rgba(0,122,255,0.1); border-radius: 4px; }"));
    auto* bannerRow = new QHBoxLayout(m_banner);
    bannerRow->setContentsMargins(4, 4, 4, 4);
    m_hint = new QLabel;
    m_hint->setWordWrap(true);
    m_hint->setStyleSheet(QStringLiteral("font: bold 8pt; color: rgb(0,122,255);"));
    m_cancel = new QPushButton(QStringLiteral("Zrušit"));
    m_cancel->setToolTip(QStringLiteral("Zrušit vkládání součástky"));
    m_cancel->setStyleSheet(QStringLiteral("font-size: 8pt; padding: 1px 6px;"));
    // The pending pins go together with the tool, because drawMarkerOverlay shows the first one
    // whether or not a tool is active. The banner and tiles follow through the changed connection
    // below.
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        Breadboard& board = m_observer.board();
        board.setActiveTool(std::nullopt);
        board.setPendingPin1(std::nullopt);
        board.setPendingPin2(std::nullopt);
    });
    bannerRow->addWidget(m_hint, 1);
    bannerRow->addWidget(m_cancel, 0, Qt::AlignVCenter);
    column->addWidget(m_banner);

    auto* grid = new QGridLayout;
    grid->setSpacing(4);
    int index = 0;
    for (const ComponentKind kind : allComponentKinds()) {
        auto* tile = new PaletteTile;
        tile->setText(nameOf(kind));
        tile->setToolTip(nameOf(kind));
        tile->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        tile->setIcon(symbolIcon(
            QString::fromUtf8(systemImage(kind).data(), qsizetype(systemImage(kind).size()))));
        tile->setIconSize({18, 18});
        tile->setCheckable(true);
        // An explicit minimum replaces the one from the size hint, so a long name cannot force its
        // column wide; the tile shrinks the name instead.
        tile->setMinimumWidth(10);
        tile->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        tile->setStyleSheet(QStringLiteral(
            "QToolButton { padding: 5px 0; border-radius: 6px;"
            " background: palette(button); border: 1px solid rgba(128,128,128,0.25); }"
            "QToolButton:checked { background: rgba(0,122,255,0.2);"
            " border: 1px solid rgb(0,122,255); }"));
        // Uses clicked rather than toggled, since refresh calls setChecked and that must not
        // choose a tool again.
        connect(tile, &QToolButton::clicked, this, [this, kind] { selectTool(kind); });
        // Three tiles to a row: index 7 lands in row 2, column 1.
        grid->addWidget(tile, index / 3, index % 3);
        m_tiles.emplace(kind, tile);
        ++index;
    }
    for (int c = 0; c < 3; ++c) {
        grid->setColumnStretch(c, 1);
    }
    column->addLayout(grid);

    auto* help = new QLabel(QStringLiteral(
        "Kliknutím na prvek v poli ho označíš. Můžeš ho chytit a přetáhnout do jiných dírek."));
    help->setWordWrap(true);
    help->setStyleSheet(QStringLiteral("font-size: 9pt; color: palette(placeholder-text);"));
    column->addWidget(help);
    column->addStretch(1);

    connect(&m_observer, &BreadboardObserver::changed, this, [this](Breadboard::Field field) {
        if (field == Breadboard::Field::activeTool || field == Breadboard::Field::pendingPin1 ||
            field == Breadboard::Field::pendingPin2) {
            refresh();
        }
    });
    // The model may already have an active tool when the palette is created.
    refresh();
}

void BreadboardPalette::selectTool(ComponentKind kind) {
    Breadboard& board = m_observer.board();
    // Clicking the tile of the active tool switches it off.
    if (board.activeTool() == kind) {
        board.setActiveTool(std::nullopt);
    } else {
        board.setActiveTool(kind);
        board.setPendingPlcPin(std::nullopt);
    }
    // Pins chosen for the previous tool must not count as the first holes of the new one.
    board.setPendingPin1(std::nullopt);
    board.setPendingPin2(std::nullopt);
    // The click has already flipped the tile's own check mark, so the marks are set from the model
    // here without relying on a change report.
    refresh();
}

void BreadboardPalette::refresh() {
    const Breadboard& board = m_observer.board();
    const auto& tool = board.activeTool();
    for (const auto& [kind, tile] : m_tiles) {
        // An empty optional equals no kind, so without a tool all tiles are unchecked.
        tile->setChecked(tool == kind);
    }
    m_banner->setVisible(tool.has_value());
    if (tool) {
        // The second pending pin is tested first, as it means two holes are chosen.
        const int chosen = board.pendingPin2() ? 2 : board.pendingPin1() ? 1 : 0;
        m_hint->setText(placementHint(*tool, chosen));
    }
}

} // namespace tarvik

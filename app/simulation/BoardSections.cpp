/*
 * Turns a board snapshot into a row of widgets. Each call to show() first has choose() work out
 * the ordered list of kinds from the snapshot and the view's layout. If that list differs from the
 * one standing in m_entries, the row is rebuilt, reusing entries whose kind stays and calling
 * make() for new ones. In either case the snapshot is then handed to every entry. An entry pairs
 * the widget placed in the row with the content that takes snapshots; for the kinds drawn without
 * a card both are the same widget.
 */
#include "simulation/BoardSections.h"

#include "simulation/AnalogInputSection.h"
#include "simulation/AnalogOutputSection.h"
#include "simulation/BoardSection.h"
#include "simulation/BreadboardSection.h"
#include "simulation/CutebotPanel.h"
#include "simulation/DeviceSections.h"
#include "simulation/DigitalRows.h"
#include "simulation/DioGrid.h"
#include "simulation/DisplayPanels.h"
#include "simulation/MicrobitBoardView.h"
#include "simulation/SensorGrid.h"
#include "simulation/ShieldCard.h"
#include "simulation/StripRows.h"
#include "simulation/ZariZezBoardView.h"
#include "simulation/VirtualBoardView.h"

#include <QHBoxLayout>

#include <algorithm>

namespace tarvik {

using Kind = BoardSections::Kind;

BoardSections::BoardSections(VirtualBoardView& view, QWidget* parent)
    : QWidget(parent), m_view(view), m_row(new QHBoxLayout(this)) {
    m_row->setContentsMargins(10, 10, 10, 10);
    m_row->setSpacing(10);
    m_row->setSizeConstraint(QLayout::SetFixedSize);
}

// The order of the pushes is the order on screen. Each kind is added at most once, which show(),
// content() and item() rely on when they look an entry up by its kind alone.
std::vector<Kind> BoardSections::choose(const VirtualBoard::Snapshot& s,
                                        const VirtualBoardView& view) {
    // True when at least one of the listed analog channels holds a value; the numbers index s.ai
    // directly, so they must stay within its range.
    const auto reads = [&s](std::initializer_list<int> channels) {
        return std::any_of(channels.begin(), channels.end(),
                           [&s](int ch) { return s.ai[std::size_t(ch)].has_value(); });
    };
    const auto any = [](const auto& list) {
        return std::any_of(list.begin(), list.end(), [](const auto& v) { return v.has_value(); });
    };
    std::vector<Kind> kinds;
    switch (view.layout()) {
    case VirtualBoardView::Layout::zariZez:
        kinds = {Kind::zariZez};
        break;
    case VirtualBoardView::Layout::microbit:
        kinds = {Kind::cutebot, Kind::microbit};
        // Only channels 0 to 2 count here: a value on channel 5 alone brings up no analog input
        // section in this layout, though it would in the shield or generic one.
        if (reads({0, 1, 2})) {
            kinds.push_back(Kind::analogInputs);
        }
        break;
    case VirtualBoardView::Layout::shield:
        kinds = {Kind::shieldCard, Kind::dioGrid};
        if (reads({3, 5, 6, 7})) {
            kinds.push_back(Kind::analogInputs);
        }
        break;
    case VirtualBoardView::Layout::generic:
        kinds = {Kind::digitalInputs, Kind::digitalOutputs};
        if (any(s.ai)) {
            kinds.push_back(Kind::analogInputs);
        }
        break;
    }
    const bool zariZez = view.isZariZez();
    // The two quick checks spare building the entry list when no output holds a value. The list
    // itself must still be asked, as it can come out empty, for example when the PWM outputs are
    // shown as digital lamps.
    if (!zariZez && (any(s.ao) || any(s.pwm)) && !AnalogOutputSection::entries(view, s).empty()) {
        kinds.push_back(Kind::analogOutputs);
    }
    if (!zariZez && s.lcd) {
        kinds.push_back(Kind::lcd);
    }
    if (s.oled) {
        kinds.push_back(Kind::oled);
    }
    // With isZariZez() true, a single display adds no section of its own, but two or more do. On
    // other boards one is enough.
    if (!s.segmentOrder.empty() && !(zariZez && s.segmentOrder.size() == 1)) {
        kinds.push_back(Kind::tm1637);
    }
    if (!s.strips.empty()) {
        kinds.push_back(Kind::strips);
    }
    if (!zariZez && !s.encoders.empty()) {
        kinds.push_back(Kind::encoders);
    }
    if (!s.sensors.empty()) {
        kinds.push_back(Kind::sensors);
    }
    if (!s.servos.empty()) {
        kinds.push_back(Kind::servos);
    }
    if (!s.tones.empty()) {
        kinds.push_back(Kind::buzzer);
    }
    // The card follows the target's breadboard, which a window may not have.
    if (view.breadboardAvailable() && view.target().breadboard) {
        kinds.push_back(Kind::breadboard);
    }
    return kinds;
}

// The kinds that fall to the default are the same five that make() leaves without a card. A new
// carded kind needs a case here, or its card appears with no caption.
QString BoardSections::title(Kind kind) {
    switch (kind) {
    case Kind::dioGrid:
        return QStringLiteral("Piny DIO0–DIO19");
    case Kind::digitalInputs:
        return QStringLiteral("Digitální vstupy");
    case Kind::digitalOutputs:
        return QStringLiteral("Digitální výstupy");
    case Kind::analogInputs:
        return QStringLiteral("Analogové vstupy");
    case Kind::analogOutputs:
        return QStringLiteral("Analogové výstupy");
    case Kind::lcd:
        return QStringLiteral("LCD");
    case Kind::oled:
        return QStringLiteral("OLED");
    case Kind::tm1637:
        return QStringLiteral("TM1637");
    case Kind::strips:
        return QStringLiteral("RGB pásek");
    case Kind::encoders:
        return QStringLiteral("Enkodér");
    case Kind::sensors:
        return QStringLiteral("Čidla");
    case Kind::servos:
        return QStringLiteral("Servo");
    case Kind::buzzer:
        return QStringLiteral("Bzučák");
    default:
        return {};
    }
}

// Builds the widget for one kind without placing it in the layout or giving it a snapshot; show()
// does both afterwards.
BoardSections::Entry BoardSections::make(Kind kind) {
    BoardSectionContent* content = nullptr;
    switch (kind) {
    case Kind::zariZez:
        content = new ZariZezBoardView(m_view);
        break;
    case Kind::cutebot:
        content = new CutebotPanel(m_view);
        break;
    case Kind::microbit:
        content = new MicrobitBoardView(m_view, m_view.makeChooserRow(4));
        break;
    case Kind::shieldCard:
        content = new ShieldCard(m_view);
        break;
    case Kind::dioGrid:
        content = new DioGrid(m_view);
        break;
    case Kind::digitalInputs:
        content = new DigitalInputRow(m_view);
        break;
    case Kind::digitalOutputs:
        content = new DigitalOutputRow(m_view);
        break;
    case Kind::analogInputs:
        content = new AnalogInputSection(m_view, AnalogInputSection::channelsFor(m_view));
        break;
    case Kind::analogOutputs:
        content = new AnalogOutputSection(m_view);
        break;
    case Kind::lcd:
        content = new LcdPanel(m_view);
        break;
    case Kind::oled:
        content = new OledPanel(m_view);
        break;
    case Kind::tm1637:
        content = new SegmentDisplays(m_view);
        break;
    case Kind::strips:
        content = new StripRows(m_view);
        break;
    case Kind::encoders:
        content = new EncoderRows(m_view);
        break;
    case Kind::sensors:
        content = new SensorGrid(m_view);
        break;
    case Kind::servos:
        content = new ServoDials(m_view);
        break;
    case Kind::buzzer:
        content = new BuzzerRows(m_view);
        break;
    case Kind::breadboard:
        content = new BreadboardSection(m_view);
        break;
    }
    // These five kinds go into the row as they are; everything else is wrapped. A new kind gets a
    // card unless it is listed here.
    const bool carded = kind != Kind::zariZez && kind != Kind::cutebot && kind != Kind::microbit &&
                        kind != Kind::shieldCard && kind != Kind::breadboard;
    QWidget* item = content;
    if (carded) {
        item = new SectionCard(title(kind), content, this);
    }
    // Contents built above have no parent yet, so an uncarded one is adopted here and a card
    // already belongs to this widget. Either way the row owns the item.
    item->setParent(this);
    return {kind, item, content};
}

void BoardSections::show(const VirtualBoard::Snapshot& snapshot) {
    const std::vector<Kind> wanted = choose(snapshot, m_view);
    // Compares order as well as membership. While the list is equal, the widgets are left standing
    // and only the loop at the end runs.
    if (wanted != kinds()) {
        std::vector<Entry> next;
        for (const Kind kind : wanted) {
            // A kept entry moves from m_entries to next, so what remains in m_entries after the
            // loop is exactly what no longer shows. Going from inputs, outputs and LCD to inputs
            // and outputs moves two entries and leaves the LCD to be deleted.
            const auto kept = std::find_if(m_entries.begin(), m_entries.end(),
                                           [kind](const Entry& e) { return e.kind == kind; });
            if (kept != m_entries.end()) {
                next.push_back(*kept);
                m_entries.erase(kept);
            } else {
                next.push_back(make(kind));
            }
        }
        for (const Entry& gone : m_entries) {
            // Deleting the item is enough: the content is either the item itself or a child of its
            // card.
            delete gone.item;
        }
        m_entries = std::move(next);
        while (m_row->count() > 0) {
            // Frees only the layout's item, not the widget it stands for, so the kept sections
            // survive being taken out and added again in their new order.
            delete m_row->takeAt(0);
        }
        for (const Entry& entry : m_entries) {
            m_row->addWidget(entry.item, 0, Qt::AlignTop);
            // A child added to a parent that is already visible stays hidden until it is shown
            // explicitly.
            entry.item->show();
        }
    }
    // Runs after any rebuild, so sections made in this call also get the snapshot.
    for (const Entry& entry : m_entries) {
        entry.content->setSnapshot(snapshot);
    }
}

// Deleting a widget also takes it out of the layout, so m_row needs no emptying. With m_entries
// empty, the next show() finds nothing to keep and makes every section anew.
void BoardSections::clear() {
    for (const Entry& entry : m_entries) {
        delete entry.item;
    }
    m_entries.clear();
}

std::vector<Kind> BoardSections::kinds() const {
    std::vector<Kind> list;
    for (const Entry& entry : m_entries) {
        list.push_back(entry.kind);
    }
    return list;
}

QWidget* BoardSections::content(Kind kind) const {
    for (const Entry& entry : m_entries) {
        if (entry.kind == kind) {
            return entry.content;
        }
    }
    return nullptr;
}

QWidget* BoardSections::item(Kind kind) const {
    for (const Entry& entry : m_entries) {
        if (entry.kind == kind) {
            return entry.item;
        }
    }
    return nullptr;
}

} // namespace tarvik

/*
 * Turns pointer positions into edits of the breadboard model. The first dragChanged that finds
 * something to hold stores it in the drag members, and later calls move that pin, cable end or
 * part. dragEnded treats a short movement as a click and then clears the drag members, so it must
 * follow every press. A click connects a waiting PLC pin, selects, or places the active tool; the
 * pins of a part under construction wait in the model between clicks.
 */
#include "breadboard/BreadboardGestures.h"

#include "breadboard/Breadboard.h"
#include "breadboard/BreadboardGeometry.h"

#include "Uuid.h"

#include <QApplication>

#include <algorithm>
#include <cmath>

namespace tarvik {

namespace {

QPointF pointOf(const BreadboardHole& hole) {
    const auto p = BreadboardGeometry::point(hole);
    return {p.x, p.y};
}

double distance(QPointF a, QPointF b) {
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

std::optional<BreadboardHole> holeNear(QPointF p, double radius) {
    return BreadboardGeometry::nearestHole({p.x(), p.y()}, radius);
}

} // namespace

// Measures to the midpoint between pin 1 and pin 2; further pins do not count. The result points
// into the model's list, so callers copy the id before they edit the model.
const PlacedComponent* BreadboardGestures::bodyAt(QPointF p) const {
    for (const auto& part : m_board.components()) {
        if (distance(p, (pointOf(part.pin1) + pointOf(part.pin2)) / 2) < bodyGrabRadius) {
            return &part;
        }
    }
    return nullptr;
}

void BreadboardGestures::selectPart(const std::string& id) {
    m_board.setSelectedComponentID(id);
    m_board.setSelectedCableID(std::nullopt);
}

// The order settles what wins where targets overlap: pins of the selected part, then cable ends,
// then part bodies. Pins of an unselected part cannot be grabbed; a drag there can take the body,
// which selects the part and makes its pins available to the next press.
void BreadboardGestures::grab(QPointF p) {
    if (const auto& selected = m_board.selectedComponentID()) {
        const auto& parts = m_board.components();
        const auto part = std::find_if(parts.begin(), parts.end(),
                                       [&](const PlacedComponent& c) { return c.id == *selected; });
        if (part != parts.end()) {
            const auto holes = part->holes();
            for (std::size_t i = 0; i < holes.size(); ++i) {
                if (distance(p, pointOf(holes[i])) < pinGrabRadius) {
                    m_dragComponentID = part->id;
                    // Pins are numbered from 1, while the holes are indexed from 0.
                    m_dragPinNumber = int(i) + 1;
                    return;
                }
            }
        }
    }
    for (const auto& cable : m_board.cables()) {
        if (distance(p, pointOf(cable.hole)) < pinGrabRadius) {
            m_dragCableID = cable.id;
            m_board.setSelectedCableID(cable.id);
            m_board.setSelectedComponentID(std::nullopt);
            return;
        }
    }
    if (const PlacedComponent* part = bodyAt(p)) {
        const std::string id = part->id;
        m_dragComponentID = id;
        m_dragStartCol = part->pin1.column;
        selectPart(id);
    }
}

void BreadboardGestures::dragChanged(QPointF location) {
    // Runs again on every move while nothing is held, so a drag that began on an empty spot picks
    // up the first target it reaches.
    if (!m_dragComponentID && !m_dragCableID) {
        grab(location);
    }
    if (!m_dragComponentID && m_dragCableID) {
        // With no hole within the snap radius the cable keeps its last hole until the pointer
        // comes near another one.
        if (const auto hole = holeNear(location, snapRadius)) {
            m_board.moveCable(*m_dragCableID, *hole);
        }
    } else if (m_dragComponentID && m_dragPinNumber) {
        if (const auto hole = holeNear(location, snapRadius)) {
            m_board.movePin(*m_dragComponentID, *m_dragPinNumber, *hole);
        }
    } else if (m_dragComponentID && m_dragStartCol) {
        // Columns count from 1: a pointer 2.6 pitches right of the first column rounds to 3 and
        // gives column 4. The clamp keeps a pointer beyond the board's ends on the first or last
        // column.
        const auto column = std::clamp<std::int64_t>(
            std::int64_t(std::round((location.x() - BreadboardGeometry::firstColumnX) /
                                    BreadboardGeometry::pitch)) + 1,
            1, BreadboardGeometry::columns);
        if (column != *m_dragStartCol) {
            m_board.shiftComponent(*m_dragComponentID, column - *m_dragStartCol);
            // Moves the reference along, so the next call passes just the remaining difference:
            // going from column 5 to 8 shifts by 3, and staying on 8 then shifts nothing.
            m_dragStartCol = column;
        }
    }
}

void BreadboardGestures::dragEnded(QPointF location, QPointF translation) {
    // A translation of (3, 2) is about 3.6 points and counts as a click; (3, 3) is about 4.2 and
    // does not.
    if (std::hypot(translation.x(), translation.y()) < clickThreshold) {
        click(location);
    }
    m_dragComponentID.reset();
    m_dragPinNumber.reset();
    m_dragCableID.reset();
    m_dragStartCol.reset();
}

// Away from the holes a click can only select a part or clear the selection. On a hole, a waiting
// PLC pin comes first, then selection if no tool is active, and last the placing of the active
// tool.
void BreadboardGestures::click(QPointF p) {
    const auto hole = holeNear(p, snapRadius);
    if (!hole) {
        if (const PlacedComponent* part = bodyAt(p)) {
            const std::string id = part->id;
            if (part->kind == ComponentKind::button) {
                m_board.toggleButton(id);
            }
            selectPart(id);
        } else {
            m_board.setSelectedComponentID(std::nullopt);
            m_board.setSelectedCableID(std::nullopt);
        }
        return;
    }
    if (const auto source = m_board.pendingPlcPin()) {
        auto cables = m_board.cables();
        cables.push_back(PlcCable::make(newUuidText(), *source, *hole));
        m_board.setCables(std::move(cables));
        // Uses up the waiting pin, so the next click does not lay a second cable from it.
        m_board.setPendingPlcPin(std::nullopt);
        return;
    }
    if (!m_board.activeTool()) {
        // Cables are checked before parts, so a cable plugged into the same hole as a part's pin
        // gets the selection.
        for (const auto& cable : m_board.cables()) {
            if (cable.hole == *hole) {
                m_board.setSelectedCableID(cable.id);
                m_board.setSelectedComponentID(std::nullopt);
                return;
            }
        }
        for (const auto& part : m_board.components()) {
            const auto holes = part.holes();
            if (std::find(holes.begin(), holes.end(), *hole) != holes.end()) {
                const std::string id = part.id;
                if (part.kind == ComponentKind::button) {
                    m_board.toggleButton(id);
                }
                selectPart(id);
                return;
            }
        }
        m_board.setSelectedComponentID(std::nullopt);
        m_board.setSelectedCableID(std::nullopt);
        return;
    }
    place(*hole);
}

// Needs an active tool, which click has checked. A module takes one click, a two-pin part two and
// a three-pin part three; the tool is switched off once the part is complete.
void BreadboardGestures::place(const BreadboardHole& hole) {
    const ComponentKind kind = *m_board.activeTool();
    const auto add = [this](PlacedComponent part) {
        // Copied before the part is moved into the list, since the id is still needed to select
        // it.
        const std::string id = part.id;
        auto parts = m_board.components();
        parts.push_back(std::move(part));
        m_board.setComponents(std::move(parts));
        m_board.setSelectedComponentID(id);
    };
    if (isFourPinModule(kind)) {
        auto module = PlacedComponent::module(kind, hole);
        if (!module) {
            if (alert) {
                alert();
            } else {
                QApplication::beep();
            }
            // The tool stays active, so the user can try another hole straight away.
            return;
        }
        add(std::move(*module));
        m_board.setActiveTool(std::nullopt);
        return;
    }
    const auto first = m_board.pendingPin1();
    if (!first) {
        m_board.setPendingPin1(hole);
        return;
    }
    // A second pin is stored only for three-pin kinds, at the end of this method, so finding one
    // means that this hole is the third.
    if (const auto second = m_board.pendingPin2()) {
        add(PlacedComponent::make(newUuidText(), kind, *first, *second, hole));
        m_board.setActiveTool(std::nullopt);
        m_board.setPendingPin1(std::nullopt);
        m_board.setPendingPin2(std::nullopt);
        return;
    }
    if (!isThreePin(kind)) {
        add(PlacedComponent::make(newUuidText(), kind, *first, hole));
        m_board.setActiveTool(std::nullopt);
        m_board.setPendingPin1(std::nullopt);
        return;
    }
    m_board.setPendingPin2(hole);
}

void BreadboardGestures::hoverChanged(std::optional<QPointF> location) {
    // Clears the mark both when the pointer has left and when no hole lies within the hover
    // radius.
    m_board.setHoveredHole(location ? holeNear(*location, hoverRadius) : std::nullopt);
}

} // namespace tarvik

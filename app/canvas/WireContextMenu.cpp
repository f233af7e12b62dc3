/*
 * Fills the context menu of a clicked wire with entries to disconnect it, reset, add or remove
 * bend points, and set its properties and flags. addEntries only connects the actions; their work
 * runs when one is triggered, on a copy of the wire's layout taken when the menu was built.
 * Changes to bend points meet in storePoints, which looks the wire up again in the project inside
 * an edit step, while disconnecting and the properties address the wire by its target pin.
 */
#include "canvas/WireContextMenu.h"

#include "canvas/CanvasContextMenu.h"
#include "canvas/EditStep.h"
#include "canvas/PinWireAccessors.h"
#include "canvas/WireRoutes.h"
#include "project/QvnProject.h"
#include "shell/EditorState.h"
#include "shell/QvnDocument.h"

#include <QAction>
#include <QLineF>
#include <QMenu>

#include <limits>

namespace tarvik {

namespace {

/// One edit step that stores bend points on the clicked wire, when it is still in the project.
/// Older and merged projects may carry several wires into one pin: the wire is found by its own
/// element, not by its pin.
void storePoints(QvnDocument& document, const QString& actionName, const WireLayout& clicked,
                 const std::vector<PagePoint>& points) {
    editStep(document, actionName, [&](QvnProject& project) {
        // Parameter wires and input wires come from separate lists, so the clicked wire's kind
        // decides which is searched. When no element matches, the step ends without storing
        // anything.
        const std::vector<QvnConnection> wires =
            clicked.isParam ? project.paramConnections() : project.inputConnections();
        for (QvnConnection wire : wires) {
            if (wire.node == clicked.connection.node) {
                wire.setPoints(points);
                return;
            }
        }
    });
}

} // namespace

// Prefers the hover point, then the last click, then the middle vertex of the path, which is index
// 2 of 5. The path must not be empty, as the last fallback indexes into it; the callers here check
// that first.
QPointF WireContextMenu::clickPoint(const EditorState& state, const WireLayout& wire) {
    if (state.hoverPoint()) {
        return *state.hoverPoint();
    }
    if (state.lastClick()) {
        return *state.lastClick();
    }
    return wire.path[wire.path.size() / 2];
}

// Gives nothing when the wire has no path or no bend points. Removing the sole bend point gives an
// empty list instead, which is a valid result to store.
std::optional<std::vector<PagePoint>> WireContextMenu::withoutNearestPoint(const WireLayout& wire,
                                                                           const QPointF& point) {
    std::vector<PagePoint> points = wire.connection.points();
    if (wire.path.empty() || points.empty()) {
        return std::nullopt;
    }
    const QPointF origin = wire.path.front();
    std::size_t nearest = 0;
    qreal best = std::numeric_limits<qreal>::infinity();
    for (std::size_t i = 0; i < points.size(); ++i) {
        // Bend points are stored relative to the start of the path: with a start at (100, 50), a
        // stored (20, 0) lies at (120, 50) on the page, where it can be compared with the click.
        const QPointF at =
            origin + QPointF(static_cast<qreal>(points[i].x), static_cast<qreal>(points[i].y));
        const qreal distance = QLineF(at, point).length();
        // The strict comparison keeps the earlier of two equally near points.
        if (distance < best) {
            best = distance;
            nearest = i;
        }
    }
    points.erase(points.begin() + static_cast<std::ptrdiff_t>(nearest));
    return points;
}

void WireContextMenu::addEntries(QMenu& menu, const CanvasMenuContext& context,
                                 const WireLayout& wire) {
    const PinRef pin = wire.target();
    // The actions hold pointers to the document and the state rather than the context itself, so
    // these two must still exist when an entry is triggered.
    QvnDocument* document = &context.document;
    EditorState* state = &context.state;
    const qreal grid = context.gridStep;

    // The menu is the context object of these connections, so they end with it. The pin and the
    // wire are captured by value because the caller's layout may be gone by then.
    QObject::connect(menu.addAction(QStringLiteral("Odpojit")), &QAction::triggered, &menu,
                     [document, pin] {
                         editStep(*document, QStringLiteral("Odpojit"),
                                  [pin](QvnProject& project) { disconnectPin(project, pin); });
                     });
    QObject::connect(menu.addAction(QStringLiteral("Výchozí body")), &QAction::triggered, &menu,
                     [document, wire] {
                         // The default route is computed from the two ends of the path, so a path
                         // with fewer than two points is left alone.
                         if (wire.path.size() < 2) {
                             return;
                         }
                         storePoints(*document, QStringLiteral("Výchozí body spoje"), wire,
                                     WireRoutes::defaultRoute(wire.path.front(), wire.path.back()));
                     });
    QObject::connect(menu.addAction(QStringLiteral("Přidat bod sem")), &QAction::triggered, &menu,
                     [document, state, wire, grid] {
                         if (wire.path.empty()) {
                             return;
                         }
                         // The click point is read when the action runs, not when the menu is
                         // built. Without an insertion no edit step is made.
                         const std::optional<WireLayout::Insertion> insertion =
                             wire.insertingVertex(clickPoint(*state, wire), grid);
                         if (insertion) {
                             storePoints(*document, QStringLiteral("Přidat bod spoje"), wire,
                                         insertion->vertices);
                         }
                     });
    QAction* remove = menu.addAction(QStringLiteral("Smazat nejbližší bod"));
    // Greyed out for a wire without bend points, where withoutNearestPoint would have nothing to
    // remove.
    remove->setEnabled(!wire.connection.points().empty());
    QObject::connect(remove, &QAction::triggered, &menu, [document, state, wire] {
        if (wire.path.empty()) {
            return;
        }
        if (const auto points = withoutNearestPoint(wire, clickPoint(*state, wire))) {
            storePoints(*document, QStringLiteral("Smazat bod spoje"), wire, *points);
        }
    });
    QObject::connect(menu.addAction(QStringLiteral("Vlastnosti spoje (název, barva, šířka)…")),
                     &QAction::triggered, &menu,
                     [state, pin] { state->setWireProperties(WireTarget{.target = pin}); });
    CanvasContextMenu::addWireFlagToggles(menu, context, pin);
}

} // namespace tarvik

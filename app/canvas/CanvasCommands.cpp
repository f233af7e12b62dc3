/*
 * Carries out deletion, clipboard work, select all and the drawing-object menu on the project
 * reached through the canvas context. Changes to existing content go through editStep with a step
 * name and a lambda, while pasting takes a snapshot first and registers it once blocks have really
 * arrived. Copy and duplicate share copyText(), paste and duplicate share insertClipboardText(),
 * and cut is a copy followed by a delete. Drawing objects are addressed by their position in the
 * project's list, which is resolved to a node before an edit because the edit can change that
 * position.
 */
#include "canvas/CanvasCommands.h"

#include "CzechNoun.h"
#include "canvas/EditStep.h"
#include "canvas/GraphicAttributes.h"
#include "canvas/GraphicsGeometry.h"
#include "canvas/PageMath.h"
#include "canvas/PinWireAccessors.h"
#include "shell/EditorState.h"
#include "shell/QvnDocument.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

namespace tarvik {

namespace {

// A missing PAGE reads as an empty caption, so objects without one count as being on the same page
// as each other.
std::string pageOf(const QvnGraphic& graphic) {
    return graphic.node->attribute("PAGE").value_or("");
}

// The nodes' integer coordinates become floating-point points first, because the shared frame
// calculation works on those.
QRectF frameOf(const QvnGraphic& graphic) {
    std::vector<QPointF> points;
    for (const PagePoint& node : graphic.nodes()) {
        points.emplace_back(static_cast<qreal>(node.x), static_cast<qreal>(node.y));
    }
    return GraphicsGeometry::frame(graphic, points);
}

} // namespace

void CanvasCommands::deleteSelection() {
    EditorState& state = m_context.state;
    QvnProject& project = m_context.project();
    if (m_context.isLive() || project.isPageReadOnly(m_context.page())) {
        return;
    }
    // The branches exclude each other: with both a drawing object and blocks selected, one call
    // deletes the object and leaves the blocks alone.
    if (const auto index = state.selectedGraphic()) {
        if (const auto object = GraphicAttributes::object(project, *index)) {
            editStep(m_context.document, QStringLiteral("Smazat objekt"),
                     [&](QvnProject& edited) { edited.removeGraphic(object->node); });
        }
        // Cleared even when the index no longer leads to an object, so that a stale index does not
        // keep blocking the wire and block branches.
        state.setSelectedGraphic(std::nullopt);
    } else if (const auto wire = state.selectedWire()) {
        editStep(m_context.document, QStringLiteral("Smazat spoj"),
                 [&](QvnProject& edited) { disconnectPin(edited, *wire); });
        state.setSelectedWire(std::nullopt);
    } else if (!state.selection().empty()) {
        // A copy, so that the step's name and the loop below do not depend on the state's own set
        // while the project is being edited.
        const std::set<std::int64_t> selection = state.selection();
        const QString name =
            selection.size() == 1
                ? QStringLiteral("Smazat blok")
                : QStringLiteral("Smazat ") + QString::fromStdString(blockNoun.counted(
                                                  static_cast<std::int64_t>(selection.size())));
        // The removals share one step, so a single undo brings back the whole selection.
        editStep(m_context.document, name, [&](QvnProject& edited) {
            for (const std::int64_t id : selection) {
                edited.removeModule(id);
            }
        });
        state.setSelectedModuleID(std::nullopt);
        state.setSelection({});
    }
}

std::optional<QString> CanvasCommands::copyText() const {
    const std::set<std::int64_t>& selection = m_context.state.selection();
    if (selection.empty()) {
        return std::nullopt;
    }
    return QString::fromStdString(m_context.project().copyToClipboard(selection));
}

void CanvasCommands::copy() {
    // Without selected blocks the system clipboard keeps what it held.
    if (const auto text = copyText()) {
        QGuiApplication::clipboard()->setText(*text);
    }
}

void CanvasCommands::cut() {
    // The copy has to come first, since the deletion empties the selection it reads. The copy has
    // no live or read-only check, so where deletion is refused a cut still fills the clipboard.
    copy();
    deleteSelection();
}

void CanvasCommands::paste() {
    pasteText(QGuiApplication::clipboard()->text());
}

void CanvasCommands::pasteText(const QString& text) {
    if (m_context.isLive()) {
        return;
    }
    // A cheap filter on the raw text that turns away ordinary clipboard content; whether it really
    // holds blocks is decided by the project's paste.
    if (!text.contains(QLatin1String("TARVIK_CLIPBOARD")) &&
        !text.contains(QLatin1String("FENWOR_CLIPBOARD"))) {
        return;
    }
    insertClipboardText(text.toStdString());
}

void CanvasCommands::duplicateSelection() {
    if (m_context.isLive()) {
        return;
    }
    // Goes straight from text to insertion, so the system clipboard is not touched.
    if (const auto text = copyText()) {
        insertClipboardText(text->toStdString());
    }
}

void CanvasCommands::insertClipboardText(const std::string& text) {
    // Text that only names the clipboard element without holding blocks (not XML, another
    // root) pastes nothing and leaves no undo step.
    XmlNodePtr before = m_context.snapshot();
    // Both directions get the same offset of 28, so a block copied from (100, 40) lands at (128,
    // 68).
    const std::vector<std::int64_t> ids =
        m_context.project().paste(text, m_context.page(), pasteOffset, pasteOffset);
    if (ids.empty()) {
        return;
    }
    // The snapshot predates the paste, which is why it can be registered this late: undo needs the
    // state before the blocks came in.
    m_context.document.registerUndo(std::move(before), QStringLiteral("Vložit bloky"));
    EditorState& state = m_context.state;
    // The new blocks replace the old selection, so repeating a duplicate copies the copies and
    // steps onward: the second lands 56 from the original.
    state.setSelection(std::set<std::int64_t>(ids.begin(), ids.end()));
    state.setSelectedModuleID(ids.front());
}

void CanvasCommands::selectAll() {
    const std::string page = m_context.page();
    std::set<std::int64_t> selection;
    for (const QvnModule& module : m_context.project().modules()) {
        if (module.node->attribute("PAGE").value_or("") == page) {
            selection.insert(module.id());
        }
    }
    EditorState& state = m_context.state;
    state.setSelection(selection);
    // A single block also becomes the selected module; for an empty page or several blocks there
    // is none.
    state.setSelectedModuleID(selection.size() == 1 ? std::optional(*selection.begin())
                                                    : std::nullopt);
    // deleteSelection() looks at the wire before the blocks, so a wire left selected here would be
    // deleted in their place.
    state.setSelectedWire(std::nullopt);
}

void CanvasCommands::fillGraphicMenu(QMenu& menu, std::int64_t index) {
    if (!GraphicAttributes::object(m_context.project(), index)) {
        return;
    }
    menu.addAction(QStringLiteral("Vlastnosti…"), [this, index] { showGraphicProperties(index); });
    menu.addSeparator();
    using ZOrder = QvnProject::ZOrder;
    for (const auto& [text, order] :
         {std::pair{"Do popředí", ZOrder::front}, std::pair{"O úroveň výš", ZOrder::forward},
          std::pair{"O úroveň níž", ZOrder::backward}, std::pair{"Do pozadí", ZOrder::back}}) {
        // The entry is triggered after the loop has ended, so its lambda carries its own copy of
        // the order.
        const ZOrder chosen = order;
        menu.addAction(QString::fromUtf8(text),
                       [this, index, chosen] { reorderGraphic(index, chosen); });
    }
    menu.addSeparator();
    menu.addAction(QStringLiteral("Seskupit s objekty na listu"),
                   [this, index] { groupGraphic(index); });
    menu.addAction(QStringLiteral("Zrušit seskupení"), [this, index] { ungroupGraphic(index); });
    menu.addSeparator();
    // Works on the selection and not on the index, so the object must be the selected one when
    // this entry is chosen.
    menu.addAction(QStringLiteral("Smazat"), [this] { deleteSelection(); });
}

void CanvasCommands::showGraphicProperties(std::int64_t index) {
    m_context.state.setGraphicConfig(ConfigTarget{index});
}

void CanvasCommands::reorderGraphic(std::int64_t index, QvnProject::ZOrder order) {
    const auto object = GraphicAttributes::object(m_context.project(), index);
    if (!object) {
        return;
    }
    editStep(m_context.document, QStringLiteral("Pořadí objektu"),
             [&](QvnProject& project) { project.reorderGraphic(object->node, order); });
    // The index is the position in graphics(), which the reordering may have changed. The object
    // is found again by its node: if it moved from position 0 to position 2, the selection follows
    // to 2.
    const std::vector<QvnGraphic> graphics = m_context.project().graphics();
    const auto found = std::find_if(graphics.begin(), graphics.end(),
                                    [&](const QvnGraphic& g) { return g.node == object->node; });
    m_context.state.setSelectedGraphic(found != graphics.end()
                                           ? std::optional<std::int64_t>(found - graphics.begin())
                                           : std::nullopt);
}

void CanvasCommands::groupGraphic(std::int64_t index) {
    const auto object = GraphicAttributes::object(m_context.project(), index);
    if (!object) {
        return;
    }
    editStep(m_context.document, QStringLiteral("Seskupit objekty"), [&](QvnProject& project) {
        // Measured from the chosen object alone. If its frame spans x 10 to 20, the reach is 9 to
        // 21: a neighbour starting at 20.5 joins, one starting at 22 does not, even if it touches
        // another member.
        const QRectF reach = frameOf(*object).adjusted(-1, -1, 1, 1);
        const std::string page = pageOf(*object);
        std::vector<XmlNodePtr> members;
        for (const QvnGraphic& other : project.graphics()) {
            // Other objects without nodes have no place on the page to compare and are left out.
            const bool placed = other.node == object->node || !other.nodes().empty();
            if (placed && pageOf(other) == page && closedIntersects(frameOf(other), reach)) {
                members.push_back(other.node);
            }
        }
        const auto own = object->node->intAttribute("GROUP");
        QvnProject::setGraphicsGroup(members, own ? *own : project.nextGraphicsGroup());
    });
}

void CanvasCommands::ungroupGraphic(std::int64_t index) {
    const auto object = GraphicAttributes::object(m_context.project(), index);
    if (!object) {
        return;
    }
    editStep(m_context.document, QStringLiteral("Zrušit seskupení"), [&](QvnProject& project) {
        const auto group = object->node->intAttribute("GROUP");
        // Without this return an empty group would equal the empty group of every ungrouped object
        // in the comparison below.
        if (!group) {
            return;
        }
        std::vector<XmlNodePtr> members;
        // Members are matched by group number alone, with no check of their page.
        for (const QvnGraphic& other : project.graphics()) {
            if (other.node->intAttribute("GROUP") == group) {
                members.push_back(other.node);
            }
        }
        QvnProject::setGraphicsGroup(members, std::nullopt);
    });
}

} // namespace tarvik

#pragma once

#include "canvas/CanvasContext.h"
#include "project/QvnProject.h"

#include <QString>

#include <cstdint>
#include <optional>

class QMenu;

namespace tarvik {

/// The editing commands of the shown page outside of dragging: delete, copy, cut, paste and
/// duplicate blocks through the project's clipboard text, select all, and the drawing-object
/// menu with its stacking order and grouping. The canvas's keys and the window's Edit menu
/// call them alike. Each command that changes the project registers one undo step; a command
/// refused (while the program runs, on a read-only page, with nothing to act on) does nothing.
class CanvasCommands {
public:
    /// Where copied blocks land relative to the originals.
    static constexpr std::int64_t pasteOffset = 28;

    explicit CanvasCommands(const CanvasContext& context) : m_context(context) {}

    /// The selected drawing object, else the selected wire, else the selected blocks.
    void deleteSelection();
    /// The clipboard text of the selected blocks; none without a selection.
    std::optional<QString> copyText() const;
    /// Puts copyText() on the system clipboard; nothing without a selection.
    void copy();
    void cut();
    /// Inserts the blocks of the system clipboard's text.
    void paste();
    /// Inserts the blocks of clipboard text; text without a clipboard element is ignored.
    void pasteText(const QString& text);
    void duplicateSelection();
    /// Selects every block of the shown page.
    void selectAll();

    /// The menu of the drawing object with that index; no entries for an index out of range.
    void fillGraphicMenu(QMenu& menu, std::int64_t index);
    void showGraphicProperties(std::int64_t index);
    void reorderGraphic(std::int64_t index, QvnProject::ZOrder order);
    /// Groups the object with every object of its page whose frame meets its own, grown by one
    /// point; the object's own group grows, else a new group is made.
    void groupGraphic(std::int64_t index);
    void ungroupGraphic(std::int64_t index);

private:
    void insertClipboardText(const std::string& text);

    const CanvasContext& m_context;
};

} // namespace tarvik

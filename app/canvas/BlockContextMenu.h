#pragma once

#include <cstdint>
#include <set>

class QMenu;

namespace tarvik {

class EditorState;
struct CanvasMenuContext;

/// The entries of the canvas context menu on a block: its sheets, entering its macro, moving
/// to another page or thread, duplicating and deleting. A block that no longer exists gets no
/// entries.
class BlockContextMenu {
public:
    static void addEntries(QMenu& menu, const CanvasMenuContext& context, std::int64_t moduleID);

    /// The blocks a page, thread or delete entry acts on: the selection when it holds the
    /// clicked block, else the clicked block alone.
    static std::set<std::int64_t> affectedBlocks(const EditorState& state, std::int64_t moduleID);

private:
    static void addMacroEntry(QMenu& menu, const CanvasMenuContext& context, std::int64_t moduleID);
    static void addPages(QMenu& menu, const CanvasMenuContext& context, std::int64_t moduleID);
    static void addThreads(QMenu& menu, const CanvasMenuContext& context, std::int64_t moduleID);
};

} // namespace tarvik

#pragma once

#include "canvas/CanvasHooks.h"
#include "canvas/CanvasRecords.h"
#include "project/PinRef.h"

#include <cstdint>

class QMenu;
class QWidget;

namespace tarvik {

class BlockCatalog;
class EditorOptions;
class EditorState;
class QvnDocument;

/// What the canvas context menus work with: the document they edit, the window's state they
/// set requests on, the catalog that names block types and the editing grid step (7 with
/// snapping, else 1). Everything must outlive the menu.
struct CanvasMenuContext {
    QvnDocument& document;
    EditorState& state;
    const BlockCatalog& catalog;
    int gridStep = 1;
};

/// The context menu of the canvas for what lies under the pointer: the pin menus here, the
/// block and wire menus of their own builders; drawing objects and the empty page get an empty
/// menu. Every entry that changes the project is one undo step, also when it found nothing to
/// change; the others set a request of the editor state. Built afresh each time it opens; the
/// entries look their pin, block and wire up again when they run.
class CanvasContextMenu {
public:
    /// A new menu owned by the parent (nullptr: the caller owns it).
    static QMenu* build(const CanvasMenuContext& context, const CanvasTarget& target,
                        QWidget* parent = nullptr);
    /// The canvas view's hook: menus built with the grid step the options give when the menu
    /// opens. Everything must outlive the view.
    static ContextMenuProvider provider(QvnDocument& document, EditorState& state,
                                        const BlockCatalog& catalog, const EditorOptions& options);

    /// The toggles "Skrýt spoj" and "Otočit spoj" on the wire into the pin; one step "Spoj".
    static void addWireFlagToggles(QMenu& menu, const CanvasMenuContext& context,
                                   const PinRef& pin);

private:
    static void addOutputPinEntries(QMenu& menu, const CanvasMenuContext& context,
                                    const PinRef& pin);
    static void addInputPinEntries(QMenu& menu, const CanvasMenuContext& context,
                                   const PinRef& pin);
    static void addDisplayFormats(QMenu& menu, const CanvasMenuContext& context, const PinRef& pin);
    static void addDataTypes(QMenu& menu, const CanvasMenuContext& context, const PinRef& pin);
    /// The submenu "Přiřadit konstantu".
    static QMenu* addConstants(QMenu& menu, const CanvasMenuContext& context, const PinRef& pin);
    static void addAllInputs(QMenu& menu, const CanvasMenuContext& context, std::int64_t moduleID);
};

} // namespace tarvik

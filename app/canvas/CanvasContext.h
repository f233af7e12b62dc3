#pragma once

#include "canvas/CanvasHooks.h"
#include "canvas/PageGeometry.h"
#include "canvas/PageLayout.h"
#include "catalog/BlockCatalog.h"
#include "project/QvnProject.h"
#include "project/XmlNode.h"

#include <QPointF>

#include <cstdint>
#include <functional>
#include <string>

namespace tarvik {

class EditorOptions;
class EditorState;
class QvnDocument;

/// What the canvas's gestures, insertions and editing commands work on: the window's document
/// and state, the canvas options, the catalog with the page geometry, and the optional hooks.
/// Owned by the canvas view; everything referred to must outlive it.
struct CanvasContext {
    QvnDocument& document;
    EditorState& state;
    EditorOptions& options;
    const BlockCatalog& catalog;
    PageGeometry geometry;
    LiveSession* live = nullptr;
    GraphicEditor* graphics = nullptr;
    SavedBlockSource* savedBlocks = nullptr;
    ExtensionGate* extensions = nullptr;
    /// The system alert sound of a refusal.
    std::function<void()> alert;
    /// Gives the canvas the keyboard focus after an insertion.
    std::function<void()> focusCanvas;

    QvnProject& project() const;
    /// The caption of the shown page as the project spells it.
    std::string page() const;
    /// The shown page laid out afresh from the project.
    PageLayout layout() const;
    /// The copy of the project taken before a change, for its undo step.
    XmlNodePtr snapshot() const;
    /// The grid step of edits, read afresh: 7 with snapping on, 1 with it off.
    int snapStep() const;
    /// The point on the editing grid, halves away from zero.
    PagePoint snapped(const QPointF& point) const;

    /// A simulation is running or paused.
    bool isSimulating() const;
    /// A board or a LOGO! is watched.
    bool isWatching() const;
    /// Presses act on the running program and drops, paste, duplicate and delete are refused.
    bool isLive() const { return isSimulating() || isWatching(); }
    void beep() const;

    /// The double-press rule of blocks (their ID) and drawing objects (-1000 - index): true
    /// when the last press had the same key less than 0.35 s ago, which is then forgotten;
    /// otherwise this press is remembered.
    bool takeDoublePress(std::int64_t key) const;
};

} // namespace tarvik

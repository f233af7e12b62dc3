/*
 * Answers questions about page, layout, grid and live state from the document, the editor state
 * and the options at the moment of the call, so later calls see edits made in between. Of these
 * methods, the double-press check is the one that writes to the editor state.
 */
#include "canvas/CanvasContext.h"

#include "canvas/WireRoutes.h"
#include "shell/EditorOptions.h"
#include "shell/EditorState.h"
#include "shell/QvnDocument.h"

#include <chrono>

namespace tarvik {

namespace {

constexpr std::chrono::milliseconds doublePressInterval{350};

} // namespace

QvnProject& CanvasContext::project() const {
    return document.project();
}

std::string CanvasContext::page() const {
    return state.page().toStdString();
}

PageLayout CanvasContext::layout() const {
    return geometry.page(project(), state.page());
}

XmlNodePtr CanvasContext::snapshot() const {
    return project().root()->copy();
}

int CanvasContext::snapStep() const {
    return options.snapStep();
}

PagePoint CanvasContext::snapped(const QPointF& point) const {
    const int step = snapStep();
    return {WireRoutes::snapped(point.x(), step), WireRoutes::snapped(point.y(), step)};
}

bool CanvasContext::isSimulating() const {
    return live && live->isSimulating();
}

bool CanvasContext::isWatching() const {
    return live && live->isWatching();
}

void CanvasContext::beep() const {
    if (alert) {
        alert();
    }
}

bool CanvasContext::takeDoublePress(std::int64_t key) const {
    const auto now = std::chrono::steady_clock::now();
    const auto& last = state.lastPress();
    if (last && last->moduleID == key && now - last->time < doublePressInterval) {
        // Forgetting the press keeps a third one from completing another pair. With presses at 0,
        // 200 and 400 ms, the second returns true and the third is remembered as a new first
        // press.
        state.setLastPress(std::nullopt);
        return true;
    }
    state.setLastPress(BlockPress{key, now});
    return false;
}

} // namespace tarvik

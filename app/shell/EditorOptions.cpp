#include "shell/EditorOptions.h"

#include "settings/SettingsStore.h"

#include <variant>

namespace tarvik {

namespace {

constexpr const char* showGridKey = "TarvikShowGrid";
constexpr const char* snapToGridKey = "TarvikSnapToGrid";
constexpr const char* fineGridKey = "TarvikFineGrid";
constexpr const char* lockGraphicsKey = "TarvikLockGraphics";
constexpr const char* showPinDescriptionKey = "TarvikShowPinDesc";

// The options that default to true count only a stored Boolean; anything else under the key
// (a text, a number) gives the default.
bool storedBoolean(const SettingsStore& store, const char* key, bool fallback) {
    const auto value = store.value(key);
    const bool* stored = value ? std::get_if<bool>(&*value) : nullptr;
    return stored ? *stored : fallback;
}

} // namespace

EditorOptions::EditorOptions(SettingsStore& store, QObject* parent)
    : QObject(parent), m_store(store), m_showGrid(storedBoolean(store, showGridKey, true)),
      m_snapToGrid(storedBoolean(store, snapToGridKey, true)),
      m_fineGrid(storedBoolean(store, fineGridKey, false)),
      m_lockGraphics(store.boolValue(lockGraphicsKey)),
      m_showPinDescription(store.boolValue(showPinDescriptionKey)) {}

void EditorOptions::assign(bool& field, bool value, const char* key, Signal changed) {
    const bool differs = field != value;
    field = value;
    // Written on every assignment, also of the same value. A failed write leaves the option in
    // force for this run; there is nobody to tell about it from a menu check item.
    m_store.set(key, value);
    if (differs) {
        emit(this->*changed)(value);
    }
}

void EditorOptions::setShowGrid(bool value) {
    assign(m_showGrid, value, showGridKey, &EditorOptions::showGridChanged);
}

void EditorOptions::setSnapToGrid(bool value) {
    assign(m_snapToGrid, value, snapToGridKey, &EditorOptions::snapToGridChanged);
}

void EditorOptions::setFineGrid(bool value) {
    assign(m_fineGrid, value, fineGridKey, &EditorOptions::fineGridChanged);
}

void EditorOptions::setLockGraphics(bool value) {
    assign(m_lockGraphics, value, lockGraphicsKey, &EditorOptions::lockGraphicsChanged);
}

void EditorOptions::setShowPinDescription(bool value) {
    assign(m_showPinDescription, value, showPinDescriptionKey,
           &EditorOptions::showPinDescriptionChanged);
}

void EditorOptions::setShowHiddenPages(bool value) {
    if (m_showHiddenPages != value) {
        m_showHiddenPages = value;
        emit showHiddenPagesChanged(value);
    }
}

} // namespace tarvik

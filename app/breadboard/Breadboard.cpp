/*
 * Holds a breadboard layout and reports real changes to it. Every layout setter goes through
 * change(), which compares, stores and then calls onLayoutChange; apply() replaces the layout
 * without that call. The link to a running board is separate state, set by start() and dropped by
 * stop(), and it does not touch the layout.
 */
#include "breadboard/Breadboard.h"

namespace tarvik {

Breadboard::Breadboard(const std::optional<BreadboardLayout>& layout) {
    if (layout) {
        apply(*layout);
    }
}

void Breadboard::apply(const BreadboardLayout& layout) {
    m_layout = layout;
}

template <typename T> void Breadboard::change(T BreadboardLayout::*part, const T& value) {
    // Setting scale 2 when it is already 2 ends here silently. Otherwise the value is stored
    // before the handler runs, so the handler reads the new layout.
    if (m_layout.*part == value) {
        return;
    }
    m_layout.*part = value;
    if (onLayoutChange) {
        onLayoutChange();
    }
}

bool Breadboard::isAnalogInputWired(int) const {
    return false;
}

void Breadboard::start(const BoardTarget& target, bool braxo) {
    m_target = target;
    // The target names this breadboard; keeping that reference would make each own the other.
    m_target->breadboard.reset();
    m_braxo = braxo;
}

// The school-board mode stays as it was last set.
void Breadboard::stop() {
    m_target.reset();
}

void Breadboard::setBraxo(bool value) {
    m_braxo = value;
}

void Breadboard::setComponents(const QJsonArray& value) {
    change(&BreadboardLayout::components, value);
}

void Breadboard::setCables(const QJsonArray& value) {
    change(&BreadboardLayout::cables, value);
}

void Breadboard::setSupplyIndex(int value) {
    change(&BreadboardLayout::supplyIndex, value);
}

void Breadboard::setScale(int value) {
    change(&BreadboardLayout::scale, value);
}

void Breadboard::setCircuits(const QJsonArray& value) {
    change(&BreadboardLayout::circuits, value);
}

} // namespace tarvik

#pragma once

#include "breadboard/BreadboardLayout.h"

#include <functional>
#include <optional>

namespace tarvik {

/// The live breadboard of one project window: its layout, changed part by part, and a handler
/// told after every change that really changes the layout, never while a layout is loaded.
class Breadboard {
public:
    /// Starts empty, or with the layout loaded.
    explicit Breadboard(const std::optional<BreadboardLayout>& layout = std::nullopt);

    const BreadboardLayout& layout() const { return m_layout; }
    /// Replaces the whole layout without telling the handler.
    void apply(const BreadboardLayout& layout);

    void setComponents(const QJsonArray& value);
    void setCables(const QJsonArray& value);
    void setSupplyIndex(int value);
    void setScale(int value);
    void setCircuits(const QJsonArray& value);

    /// Called with no arguments after each real change of the layout.
    std::function<void()> onLayoutChange;

private:
    template <typename T> void change(T BreadboardLayout::*part, const T& value);

    BreadboardLayout m_layout;
};

} // namespace tarvik

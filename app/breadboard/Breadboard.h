#pragma once

#include "breadboard/BreadboardLayout.h"
#include "simulator/BoardTarget.h"

#include <functional>
#include <optional>

namespace tarvik {

/// The live breadboard of one project window: its layout, changed part by part, and a handler
/// told after every change that really changes the layout, never while a layout is loaded.
class Breadboard {
public:
    /// Starts empty, or with the layout loaded.
    explicit Breadboard(const std::optional<BreadboardLayout>& layout = std::nullopt);
    virtual ~Breadboard() = default;

    const BreadboardLayout& layout() const { return m_layout; }
    /// Replaces the whole layout without telling the handler.
    void apply(const BreadboardLayout& layout);

    void setComponents(const QJsonArray& value);
    void setCables(const QJsonArray& value);
    void setSupplyIndex(int value);
    void setScale(int value);
    void setCircuits(const QJsonArray& value);

    /// The analog-input scale: 0 by board, 1 for 0-100, 2 for 0-1023, 3 for millivolts.
    int scale() const { return m_layout.scale; }
    /// Whether a circuit on the breadboard feeds that analog input. No circuit is simulated
    /// yet, so none does.
    virtual bool isAnalogInputWired(int channel) const;

    /// Links the breadboard to a running board in school-board mode or not; again re-targets.
    void start(const BoardTarget& target, bool braxo);
    /// Ends the link.
    void stop();
    /// The school-board mode of the circuit.
    bool braxo() const { return m_braxo; }
    void setBraxo(bool value);
    /// The board linked now (without its breadboard, which is this one); none when unlinked.
    const std::optional<BoardTarget>& linkedTarget() const { return m_target; }

    /// Called with no arguments after each real change of the layout.
    std::function<void()> onLayoutChange;

private:
    template <typename T> void change(T BreadboardLayout::*part, const T& value);

    BreadboardLayout m_layout;
    std::optional<BoardTarget> m_target;
    bool m_braxo = true;
};

} // namespace tarvik

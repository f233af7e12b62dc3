#pragma once

#include "simulation/BoardSection.h"

#include <optional>
#include <vector>

namespace tarvik {

/// A section drawn as one widget: its parts are regions with a tooltip each, and the regions
/// that stand for a digital input take the pointer's press and release. A press ends at its
/// release, and also when the widget hides, the window deactivates or a popup takes the
/// pointer, so that no input stays held.
class PaintedSection : public BoardSectionContent {
    Q_OBJECT

public:
    struct Region {
        QRectF rect;
        QString toolTip;
        /// The digital input the region presses; none for a region that only tells.
        std::optional<int> input;
    };

    using BoardSectionContent::BoardSectionContent;

    const std::vector<Region>& regions() const { return m_regions; }
    /// The region under a point; none outside every region.
    const Region* regionAt(QPointF point) const;

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

    /// Set by setSnapshot, in drawing order.
    std::vector<Region> m_regions;

private:
    void endPress();

    std::optional<int> m_pressed;
};

} // namespace tarvik

#pragma once

#include "comm/LogoMap.h"

#include <QWidget>

#include <optional>
#include <vector>

class QPainter;

namespace tarvik {

/// The elements of one LOGO! area as one painted grid: a tile per element, numbered from 1,
/// in as many columns as the width takes; each tile's tooltip names its VM address.
class LogoAreaGrid : public QWidget {
    Q_OBJECT

public:
    /// How a tile shows its element.
    enum class Look { on, off, noData };

    static constexpr int spacing = 6;
    static constexpr int tileHeight = 24;
    static constexpr double cornerRadius = 6;

    explicit LogoAreaGrid(LogoArea area, QWidget* parent = nullptr);

    const LogoArea& area() const { return m_area; }
    /// One value per element, or none while there is no data.
    void setValues(std::optional<std::vector<int>> values);
    const std::optional<std::vector<int>>& values() const { return m_values; }

    /// Only exactly 1 is on; an element without a value has no data.
    Look look(int index) const;
    /// A word's value in decimal, "–" without data.
    QString valueText(int index) const;
    /// "M12 = V1105.3": the element's name and VM address.
    QString toolTipText(int index) const;
    /// The element under a point of the widget, none between and beyond the tiles.
    std::optional<int> cellAt(const QPoint& point) const;
    QRect cellRect(int index, int width) const;

    /// Draws every tile for a width.
    void paintCells(QPainter& painter, int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    int columns(int width) const;
    int minimumColumnWidth() const;

    LogoArea m_area;
    std::optional<std::vector<int>> m_values;
};

} // namespace tarvik

#pragma once

#include <QColor>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace tarvik {

/// One colour a project can be marked with.
struct CloudColorRow {
    QString name;
    QColor color;
};

/// The project colours in menu order; a project's colour number n (from 1) is row n.
const std::array<CloudColorRow, 7>& cloudColors();

/// The colour of a colour number: none for an absent number, 0 and anything past the table.
std::optional<QColor> cloudColor(std::optional<std::int64_t> number);

/// The orange of warnings in the cloud window (a problem's symbol, a sheet's failure line).
QColor cloudWarningColor();
/// The green of additions and of a success line.
QColor cloudSuccessColor();

} // namespace tarvik

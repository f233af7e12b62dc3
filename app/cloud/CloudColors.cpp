/*
 * Keeps the colours in one table and answers from it; the warning and success colours are rows 1
 * and 3 of it, so reordering the rows changes them along with the meaning of the projects' colour
 * numbers.
 */
#include "cloud/CloudColors.h"

namespace tarvik {

const std::array<CloudColorRow, 7>& cloudColors() {
    static const std::array<CloudColorRow, 7> rows{{
        {QStringLiteral("Červená"), QColor(0xff, 0x3b, 0x30)},
        {QStringLiteral("Oranžová"), QColor(0xff, 0x95, 0x00)},
        {QStringLiteral("Žlutá"), QColor(0xff, 0xcc, 0x00)},
        {QStringLiteral("Zelená"), QColor(0x28, 0xcd, 0x41)},
        {QStringLiteral("Modrá"), QColor(0x00, 0x7a, 0xff)},
        {QStringLiteral("Fialová"), QColor(0xaf, 0x52, 0xde)},
        {QStringLiteral("Šedá"), QColor(0x8e, 0x8e, 0x93)},
    }};
    return rows;
}

std::optional<QColor> cloudColor(std::optional<std::int64_t> number) {
    const auto& rows = cloudColors();
    // The range is checked on the signed number, before the cast to an unsigned index: 1 becomes
    // row 0, 7 becomes row 6.
    if (!number || *number < 1 || *number > static_cast<std::int64_t>(rows.size())) {
        return std::nullopt;
    }
    return rows[static_cast<std::size_t>(*number - 1)].color;
}

QColor cloudWarningColor() {
    return cloudColors()[1].color;
}

QColor cloudSuccessColor() {
    return cloudColors()[3].color;
}

} // namespace tarvik

#pragma once

#include "checking/ProjectIssue.h"

#include <QColor>
#include <QFont>
#include <QString>

namespace tarvik::CheckStyle {

// Fixed colours that read on light and dark palettes alike; the symbols carry them too.
inline const QColor red{0xE0, 0x31, 0x31};
inline const QColor orange{0xF0, 0x8C, 0x00};
inline const QColor green{0x2F, 0x9E, 0x44};
inline const QColor blue{0x1C, 0x7E, 0xD6};

/// The symbol of a severity: a red octagon, an orange triangle, a blue light bulb.
QString severitySymbol(ProjectIssue::Severity severity);
QColor severityColor(ProjectIssue::Severity severity);

/// The text sizes of the check and explanation sheets, in pixels.
enum class TextStyle { title2, title3, headline, body, callout, caption };
/// The widget's font in that style (bold for titles and headlines).
QFont font(const QFont& base, TextStyle style);

} // namespace tarvik::CheckStyle

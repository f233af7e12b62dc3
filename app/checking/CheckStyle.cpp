/*
 * Translates a severity into a symbol name and a colour, and a text style into a font. The
 * functions keep no state, so dialogs, delegate and summary get the same look by calling them.
 */
#include "checking/CheckStyle.h"

namespace tarvik::CheckStyle {

QString severitySymbol(ProjectIssue::Severity severity) {
    switch (severity) {
    case ProjectIssue::Severity::error:
        return QStringLiteral("xmark.octagon.fill");
    case ProjectIssue::Severity::warning:
        return QStringLiteral("exclamationmark.triangle.fill");
    case ProjectIssue::Severity::info:
        // Leaves the switch for the final return, which also serves a value outside the
        // enumeration.
        break;
    }
    return QStringLiteral("lightbulb");
}

QColor severityColor(ProjectIssue::Severity severity) {
    switch (severity) {
    case ProjectIssue::Severity::error:
        return red;
    case ProjectIssue::Severity::warning:
        return orange;
    case ProjectIssue::Severity::info:
        break;
    }
    return blue;
}

QFont font(const QFont& base, TextStyle style) {
    // Works on a copy, so family and other traits of the base font survive. Only title2 and
    // headline set a weight; the other styles keep the base's.
    QFont font = base;
    switch (style) {
    case TextStyle::title2:
        font.setPixelSize(22);
        font.setWeight(QFont::Bold);
        break;
    case TextStyle::title3:
        font.setPixelSize(20);
        break;
    case TextStyle::headline:
        font.setPixelSize(13);
        font.setWeight(QFont::DemiBold);
        break;
    case TextStyle::body:
        font.setPixelSize(13);
        break;
    case TextStyle::callout:
        font.setPixelSize(12);
        break;
    case TextStyle::caption:
        font.setPixelSize(11);
        break;
    }
    return font;
}

} // namespace tarvik::CheckStyle

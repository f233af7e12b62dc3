#pragma once

#include "catalog/BlockDef.h"

#include <QColor>
#include <QString>

#include <optional>

namespace tarvik {

/// The fixed colours of block drawings and displays, the colour texts stored in projects, and
/// the colours of pin data types and block categories.
class EditorColors {
public:
    static QColor signalRed();
    /// Lit segments of 7-segment digits and value displays.
    static QColor segmentRed();
    static QColor lcdBacklight();
    static QColor lcdUnlit();
    static QColor lcdInk();
    static QColor oledInk();
    static QColor matrixLed();

    /// A project colour text: "$BBGGRR" (the "$" optional) in hexadecimal, or else in decimal;
    /// a value above 0xFFFFFF names a system colour by its lowest byte (5 text background, 8
    /// and 18 text, 15 window background). The fallback for no text, an unreadable text and
    /// any other system colour.
    static QColor fromQvnColor(const std::optional<QString>& text, const QColor& fallback);
    /// "$BBGGRR" of the colour in sRGB, each component rounded half away from zero and
    /// limited to 0..255.
    static QString qvnColorString(const QColor& color);

    /// The text of a control that deletes: a red that reads on the buttons of the light or the
    /// dark appearance.
    static QColor destructiveText(bool dark);

    /// The colour of a pin or wire of that data type.
    static QColor pinTypeColor(PinDataType type);
    /// The colour of a block from its catalog category: the whole text, else its last non-empty
    /// "/" piece, compared exactly with the known names.
    static QColor categoryColor(const QString& category);
};

} // namespace tarvik

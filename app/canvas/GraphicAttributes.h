#pragma once

#include "project/GraphicKind.h"
#include "project/QvnGraphic.h"
#include "project/XmlNode.h"
#include "simulator/PinState.h"

#include <QColor>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace tarvik {

class LiveValues;
class QvnProject;

/// How the attributes of a drawing object (a GRAPHICS element) are read: its kind, pen, brush,
/// font and text, the colour and size it takes from a live block input, and the Czech labels
/// of its stored choices. Colours are "$BBGGRR" texts; larger values name system colours.
class GraphicAttributes {
public:
    /// The colour a binding stores for "leave the outline as it is".
    static constexpr std::string_view noChangeColor = "$20000000";
    /// The fill of a live-bound object whose binding names no colour: red.
    static constexpr std::string_view defaultActiveBrush = "$0000FF";
    /// The font size of an object without a readable one, in points.
    static constexpr double defaultFontSize = 8;

    /// A stored choice with the label the configuration sheet shows for it.
    struct Choice {
        std::int64_t value;
        const char* label;
    };

    /// The colours and fill of a rectangle or ellipse, before or after its live binding acts.
    struct LiveColors {
        QColor pen;
        QColor brush;
        bool hollow = false;
    };

    /// TYPE 1 to 5; none for a missing TYPE or any other value.
    static std::optional<GraphicKind> kind(const XmlNode& graphic);
    /// The drawing object at that index of the project's objects (every page, project order);
    /// none when the index lies outside them.
    static std::optional<QvnGraphic> object(QvnProject& project, std::int64_t index);
    /// An attribute of an element read as a colour; the fallback without the element, without
    /// the attribute, for an unreadable text and for system colours the editor does not know.
    static QColor color(const XmlNode* element, std::string_view attribute, const QColor& fallback);
    /// The attribute is exactly "True".
    static bool flag(const XmlNode* element, std::string_view attribute);

    static QColor penColor(const XmlNode& graphic, const QColor& fallback);
    /// PEN WIDTH, 1 when missing or not an integer.
    static qreal penWidth(const XmlNode& graphic);
    /// BRUSH COLOR, transparent when missing or unreadable.
    static QColor brushColor(const XmlNode& graphic);
    /// BRUSH STYLE is exactly "1": no fill.
    static bool isHollow(const XmlNode& graphic);
    /// FONT SIZE read as a decimal number (fractions allowed), in pixels: points x 96 / 72.
    static qreal fontPixelSize(const XmlNode& graphic);
    static bool isBold(const XmlNode& graphic);
    static bool isItalic(const XmlNode& graphic);
    static QColor fontColor(const XmlNode& graphic, const QColor& fallback);
    /// TEXT as stored, its line breaks as carriage return plus line feed.
    static QString text(const XmlNode& graphic);
    /// A stored text with its line breaks as single line feeds, for editing.
    static QString editableText(const QString& stored);
    /// An edited text with its line feeds as carriage return plus line feed, for storing.
    static QString storedText(const QString& edited);

    /// A live value switches a colour binding on: a true bit or a number other than zero.
    static bool isBitActive(const std::optional<PinState>& state);
    /// The colours while the object's INPUT binding is on: its PEN_COLOR unless that is the
    /// no-change colour, its BRUSH_COLOR (red when missing), and always filled. Unreadable
    /// colours keep the current ones.
    static LiveColors activeColors(const XmlNode& graphic, const LiveColors& current);
    /// The frame shrunk by a live value within LOW ... HIGH: a wide frame by its width from
    /// the left edge, any other by its height from the bottom edge. Whole without a value,
    /// for LOW equal to HIGH and for a value outside the range.
    static QRectF scaledFrame(const QRectF& frame, const std::optional<PinState>& state, double low,
                              double high);

    /// The colours of a rectangle or ellipse while live values are shown: those of its INPUT
    /// binding while the bound block input is on, else the stored ones.
    static LiveColors liveColors(const XmlNode& graphic, const LiveColors& stored,
                                 const LiveValues& live);
    /// The frame of a rectangle or ellipse while live values are shown, scaled by the block
    /// input its VALUE binding names.
    static QRectF liveFrame(const XmlNode& graphic, const QRectF& frame, const LiveValues& live);
    /// The graph preset a click on a button opens while simulating: its COMMAND in mode 0 (or
    /// without a mode), unless the button drives a pin; none for anything else.
    static std::optional<QString> graphPreset(const XmlNode& graphic);

    /// PEN STYLE values: "Plná" ... "Žádná".
    static std::span<const Choice> penStyles();
    /// Button MODE values: "Otevřít graf", "Spustit příkaz", "Stisknout klávesy".
    static std::span<const Choice> buttonModes();
    /// The label of the COMMAND field for a button mode: "Název grafu", "Příkaz", "Klávesy".
    static QString commandLabel(std::int64_t mode);
    /// How a button drives its bound pin: 0 push, 1 on/off (BISTABIL), 2 slider (TRACKBAR).
    static std::span<const Choice> pinModes();
    /// The pin mode of a button: a slider when TRACKBAR is set (also with BISTABIL), else
    /// on/off when BISTABIL is set, else a push button.
    static std::int64_t pinMode(const XmlNode& graphic);
};

} // namespace tarvik

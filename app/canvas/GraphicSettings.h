#pragma once

#include "project/GraphicKind.h"
#include "project/XmlNode.h"

#include <QColor>
#include <QString>

#include <cstdint>
#include <optional>

namespace tarvik {

/// The editable settings of one drawing object, as its configuration sheet shows them. Loaded
/// from the element once; written back, only the settings that differ from the loaded ones
/// reach the element, so untouched attributes keep their text: system colours, the no-change
/// colour and fractional font sizes stay as they were. A child element that has to be made
/// (a new PEN, a new binding) gets every setting it holds.
struct GraphicSettings {
    QColor penColor = Qt::black;
    std::int64_t penWidth = 1;
    std::int64_t penStyle = 0;
    QColor brushColor = Qt::white;
    bool brushClear = false;
    /// The block an INPUT binding names; negative: none.
    std::int64_t inputModule = -1;
    std::int64_t inputPin = 0;
    QColor activePen = Qt::black;
    /// The binding has its own PEN_COLOR.
    bool activePenSet = false;
    QColor activeBrush = Qt::red;
    /// The block a VALUE binding names; negative: none.
    std::int64_t valueModule = -1;
    std::int64_t valuePin = 0;
    /// The range of the VALUE binding, or the values a button's INPUT binding writes; as typed.
    QString low = QStringLiteral("0");
    QString high = QStringLiteral("100");
    /// With line feeds as line breaks.
    QString text;
    std::int64_t fontSize = 8;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    QColor fontColor = Qt::black;
    bool transparent = false;
    QString command;
    std::int64_t mode = 0;
    /// 0 push button, 1 on/off (BISTABIL), 2 slider (TRACKBAR).
    std::int64_t pinMode = 0;

    /// The settings of an element; those whose attribute or child is missing keep their
    /// defaults.
    static GraphicSettings load(const XmlNode& graphic);
    /// Writes what differs from the loaded settings into the element as an object of that
    /// kind (none: a rectangle). Attributes and children it does not change stay in place.
    void write(XmlNode& graphic, std::optional<GraphicKind> kind,
               const GraphicSettings& loaded) const;
};

} // namespace tarvik

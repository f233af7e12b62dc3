/*
 * Reads a drawing object's XML attributes as the colours, sizes and texts that the canvas shows
 * and edits. Colours and flags go through two helpers that accept a null element, so a missing
 * PEN, BRUSH or FONT child ends in a fallback. While the program runs, liveColors and liveFrame
 * find the bound block input, read its value and leave the calculation to activeColors and
 * scaledFrame. Without a binding or a value they return the stored look unchanged. Nothing is
 * cached, so a result holds only until the node or the live value changes.
 */
#include "canvas/GraphicAttributes.h"

#include "canvas/PageMath.h"
#include "comm/LiveValues.h"
#include "project/PinSource.h"
#include "project/QvnProject.h"
#include "shell/EditorColors.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace tarvik {

namespace {

constexpr qreal pixelsPerPoint = 96.0 / 72.0;

// The live value at a block input; none for a pin number no block has.
std::optional<PinState> inputValue(const LiveValues& live, std::int64_t module, std::int64_t pin) {
    // The pin number has 64 bits; without this check the cast could turn 4294967296 into pin 0 and
    // read the wrong input.
    if (pin < 0 || pin > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    return live.inputValue(module, static_cast<int>(pin), false);
}

} // namespace

std::optional<GraphicKind> GraphicAttributes::kind(const XmlNode& graphic) {
    const std::optional<std::int64_t> type = graphic.intAttribute("TYPE");
    // TYPE counts from 1 and the table from 0, so TYPE 1 is the first entry and the table's size
    // is the highest number accepted.
    if (!type || *type < 1 || *type > static_cast<std::int64_t>(allGraphicKinds.size())) {
        return std::nullopt;
    }
    return allGraphicKinds[static_cast<std::size_t>(*type - 1)];
}

std::optional<QvnGraphic> GraphicAttributes::object(QvnProject& project, std::int64_t index) {
    // The index is a position in the list as it is now; one kept across an edit may lead to
    // another object or to none.
    const std::vector<QvnGraphic> graphics = project.graphics();
    if (index < 0 || static_cast<std::size_t>(index) >= graphics.size()) {
        return std::nullopt;
    }
    return graphics[static_cast<std::size_t>(index)];
}

QColor GraphicAttributes::color(const XmlNode* element, std::string_view attribute,
                                const QColor& fallback) {
    if (element == nullptr) {
        return fallback;
    }
    const std::optional<std::string> text = element->attribute(attribute);
    return EditorColors::fromQvnColor(
        text ? std::optional<QString>(QString::fromStdString(*text)) : std::nullopt, fallback);
}

bool GraphicAttributes::flag(const XmlNode* element, std::string_view attribute) {
    return element != nullptr && element->boolAttribute(attribute) == true;
}

QColor GraphicAttributes::penColor(const XmlNode& graphic, const QColor& fallback) {
    // The pointer returned by child lives until the whole expression ends, which keeps the raw
    // pointer valid while color reads it.
    return color(graphic.child("PEN").get(), "COLOR", fallback);
}

qreal GraphicAttributes::penWidth(const XmlNode& graphic) {
    const XmlNodePtr pen = graphic.child("PEN");
    const std::optional<std::int64_t> width = pen ? pen->intAttribute("WIDTH") : std::nullopt;
    return static_cast<qreal>(width.value_or(1));
}

QColor GraphicAttributes::brushColor(const XmlNode& graphic) {
    return color(graphic.child("BRUSH").get(), "COLOR", Qt::transparent);
}

bool GraphicAttributes::isHollow(const XmlNode& graphic) {
    const XmlNodePtr brush = graphic.child("BRUSH");
    // The style is compared as text, so "01" does not count as hollow, nor does a missing brush.
    return brush && brush->attribute("STYLE") == "1";
}

qreal GraphicAttributes::fontPixelSize(const XmlNode& graphic) {
    const XmlNodePtr font = graphic.child("FONT");
    // Size 9 becomes 9 * 96 / 72 = 12 pixels. A missing font or SIZE means 8 points, whereas text
    // that is not a number takes defaultFontSize.
    const std::string size = font ? font->attribute("SIZE").value_or("8") : "8";
    return parseDecimalNumber(size).value_or(defaultFontSize) * pixelsPerPoint;
}

bool GraphicAttributes::isBold(const XmlNode& graphic) {
    return flag(graphic.child("FONT").get(), "BOLD");
}

bool GraphicAttributes::isItalic(const XmlNode& graphic) {
    return flag(graphic.child("FONT").get(), "ITALIC");
}

QColor GraphicAttributes::fontColor(const XmlNode& graphic, const QColor& fallback) {
    return color(graphic.child("FONT").get(), "COLOR", fallback);
}

QString GraphicAttributes::text(const XmlNode& graphic) {
    return QString::fromStdString(graphic.attribute("TEXT").value_or(""));
}

QString GraphicAttributes::editableText(const QString& stored) {
    return QString(stored).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

QString GraphicAttributes::storedText(const QString& edited) {
    // Expects the bare line feeds that editableText produces; a "\r\n" passed in would gain a
    // second carriage return.
    return QString(edited).replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
}

bool GraphicAttributes::isBitActive(const std::optional<PinState>& state) {
    return state && state->value.isTrue();
}

GraphicAttributes::LiveColors GraphicAttributes::activeColors(const XmlNode& graphic,
                                                              const LiveColors& current) {
    const XmlNodePtr input = graphic.child("INPUT");
    LiveColors active = current;
    // An active object is filled even when its stored brush is hollow.
    active.hollow = false;
    // The pen keeps its current colour when PEN_COLOR is missing or equals noChangeColor.
    if (const std::optional<std::string> pen = input ? input->attribute("PEN_COLOR") : std::nullopt;
        pen && *pen != noChangeColor) {
        active.pen = EditorColors::fromQvnColor(QString::fromStdString(*pen), current.pen);
    }
    // Unlike the pen, a missing BRUSH_COLOR still changes the fill, to defaultActiveBrush.
    const std::optional<std::string> brush = input ? input->attribute("BRUSH_COLOR") : std::nullopt;
    active.brush = EditorColors::fromQvnColor(
        QString::fromStdString(brush.value_or(std::string(defaultActiveBrush))), current.brush);
    return active;
}

QRectF GraphicAttributes::scaledFrame(const QRectF& frame, const std::optional<PinState>& state,
                                      double low, double high) {
    // Equal limits would divide by zero below, so they leave the frame whole.
    if (!state || low == high) {
        return frame;
    }
    const double value = state->value.number();
    // The limits may come in either order. A value outside them shows the full frame and is not
    // clamped to the nearer end.
    if (value < std::min(low, high) || value > std::max(low, high)) {
        return frame;
    }
    // Limits 0 and 200 with value 50 give 0.25, so a frame 80 wide and 20 high becomes 20 wide.
    // Reversed limits also work: from 100 to 0, value 25 gives 0.75.
    const double fraction = (value - low) / (high - low);
    if (frame.width() > frame.height()) {
        return QRectF(frame.left(), frame.top(), frame.width() * fraction, frame.height());
    }
    // Square and tall frames shrink towards the bottom edge, so the top moves: a height of 40 at
    // 0.25 leaves the lowest 10.
    const qreal height = frame.height() * fraction;
    return QRectF(frame.left(), frame.bottom() - height, frame.width(), height);
}

GraphicAttributes::LiveColors GraphicAttributes::liveColors(const XmlNode& graphic,
                                                            const LiveColors& stored,
                                                            const LiveValues& live) {
    const std::optional<InputSource> binding = inputSource(graphic);
    if (!binding || !isBitActive(inputValue(live, binding->moduleID, binding->pin))) {
        return stored;
    }
    return activeColors(graphic, stored);
}

QRectF GraphicAttributes::liveFrame(const XmlNode& graphic, const QRectF& frame,
                                    const LiveValues& live) {
    const std::optional<ValueSource> binding = valueSource(graphic);
    if (!binding) {
        return frame;
    }
    return scaledFrame(frame, inputValue(live, binding->moduleID, binding->pin), binding->low,
                       binding->high);
}

std::optional<QString> GraphicAttributes::graphPreset(const XmlNode& graphic) {
    const QString command = QString::fromStdString(graphic.attribute("COMMAND").value_or(""));
    // A missing MODE counts as 0, the graph mode. A button bound to a block input has no preset,
    // even with a command.
    if (kind(graphic) != GraphicKind::button || graphic.intAttribute("MODE").value_or(0) != 0 ||
        command.isEmpty() || inputSource(graphic)) {
        return std::nullopt;
    }
    return command;
}

std::span<const GraphicAttributes::Choice> GraphicAttributes::penStyles() {
    // Static, because the returned span only points at the array; a local one would be gone before
    // the caller reads it.
    static constexpr Choice styles[] = {
        {0, "Plná"},       {1, "Čárkovaná"},          {2, "Tečkovaná"},
        {3, "Čerchovaná"}, {4, "Dvojitě čerchovaná"}, {5, "Žádná"},
    };
    return styles;
}

std::span<const GraphicAttributes::Choice> GraphicAttributes::buttonModes() {
    static constexpr Choice modes[] = {
        {0, "Otevřít graf"}, {1, "Spustit příkaz"}, {2, "Stisknout klávesy"}};
    return modes;
}

QString GraphicAttributes::commandLabel(std::int64_t mode) {
    switch (mode) {
    case 0:
        return QStringLiteral("Název grafu");
    case 1:
        return QStringLiteral("Příkaz");
    // Takes in every mode besides 0 and 1, so an unknown number is labelled like mode 2.
    default:
        return QStringLiteral("Klávesy");
    }
}

std::span<const GraphicAttributes::Choice> GraphicAttributes::pinModes() {
    static constexpr Choice modes[] = {
        {0, "Tlačítko (stisk)"}, {1, "Zapnuto / vypnuto"}, {2, "Posuvník"}};
    return modes;
}

std::int64_t GraphicAttributes::pinMode(const XmlNode& graphic) {
    // TRACKBAR is tested first and wins when both flags are set. The results are the numbers
    // listed in pinModes.
    if (flag(&graphic, "TRACKBAR")) {
        return 2;
    }
    return flag(&graphic, "BISTABIL") ? 1 : 0;
}

} // namespace tarvik

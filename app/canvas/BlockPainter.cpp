/*
 * Paints a block in layers on one QPainter: shadow and body, header, input and parameter rows on
 * the left, output rows on the right, then the middle and last the border. The short paint() picks
 * the way: displays go to DisplayBlockPainter, blocks without a screen are offered to
 * BlockPictures for a kept copy, and the others, or a block that is refused there, are painted
 * directly from their BlockLook. Theme, live values and wiring come from the shared sheet state
 * and page layout. The reach functions must agree with the badge painters, since picture bounds
 * and the visibility test rest on them.
 */
#include "canvas/BlockPainter.h"

#include "canvas/BlockPictures.h"
#include "canvas/BlockScreenPainter.h"
#include "canvas/DisplayBlockPainter.h"
#include "canvas/ImageBands.h"
#include "canvas/ShapeSprites.h"
#include "canvas/TranslucentStroke.h"
#include "comm/LiveValues.h"
#include "shell/EditorColors.h"
#include "shell/EditorFonts.h"
#include "shell/TextMeasure.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <map>
#include <string_view>
#include <tuple>
#include <vector>

namespace tarvik {

namespace {

// Body, header, shadow and border all build on this radius, so their corners lie on one another.
constexpr qreal cornerRadius = 5;
constexpr qreal rowHalf = BlockLayout::pinPitch / 2;
// Room around a frame for the shadow, the pin markers, the inversion circles and a display's
// caption above it.
constexpr qreal framePad = 14;
// A constant badge stands this far left of its pin at most (inverted), its line and margins
// included, besides its text.
constexpr qreal constantBadgeRoom = 9 + 6 + 8;

// Blocks whose middle shows a screen leave out the parts it would cover.
enum class Decoration { full, dividersOnly, borderOnly };

// The types named here must match those BlockScreenPainter::paint() draws for. Anything but full
// also keeps a block out of BlockPictures, so a screen type left at full would be copied from a
// picture that does not notice its screen changing.
Decoration decoration(std::string_view type) {
    if (type == "Segment") {
        return Decoration::dividersOnly;
    }
    if (type == "LcdConfig" || type == "OledConfig" || type == "TM1637" ||
        type == "MicrobitMatrix" || type == "MicrobitDisplay") {
        return Decoration::borderOnly;
    }
    return Decoration::full;
}

QFont digitsFont(QFont::Weight weight) {
    QFont font = EditorFonts::blockDigits();
    font.setWeight(weight);
    return font;
}

// valueBadgeReach() measures with this font and paintValueBadge() draws with it; with two
// different fonts a badge could outgrow the room reckoned for it.
const QFont& valueBadgeFont() {
    static const QFont font = digitsFont(QFont::DemiBold);
    return font;
}

const QFont& constantBadgeFont() {
    static const QFont font = digitsFont(QFont::Medium);
    return font;
}

/// How far right of the frame a live value badge reaches: values of the four data types and
/// error numbers are never wider than this text.
qreal valueBadgeReach() {
    // 4 is the gap between frame and badge and 8 the padding around the text, the same numbers as
    // in paintOutput() and paintValueBadge(). The text is measured once, on the first call.
    static const qreal reach =
        4 + 8 + TextMeasure::width(QStringLiteral("-8.88888e+888"), valueBadgeFont());
    return reach;
}

/// How far left of its pin a constant badge with that text reaches.
qreal constantBadgeReach(const QString& text) {
    // A text 30 wide reaches 23 + 30 = 53: 9 from the frame to the end of the line, 6 of line, 8
    // of padding and the text. A pin without inversion needs 6 less, so for it the result is an
    // upper bound.
    return constantBadgeRoom + TextMeasure::width(text, constantBadgeFont());
}

// Filling and border both take this outline, so the line runs exactly along the edge of the fill.
QPainterPath bodyPath(const QRectF& frame) {
    QPainterPath path;
    path.addRoundedRect(frame, cornerRadius, cornerRadius);
    return path;
}

/// The soft shadow and the filled body of a card, painted once per size, look and device scale
/// and then copied: the raster engine fills large soft shapes span by span, handing each one to
/// its worker threads, where a copy of the finished pixels is one blit.
class CardImages {
public:
    /// Room around the frame in the image for the widest shadow, which falls one point down.
    static constexpr qreal margin = 8;
    /// The cards kept at most, in bytes of pixels.
    static constexpr qsizetype maxBytes = qsizetype{16} << 20;

    // Answers the kept card for the exact key or paints it now. The reference stays good while
    // other cards are added, as map nodes do not move, but a later call may empty the map, so the
    // caller has to draw the card before asking for another.
    static const QImage& card(const QSizeF& size, int blur, double opacity, const QColor& fill,
                              qreal scale) {
        static std::map<Key, QImage> images;
        static qsizetype bytes = 0;
        const Key key{size.width(), size.height(), blur, opacity, fill.rgba(), scale};
        if (const auto found = images.find(key); found != images.end()) {
            return found->second;
        }
        // Pages hold a few sizes of card; zooming through many scales must not grow it.
        if (bytes > maxBytes) {
            // The test comes before the painting, so the total may pass maxBytes by one card. A
            // frame of 120 by 80 at scale 2 takes 272 by 192 pixels of 4 bytes, about 209 kB, so
            // some eighty of them fit.
            images.clear();
            bytes = 0;
        }
        const QSizeF logical = size + QSizeF(2 * margin, 2 * margin);
        QImage image(static_cast<int>(std::ceil(logical.width() * scale)),
                     static_cast<int>(std::ceil(logical.height() * scale)),
                     QImage::Format_ARGB32_Premultiplied);
        // From here on the painter works in page units, and the frame, radius and shadow below
        // need no scaling of their own.
        image.setDevicePixelRatio(scale);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF frame(QPointF(margin, margin), size);
        BlockPainter::paintShadow(painter, frame, cornerRadius, blur, opacity);
        painter.fillPath(bodyPath(frame), fill);
        // The painter has to let go of the image before it is moved into the map.
        painter.end();
        bytes += image.sizeInBytes();
        return images.emplace(key, std::move(image)).first->second;
    }

private:
    using Key = std::tuple<qreal, qreal, int, double, QRgb, qreal>;
};

} // namespace

BlockPainter::BlockPainter(QPainter& painter, const SheetState& state, const PageLayout& page)
    : m_painter(painter), m_state(state), m_page(page) {}

// Runs from the lower left corner upwards and round clockwise, with the frame's own corners as
// control points of the two curves. The lower corners stay square because the body goes on below
// them.
QPainterPath BlockPainter::headerPath(const QRectF& frame) {
    const qreal bottom = frame.top() + BlockLayout::headerHeight;
    QPainterPath path(QPointF(frame.left(), bottom));
    path.lineTo(frame.left(), frame.top() + cornerRadius);
    path.quadTo(frame.topLeft(), QPointF(frame.left() + cornerRadius, frame.top()));
    path.lineTo(frame.right() - cornerRadius, frame.top());
    path.quadTo(frame.topRight(), QPointF(frame.right(), frame.top() + cornerRadius));
    path.lineTo(frame.right(), bottom);
    path.closeSubpath();
    return path;
}

// Rows count from 0 under the header. Parameters go on counting after the inputs, while outputs
// start again at 0 on the other side.
qreal BlockPainter::rowCentre(const BlockLayout& block, int row) {
    return block.frame.top() + BlockLayout::headerHeight + BlockLayout::pinPitch * row +
           BlockLayout::pinCentre;
}

void BlockPainter::paint(const BlockLayout& block) const {
    if (block.isDisplay) {
        DisplayBlockPainter(m_painter, m_state).paint(block);
        return;
    }
    const BlockLook look = BlockLook::of(block, m_state, m_page);
    // A screen follows the simulator's displays, which the look does not hold.
    if (decoration(block.blockType()) == Decoration::full) {
        const QRectF& frame = block.frame;
        // A kept picture is just as large as these bounds, so whatever is painted beyond them is
        // cut off. The right side needs room for value badges only with live values, the left side
        // for the widest constant.
        const QRectF bounds(QPointF(frame.left() - constantReach(look), frame.top() - framePad),
                            QPointF(frame.right() + (look.live ? valueBadgeReach() : framePad),
                                    frame.bottom() + framePad));
        // The callback paints through a second BlockPainter on the painter it is handed, and calls
        // the overload that takes a look, which does not come back to BlockPictures. When draw()
        // answers false nothing has been painted yet, and the direct call below does the whole
        // block.
        if (BlockPictures::draw(m_painter, block.module.id(), look, bounds, [&](QPainter& painter) {
                BlockPainter(painter, m_state, m_page).paint(block, look);
            })) {
            return;
        }
    }
    paint(block, look);
}

void BlockPainter::paint(const BlockLayout& block, const BlockLook& look) const {
    paintBody(block, look.highlighted);
    paintHeader(block, look);

    const int inputs = static_cast<int>(look.inputs.size());
    for (int i = 0; i < inputs; ++i) {
        paintPin(look.inputs[static_cast<std::size_t>(i)], i, block);
    }
    if (!look.params.empty()) {
        // Tints the parameter rows before their pins are painted, so that texts and markers lie on
        // top. With 2 inputs and 3 parameters the band starts half a row above the centre of row 2
        // and is three rows high.
        const QRectF band(block.frame.left(), rowCentre(block, inputs) - rowHalf, block.leftWidth,
                          BlockLayout::pinPitch * static_cast<qreal>(look.params.size()));
        m_painter.fillRect(band, withOpacity(QColor(255, 165, 0), m_state.dark ? 0.16 : 0.1));
        for (std::size_t j = 0; j < look.params.size(); ++j) {
            paintPin(look.params[j], inputs + static_cast<int>(j), block);
        }
    }
    for (std::size_t k = 0; k < look.outputs.size(); ++k) {
        paintOutput(look.outputs[k], static_cast<int>(k), block);
    }

    const Decoration parts = decoration(block.blockType());
    if (parts != Decoration::borderOnly) {
        paintDividers(block);
    }
    if (parts == Decoration::full) {
        paintThreadAndOrder(block, look);
    }
    // Does nothing for types without a screen. The dividers and the thread and order texts left
    // out above are those the screen would collide with.
    BlockScreenPainter(m_painter, m_state).paint(block);
    // Comes last because the header, the parameter band and the pin markers reach the frame's edge
    // and would otherwise cover the line.
    paintBorder(block, look.highlighted);
}

bool BlockPainter::touches(const BlockLayout& block, const QRectF& area) const {
    const QRectF& frame = block.frame;
    // The height test is the cheap one and turns away blocks above or below the area before any
    // text is measured. Edges that just meet count as touching.
    if (frame.top() - framePad > area.bottom() || frame.bottom() + framePad < area.top()) {
        return false;
    }
    if (block.isDisplay) {
        return true; // its caption may run any width to the right
    }
    const qreal right = frame.right() + (m_state.live != nullptr ? valueBadgeReach() : framePad);
    if (right < area.left()) {
        return false;
    }
    // The frame with its plain padding is tried first; constants are measured only if that part
    // lies wholly to the right of the area.
    return frame.left() - framePad <= area.right() ||
           frame.left() - constantReach(block) <= area.right();
}

// Works from the module and the wiring, so touches() need not build a whole BlockLook. The block
// id and the pin's index within its own list form the key looked up among the connected pins.
// Starting at framePad keeps room for shadow and pin marks on blocks without constants.
qreal BlockPainter::constantReach(const BlockLayout& block) const {
    qreal reach = framePad;
    const std::int64_t id = block.module.id();
    for (const bool isParam : {false, true}) {
        const std::set<PageLayout::PinKey>& connected =
            isParam ? m_page.connectedParams : m_page.connectedInputs;
        const std::vector<QvnPin> pins =
            isParam ? block.module.paramPins() : block.module.inputPins();
        for (std::size_t i = 0; i < pins.size(); ++i) {
            if (const std::optional<QString> constant = BlockLook::constant(
                    *pins[i].node, connected.contains({id, static_cast<std::int64_t>(i)}))) {
                reach = std::max(reach, constantBadgeReach(*constant));
            }
        }
    }
    return reach;
}

// The same measure from a finished look. Both overloads have to make room for the same badges, or
// touches() could skip a block whose badge is in view.
qreal BlockPainter::constantReach(const BlockLook& look) {
    qreal reach = framePad;
    for (const std::vector<BlockLook::Pin>* pins : {&look.inputs, &look.params}) {
        for (const BlockLook::Pin& pin : *pins) {
            if (pin.constant) {
                reach = std::max(reach, constantBadgeReach(*pin.constant));
            }
        }
    }
    return reach;
}

void BlockPainter::paintShadow(QPainter& painter, const QRectF& frame, qreal radius, int blur,
                               double opacity) {
    // The shadow falls one point down and fades outward over the blur radius, in rings whose
    // opacities add up to the shadow's towards the card's edge.
    const QColor ring = withOpacity(Qt::black, opacity / (blur + 1));
    const QRectF shadow = frame.translated(0, 1);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ring);
    // These are whole rounded shapes, the widest first, and their overlap makes the fading. With
    // blur 3 and opacity 0.14 each has 0.035: the outermost strip gets one layer, the strip next
    // to the card three, about 0.1 together. The radius grows along to keep the corners
    // concentric.
    for (int grow = blur; grow >= 1; --grow) {
        const qreal g = grow;
        painter.drawRoundedRect(shadow.adjusted(-g, -g, g, g), radius + g, radius + g);
    }
}

// The highlighted blur of 6 and the shadow's step of 1 down reach 7 below the frame, which fits
// the margin of 8 in CardImages. A wider blur needs a wider margin there.
void BlockPainter::paintBody(const BlockLayout& block, bool highlighted) const {
    const int blur = highlighted ? 6 : 3;
    const double opacity = m_state.dark ? 0.5 : 0.14;
    const QColor fill = m_state.tone(0.17, 1);
    const QTransform& device = m_painter.deviceTransform();
    const qreal scale = device.m11();
    // A kept card can stand in only under an even, positive scale with no rotation or shear. Under
    // other transforms the same shadow and body are painted directly.
    if (device.type() > QTransform::TxScale || scale != device.m22() || scale <= 0) {
        paintShadow(m_painter, block.frame, cornerRadius, blur, opacity);
        m_painter.fillPath(bodyPath(block.frame), fill);
        return;
    }
    const QImage& card = CardImages::card(block.frame.size(), blur, opacity, fill, scale);
    const QPointF corner = block.frame.topLeft() - QPointF(CardImages::margin, CardImages::margin);
    // The target is the card's pixel size divided by the scale, not its size in units, because the
    // pixels were rounded up. A card 116.3 wide at scale 1.5 has 175 pixels and is laid on 116.67
    // units, so pixels map one to one without stretching.
    drawImageInBands(m_painter, QRectF(corner, QSizeF(card.size()) / scale), card, card.rect());
}

void BlockPainter::paintHeader(const BlockLayout& block, const BlockLook& look) const {
    const QRectF& frame = block.frame;
    const QColor& category = look.category;
    const QRectF band(frame.left(), frame.top(), frame.width(), BlockLayout::headerHeight);
    // Colour and width go along as the key because, apart from its position, a header's shape
    // depends on nothing else: the height is fixed. The texts differ from block to block and are
    // drawn on top afterwards.
    ShapeSprites::draw(m_painter, band.adjusted(-1, -1, 1, 1),
                       {"header", {static_cast<double>(category.rgba()), frame.width()}},
                       [&frame, &category](QPainter& painter) {
                           QLinearGradient gradient(
                               frame.topLeft(),
                               QPointF(frame.left(), frame.top() + BlockLayout::headerHeight));
                           gradient.setColorAt(0, withOpacity(category, 0.95));
                           gradient.setColorAt(1, category);
                           painter.fillPath(headerPath(frame), gradient);
                       });

    m_painter.setFont(EditorFonts::blockSemibold());
    m_painter.setPen(Qt::white);
    drawAnchoredText(m_painter, QPointF(frame.center().x(), frame.top() + 8), Qt::AlignCenter,
                     look.title);
    m_painter.setFont(EditorFonts::blockSmall());
    m_painter.setPen(withOpacity(Qt::white, 0.82));
    drawAnchoredText(m_painter, QPointF(frame.center().x(), frame.top() + 20), Qt::AlignCenter,
                     look.name);
}

// Serves inputs and parameters alike. The lit row goes down first, under the label, and a row
// further down is the caller's matter: `row` already includes the inputs standing above a
// parameter.
void BlockPainter::paintPin(const BlockLook::Pin& pin, int row, const BlockLayout& block) const {
    const qreal y = rowCentre(block, row);
    const QRectF& frame = block.frame;
    if (pin.live && pin.live->value.type() == PinDataType::boolean) {
        paintSignalRow(*pin.live,
                       QRectF(frame.left(), y - rowHalf, block.leftWidth, BlockLayout::pinPitch));
    }
    m_painter.setFont(EditorFonts::blockMedium());
    m_painter.setPen(m_state.tone(0.92, 0.12));
    drawAnchoredText(m_painter, QPointF(frame.left() + 5, y), Qt::AlignLeft | Qt::AlignVCenter,
                     pin.text);
    paintMarker(QPointF(frame.left(), y), pin.type);

    // The circle spans 7 to 1 left of the frame and is filled with the card's own tone, so it
    // looks hollow. A constant's line therefore ends 9 out instead of 3, clear of the circle and
    // its outline.
    if (pin.inverted) {
        m_painter.setPen(sheetPen(EditorColors::pinTypeColor(pin.type), 1.2));
        m_painter.setBrush(m_state.tone(0.17, 1));
        m_painter.drawEllipse(QRectF(frame.left() - 7, y - 3, 6, 6));
    }
    if (pin.constant) {
        paintConstantBadge(*pin.constant, pin.type,
                           QPointF(frame.left() - (pin.inverted ? 9 : 3), y));
    }
}

void BlockPainter::paintOutput(const BlockLook::Pin& pin, int row, const BlockLayout& block) const {
    const qreal y = rowCentre(block, row);
    const QRectF& frame = block.frame;
    if (const std::optional<PinState>& state = pin.live) {
        // Can be called for values of all types, since paintSignalRow() itself passes over errors,
        // other types and false.
        paintSignalRow(*state, QRectF(frame.right() - block.rightWidth, y - rowHalf,
                                      block.rightWidth, BlockLayout::pinPitch));
        const QPointF anchor(frame.right() + 4, y);
        // An error wins over the value, also for a boolean: error 5 shows as E5. A boolean without
        // error gets no badge, as its lit row already tells the value.
        if (state->error != 0) {
            paintValueBadge(QStringLiteral("E%1").arg(state->error), pin.type, true, anchor);
        } else if (state->value.type() != PinDataType::boolean) {
            paintValueBadge(QString::fromStdString(state->value.description()), pin.type, false,
                            anchor);
        }
    }
    m_painter.setFont(EditorFonts::blockMedium());
    m_painter.setPen(m_state.tone(0.92, 0.12));
    drawAnchoredText(m_painter, QPointF(frame.right() - 5, y), Qt::AlignRight | Qt::AlignVCenter,
                     pin.text);
    paintMarker(QPointF(frame.right(), y), pin.type);
}

void BlockPainter::paintMarker(const QPointF& centre, PinDataType type) const {
    // Centred on the frame's edge, so half of the marker's width of 4 stands outside the card.
    const QRectF rect(centre.x() - 2, centre.y() - 3.5, 4, 7);
    const QColor color = EditorColors::pinTypeColor(type);
    ShapeSprites::draw(m_painter, rect.adjusted(-1, -1, 1, 1),
                       {"marker", {static_cast<double>(color.rgba())}},
                       [&rect, &color](QPainter& painter) {
                           QPainterPath marker;
                           marker.addRoundedRect(rect, 2, 2);
                           painter.fillPath(marker, color);
                       });
}

void BlockPainter::paintSignalRow(const PinState& state, const QRectF& row) const {
    if (state.error != 0 || state.value.type() != PinDataType::boolean || !state.value.isTrue()) {
        return;
    }
    // Half a unit is left free on each side, which keeps lit rows next to each other apart and the
    // colour off the frame's edge.
    m_painter.fillRect(row.adjusted(0.5, 0.5, -0.5, -0.5),
                       withOpacity(EditorColors::signalRed(), m_state.dark ? 0.35 : 0.22));
}

void BlockPainter::paintValueBadge(const QString& text, PinDataType type, bool isError,
                                   const QPointF& anchor) const {
    const QFont& font = valueBadgeFont();
    const qreal width = TextMeasure::width(text, font);
    // The anchor is the middle of the badge's left side. With the anchor at 204 and a text 20 wide
    // the badge runs from 204 to 232. Changing the padding of 8 means changing valueBadgeReach()
    // too.
    const QRectF badge(anchor.x(), anchor.y() - 6.5, width + 8, 13);
    const QColor fill =
        isError ? QColor(Qt::red)
                : withOpacity(EditorColors::pinTypeColor(type), m_state.dark ? 0.35 : 0.18);
    ShapeSprites::draw(m_painter, badge.adjusted(-1, -1, 1, 1),
                       {"value", {static_cast<double>(fill.rgba()), badge.width()}},
                       [&badge, &fill](QPainter& painter) {
                           QPainterPath path;
                           path.addRoundedRect(badge, 3, 3);
                           painter.fillPath(path, fill);
                       });
    m_painter.setFont(font);
    m_painter.setPen(isError ? QColor(Qt::white) : m_state.tone(0.92, 0.12));
    drawAnchoredText(m_painter, badge.center(), Qt::AlignCenter, text);
}

void BlockPainter::paintConstantBadge(const QString& text, PinDataType type,
                                      const QPointF& anchor) const {
    const QFont& font = constantBadgeFont();
    const qreal width = TextMeasure::width(text, font);
    // The anchor is the end of the line at the pin, and the badge grows to the left of it. With
    // the anchor at 97 and a text 20 wide the badge runs from 63 to 91 and the line from 91 to 97.
    // The offsets are counted in constantBadgeRoom as well.
    const QRectF badge(anchor.x() - (width + 8) - 6, anchor.y() - 6.5, width + 8, 13);
    const QColor color = EditorColors::pinTypeColor(type);
    const QColor fill = withOpacity(color, m_state.dark ? 0.25 : 0.12);
    // The area takes in the connecting line as well as the badge. The line has a fixed length, so
    // colours and badge width are enough to tell one shape from another.
    ShapeSprites::draw(
        m_painter,
        QRectF(badge.topLeft(), QPointF(anchor.x(), badge.bottom())).adjusted(-2, -2, 2, 2),
        {"constant",
         {static_cast<double>(color.rgba()), static_cast<double>(fill.rgba()), badge.width()}},
        [&](QPainter& painter) {
            painter.setPen(sheetPen(withOpacity(color, 0.7), 1));
            painter.drawLine(QPointF(badge.right(), anchor.y()), anchor);
            painter.setPen(sheetPen(withOpacity(color, 0.6), 0.7));
            painter.setBrush(fill);
            painter.drawRoundedRect(badge, 3, 3);
        });
    m_painter.setFont(font);
    m_painter.setPen(m_state.tone(0.92, 0.12));
    drawAnchoredText(m_painter, badge.center(), Qt::AlignCenter, text);
}

void BlockPainter::paintDividers(const BlockLayout& block) const {
    const QRectF& frame = block.frame;
    const qreal top = frame.top() + BlockLayout::headerHeight;
    const QPen pen = sheetPen(withOpacity(m_state.tone(0.32, 0.78), 0.6), 0.5);
    for (const qreal x : {frame.left() + block.leftWidth, frame.right() - block.rightWidth}) {
        const QPointF line[2]{QPointF(x, top), QPointF(x, frame.bottom())};
        strokeTranslucent(m_painter, line, 2, pen);
    }
}

void BlockPainter::paintThreadAndOrder(const BlockLayout& block, const BlockLook& look) const {
    const QRectF& frame = block.frame;
    // The centre of the middle column, which is not that of the frame when the pin columns differ.
    // In a frame 160 wide with columns of 60 and 40 it lies at 60 + 30 = 90, not at 80.
    const qreal x =
        frame.left() + block.leftWidth + (frame.width() - block.leftWidth - block.rightWidth) / 2;
    m_painter.setFont(EditorFonts::blockDigits());
    m_painter.setPen(m_state.tone(0.6, 0.45));
    drawAnchoredText(m_painter, QPointF(x, frame.bottom() - 18), Qt::AlignCenter,
                     QStringLiteral("T:%1").arg(look.thread));
    drawAnchoredText(m_painter, QPointF(x, frame.bottom() - 7), Qt::AlignCenter,
                     QStringLiteral("O:%1").arg(look.order));
}

void BlockPainter::paintBorder(const BlockLayout& block, bool highlighted) const {
    // The wider of the two pens reaches 1 unit beyond the frame, so the outset of 2 used below
    // holds it with its smoothed edge.
    const QPen pen =
        highlighted ? sheetPen(m_state.accent, 2) : sheetPen(m_state.tone(0.32, 0.78), 0.8);
    const QRectF& frame = block.frame;
    // Only the edges of the card are laid on: its middle holds nothing of the border.
    ShapeSprites::draw(
        m_painter, frame.adjusted(-2, -2, 2, 2),
        {"border",
         {static_cast<double>(pen.color().rgba()), pen.widthF(), frame.width(), frame.height()}},
        [&frame, &pen](QPainter& painter) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(pen);
            painter.drawPath(bodyPath(frame));
        },
        cornerRadius + 4);
}

} // namespace tarvik

/*
 * Turns the SVG symbols of the resources into icons and images. symbolIcon() wraps a file in a
 * SymbolEngine, which recolours and fades while drawing, so a changed palette shows at the next
 * paint without a new icon. symbolImage() reads the file directly, without QIcon or QPixmap, and
 * tintedSymbolImage() colours its result.
 */
#include "shell/SymbolIcon.h"

#include "Resources.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIconEngine>
#include <QImageReader>
#include <QPainter>
#include <QPalette>

namespace tarvik {

namespace {

/// The black of a symbol in the text colour of the palette at this moment, keeping coverage.
QPixmap inTextColour(const QPixmap& symbol) {
    // This format keeps colour and alpha independent. In a premultiplied image, writing the full
    // text colour into a half-covered edge pixel would give an invalid value.
    QImage image = symbol.toImage().convertToFormat(QImage::Format_ARGB32);
    const QRgb text = QGuiApplication::palette().color(QPalette::WindowText).rgb() & RGB_MASK;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Only pure black is replaced; other colours and fully transparent pixels stay. With
            // the text colour e0e0e0, the pixel 80000000 becomes 80e0e0e0, so smoothed edges keep
            // their alpha.
            if (qAlpha(line[x]) != 0 && (line[x] & RGB_MASK) == 0) {
                line[x] = text | (line[x] & ~RGB_MASK);
            }
        }
    }
    QPixmap tinted = QPixmap::fromImage(image);
    // paint() works out the logical size from this ratio, so it has to survive the trip through
    // QImage.
    tinted.setDevicePixelRatio(symbol.devicePixelRatio());
    return tinted;
}

/// The style's own disabled image lightens a symbol, which on a dark background makes a
/// disabled item stand out more than an enabled one. A disabled symbol is the normal one,
/// faded towards whatever lies behind it, in either appearance. A symbol drawn in black is
/// drawn in the text colour, as the text beside it, in either appearance.
class SymbolEngine : public QIconEngine {
public:
    SymbolEngine(QIcon symbol, bool blackIsText)
        : m_symbol(std::move(symbol)), m_blackIsText(blackIsText) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        painter->save();
        if (mode == QIcon::Disabled) {
            // Multiplying respects an opacity the caller has already set: 0.5 becomes 0.175.
            painter->setOpacity(painter->opacity() * disabledOpacity);
        }
        if (m_blackIsText) {
            // Asking for the pixmap at the device's own ratio keeps the symbol sharp on a
            // high-density screen.
            const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
            const QPixmap shown =
                inTextColour(m_symbol.pixmap(rect.size(), ratio, shownMode(mode), state));
            // The size in logical units: 32 pixels at ratio 2 count as 16. Using it as the target
            // keeps the symbol from being stretched to fill the rectangle.
            const QSizeF points = shown.deviceIndependentSize();
            painter->drawPixmap(QRectF(QPointF(rect.center()) + QPointF(0.5, 0.5) -
                                           QPointF(points.width(), points.height()) / 2,
                                       points),
                                shown, QRectF(shown.rect()));
        } else {
            m_symbol.paint(painter, rect, Qt::AlignCenter, shownMode(mode), state);
        }
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        // With ratio 1.0 the size counts in device pixels.
        QPixmap normal = m_symbol.pixmap(size, 1.0, shownMode(mode), state);
        if (m_blackIsText && !normal.isNull()) {
            normal = inTextColour(normal);
        }
        if (mode != QIcon::Disabled || normal.isNull()) {
            return normal;
        }
        QPixmap faded(normal.size());
        // A new pixmap has undefined content, so it must be cleared before anything is blended
        // onto it.
        faded.fill(Qt::transparent);
        QPainter painter(&faded);
        // Fades by lowering alpha: an opaque pixel goes from 255 to about 89, and the background
        // shows through.
        painter.setOpacity(disabledOpacity);
        painter.drawPixmap(0, 0, normal);
        return faded;
    }

    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return m_symbol.actualSize(size, shownMode(mode), state);
    }

    QIconEngine* clone() const override { return new SymbolEngine(m_symbol, m_blackIsText); }
    QString key() const override { return QStringLiteral("TarvikSymbol"); }
    bool isNull() override { return m_symbol.isNull(); }

private:
    static constexpr double disabledOpacity = 0.35;

    // Disabled is passed on as normal so that the inner icon does not add its own disabled look to
    // the fading done here. Other modes pass unchanged.
    static QIcon::Mode shownMode(QIcon::Mode mode) {
        return mode == QIcon::Disabled ? QIcon::Normal : mode;
    }

    QIcon m_symbol;
    bool m_blackIsText;
};

QString symbolPath(const QString& name) {
    return QString::fromStdString(resourcePath("icons/" + name.toStdString() + ".svg").string());
}

} // namespace

QIcon symbolIcon(const QString& name) {
    const QString path = symbolPath(name);
    if (!QFileInfo::exists(path)) {
        return {};
    }
    QFile file(path);
    // A plain text search, so only this spelling of black counts; a file that writes "#000" or
    // "black" keeps its colours. A file that cannot be opened is also drawn as it is.
    const bool blackIsText =
        file.open(QIODevice::ReadOnly) && file.readAll().contains(QByteArrayLiteral("#000000"));
    // The QIcon takes ownership of the engine.
    return QIcon(new SymbolEngine(QIcon(path), blackIsText));
}

QImage symbolImage(const QString& name, const QSize& size) {
    QImageReader reader(symbolPath(name));
    // Set before read(), so the SVG is rendered at this size instead of being scaled afterwards.
    // The size is taken as given, even if its proportions differ from the symbol's.
    reader.setScaledSize(size);
    const QImage image = reader.read();
    return image.isNull() ? image : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage tintedSymbolImage(const QString& name, const QSize& size, const QColor& color) {
    QImage image = symbolImage(name, size);
    if (!image.isNull()) {
        QPainter tint(&image);
        // SourceIn takes the colour from the fill and multiplies its alpha by that of the image.
        // With an opaque colour a half-covered pixel stays half covered, and empty areas stay
        // empty.
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(image.rect(), color);
    }
    return image;
}

} // namespace tarvik

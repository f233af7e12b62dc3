#include "shell/SymbolIcon.h"

#include "Resources.h"

#include <QFileInfo>
#include <QIconEngine>
#include <QImageReader>
#include <QPainter>

namespace tarvik {

namespace {

/// The style's own disabled image lightens a symbol, which on a dark background makes a
/// disabled item stand out more than an enabled one. A disabled symbol is the normal one,
/// faded towards whatever lies behind it, in either appearance.
class SymbolEngine : public QIconEngine {
public:
    explicit SymbolEngine(QIcon symbol) : m_symbol(std::move(symbol)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        painter->save();
        if (mode == QIcon::Disabled) {
            painter->setOpacity(painter->opacity() * disabledOpacity);
        }
        m_symbol.paint(painter, rect, Qt::AlignCenter, shownMode(mode), state);
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        const QPixmap normal = m_symbol.pixmap(size, 1.0, shownMode(mode), state);
        if (mode != QIcon::Disabled || normal.isNull()) {
            return normal;
        }
        QPixmap faded(normal.size());
        faded.fill(Qt::transparent);
        QPainter painter(&faded);
        painter.setOpacity(disabledOpacity);
        painter.drawPixmap(0, 0, normal);
        return faded;
    }

    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return m_symbol.actualSize(size, shownMode(mode), state);
    }

    QIconEngine* clone() const override { return new SymbolEngine(m_symbol); }
    QString key() const override { return QStringLiteral("TarvikSymbol"); }
    bool isNull() override { return m_symbol.isNull(); }

private:
    static constexpr double disabledOpacity = 0.35;

    static QIcon::Mode shownMode(QIcon::Mode mode) {
        return mode == QIcon::Disabled ? QIcon::Normal : mode;
    }

    QIcon m_symbol;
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
    return QIcon(new SymbolEngine(QIcon(path)));
}

QImage symbolImage(const QString& name, const QSize& size) {
    QImageReader reader(symbolPath(name));
    reader.setScaledSize(size);
    const QImage image = reader.read();
    return image.isNull() ? image : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage tintedSymbolImage(const QString& name, const QSize& size, const QColor& color) {
    QImage image = symbolImage(name, size);
    if (!image.isNull()) {
        QPainter tint(&image);
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(image.rect(), color);
    }
    return image;
}

} // namespace tarvik

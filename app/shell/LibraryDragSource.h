#pragma once

#include <QColor>
#include <QPixmap>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QDrag;

namespace tarvik {

/// A row of the block library that can be dragged onto a page or double-clicked: it carries
/// the plain-text payload the canvas reads ("macro:" + name, "saved:" + UUID, or a catalogue
/// GUID), the text and colour of its drag image, and its double-click action. The row subclass
/// draws; the owner adds a context menu.
class LibraryDragSource : public QWidget {
    Q_OBJECT

public:
    /// How a drag is carried out; the default runs the platform's drag session.
    using DragStarter = std::function<void(QDrag& drag)>;
    /// A press must move this far before it becomes a drag.
    static constexpr qreal dragDistance = 3.0;

    explicit LibraryDragSource(QWidget* parent = nullptr);

    const QString& item() const { return m_item; }
    void setItem(const QString& item) { m_item = item; }
    void setPreview(const QString& text, const QColor& color);
    void setDoubleClick(std::function<void()> action) { m_doubleClick = std::move(action); }

    /// The drag image: the text beside the "square.on.square" symbol, white on a rounded
    /// rectangle of the colour; an empty 1 x 1 image when it cannot be drawn.
    static QPixmap dragPreview(const QString& text, const QColor& color, qreal scale);
    /// Replaces how drags run, for tests that cannot run a platform drag session; an empty
    /// function restores the default.
    static void setDragStarter(DragStarter starter);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    /// A right press and a Control press belong to the context menu, never to a drag.
    static bool isMenuPress(const QMouseEvent& event);
    void startDrag();

    QString m_item;
    std::optional<QString> m_previewText;
    QColor m_previewColor;
    std::function<void()> m_doubleClick;
    std::optional<QPoint> m_pressedAt;
};

} // namespace tarvik

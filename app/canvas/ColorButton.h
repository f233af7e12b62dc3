#pragma once

#include <QColor>
#include <QPushButton>

namespace tarvik {

/// A button showing a colour; a click opens the colour dialog (without opacity) and a chosen
/// colour replaces it.
class ColorButton : public QPushButton {
    Q_OBJECT

public:
    explicit ColorButton(const QColor& color, QWidget* parent = nullptr);

    const QColor& color() const { return m_color; }
    /// Shows the colour; emits colorChanged when it differs.
    void setColor(const QColor& color);

signals:
    void colorChanged(const QColor& color);

private:
    QColor m_color;
};

} // namespace tarvik

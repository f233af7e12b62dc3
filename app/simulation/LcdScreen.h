#pragma once

#include <QStringList>
#include <QWidget>

namespace tarvik {

/// A character LCD module: its lines as given (neither filled up nor cut), on the backlit or
/// unlit glass inside the blue module frame; sized to its text.
class LcdScreen : public QWidget {
    Q_OBJECT

public:
    explicit LcdScreen(QWidget* parent = nullptr);

    void setContents(const QStringList& lines, bool light);
    const QStringList& lines() const { return m_lines; }
    bool light() const { return m_light; }

    QSize sizeHint() const override;

    static QFont lineFont(const QWidget& widget);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QStringList m_lines;
    bool m_light = true;
};

} // namespace tarvik

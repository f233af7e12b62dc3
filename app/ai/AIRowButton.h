#pragma once

#include <QAbstractButton>

class QBoxLayout;

namespace tarvik {

/// A plain button whose face is a row of child widgets (icons and wrapping texts) rather than
/// one line of text; the children never take the clicks.
class AIRowButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit AIRowButton(QWidget* parent = nullptr);

    /// Adds a child to the face, left to right; `stretch` as for a box layout.
    void add(QWidget* child, int stretch = 0);
    void addLayout(QBoxLayout* layout, int stretch = 0);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QBoxLayout* m_row;
};

/// A link-styled button: an optional icon and a wrapping text in the link colour.
AIRowButton* makeLinkButton(const QString& text, const QString& iconName, const QFont& font,
                            QWidget* parent = nullptr);

} // namespace tarvik

#pragma once

#include <QPointer>
#include <QWidget>

namespace tarvik {

/// The place of the board view in the window "Virtuální Braxo": at least 170 high, clipped to
/// rounded corners, showing whatever board view is put into it (none at first).
class FakeBraxoBoardArea : public QWidget {
    Q_OBJECT

public:
    static constexpr int minimumBoardHeight = 170;

    explicit FakeBraxoBoardArea(QWidget* parent = nullptr);

    /// Takes the view over and shows it in place of the one shown before, which is deleted.
    void setBoardView(QWidget* view);
    QWidget* boardView() const { return m_view; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<QWidget> m_view;
};

} // namespace tarvik

#pragma once

#include <QPlainTextEdit>

namespace tarvik {

/// The request field of the AI chat: grows from one to six lines, Return (also with Ctrl)
/// submits and Shift+Return breaks the line.
class AIRequestField : public QPlainTextEdit {
    Q_OBJECT

public:
    static constexpr int maxLines = 6;

    explicit AIRequestField(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void submitted();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    int wantedHeight() const;
    void fitHeight();
};

} // namespace tarvik

#pragma once

#include <QWidget>

namespace tarvik {

class MicrobitBoardView;

/// The legend of the edge-pin outputs P8·DO3, P12·DO4 and P16·DO5: a red dot as bright as the
/// output, faded items for outputs the program does not drive.
class MicrobitLegend : public QWidget {
    Q_OBJECT

public:
    explicit MicrobitLegend(MicrobitBoardView& view, QWidget* parent = nullptr);

    struct Item {
        QString text;
        QColor dot;
        double opacity;
    };
    std::vector<Item> items() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    MicrobitBoardView& m_view;
};

} // namespace tarvik

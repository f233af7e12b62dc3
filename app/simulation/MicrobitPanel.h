#pragma once

#include "simulator/VirtualBoard.h"

#include <QWidget>

#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QSpinBox;

namespace tarvik {

class GroupPressChip;
class MicrobitBoardView;
class MicrobitTiltPad;

/// The micro:bit's sensor and radio panel beside the drawn board: the A + B button, the last
/// packet sent, the edge-pin chips, tilt and shake, light, chip temperature, compass,
/// microphone and clap, the radio sender, the output legend and the view's footer.
class MicrobitPanel : public QWidget {
    Q_OBJECT

public:
    MicrobitPanel(MicrobitBoardView& view, QWidget* footer, QWidget* parent = nullptr);

    /// Sliders work on hundredths of their unit.
    static constexpr int sliderScale = 100;

    GroupPressChip* bothButtons() const { return m_both; }
    /// P8, P12, P16 in this order; a pin without an output has none.
    const std::vector<GroupPressChip*>& pinChips() const { return m_chips; }
    QLabel* radioChip() const { return m_radioChip; }
    MicrobitTiltPad* tiltPad() const { return m_pad; }
    QPushButton* levelButton() const { return m_level; }
    QPushButton* shakeButton() const { return m_shake; }
    QPushButton* clapButton() const { return m_clap; }
    QSlider* lightSlider() const { return m_light; }
    QSlider* temperatureSlider() const { return m_temperature; }
    QSlider* compassSlider() const { return m_compass; }
    QSlider* micSlider() const { return m_mic; }
    QLabel* lightText() const { return m_lightText; }
    QLabel* temperatureText() const { return m_temperatureText; }
    QLabel* compassText() const { return m_compassText; }
    QSpinBox* groupBox() const { return m_group; }
    QLineEdit* valueField() const { return m_value; }
    QPushButton* sendButton() const { return m_send; }

    /// "TX sk.<group>: <value>" of the last packet the program sent; empty without one.
    static QString transmissionText(const VirtualBoard::Snapshot& snapshot);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* makeHeader();
    QWidget* makeChips();
    QWidget* makeMotion();
    QWidget* makeRadioRow();
    QSlider* addSensorRow(QWidget* rows, const QString& symbol, QColor colour, const QString& title,
                          double minimum, double maximum, QLabel** text);
    void showSnapshot();
    void showState();

    MicrobitBoardView& m_view;
    GroupPressChip* m_both = nullptr;
    std::vector<GroupPressChip*> m_chips;
    QLabel* m_radioChip = nullptr;
    MicrobitTiltPad* m_pad = nullptr;
    QPushButton* m_level = nullptr;
    QPushButton* m_shake = nullptr;
    QPushButton* m_clap = nullptr;
    QSlider* m_light = nullptr;
    QSlider* m_temperature = nullptr;
    QSlider* m_compass = nullptr;
    QSlider* m_mic = nullptr;
    QLabel* m_lightText = nullptr;
    QLabel* m_temperatureText = nullptr;
    QLabel* m_compassText = nullptr;
    QSpinBox* m_group = nullptr;
    QLineEdit* m_value = nullptr;
    QPushButton* m_send = nullptr;
    QWidget* m_legend = nullptr;
};

} // namespace tarvik

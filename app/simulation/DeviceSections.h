#pragma once

#include "simulation/PaintedSection.h"

#include <vector>

class QCheckBox;
class QGridLayout;
class QLabel;
class QToolButton;

namespace tarvik {

/// The program's rotary encoders: each turned a step left or right by its buttons, which
/// address the encoder by its pin.
class EncoderRows : public BoardSectionContent {
    Q_OBJECT

public:
    explicit EncoderRows(VirtualBoardView& view, QWidget* parent = nullptr);
    void setSnapshot(const VirtualBoard::Snapshot& snapshot) override;

    /// Entry 0, the pin (6 without one), and entry 1, the count (0 without one).
    static int pinOf(const VirtualBoard::Device& encoder);
    static int countOf(const VirtualBoard::Device& encoder);

    struct Row {
        std::int64_t id;
        QLabel* pin;
        QToolButton* left;
        QLabel* count;
        QToolButton* right;
    };
    const std::vector<Row>& rows() const { return m_rows; }

private:
    void rebuild(const std::vector<VirtualBoard::Device>& encoders);

    QGridLayout* m_grid;
    std::vector<Row> m_rows;
    /// The pin each row's buttons turn, as the latest snapshot gives it.
    std::vector<int> m_pins;
};

/// The program's servos: a dial and the angle, limited to 0-180 degrees.
class ServoDials : public BoardSectionContent {
    Q_OBJECT

public:
    explicit ServoDials(VirtualBoardView& view, QWidget* parent = nullptr);
    void setSnapshot(const VirtualBoard::Snapshot& snapshot) override;

    static int angleOf(const VirtualBoard::Device& servo);
    const std::vector<int>& angles() const { return m_angles; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<int> m_angles;
};

/// The program's buzzers, each sounding at its frequency or silent, and the checkbox that
/// plays them aloud (shared by every board view).
class BuzzerRows : public BoardSectionContent {
    Q_OBJECT

public:
    explicit BuzzerRows(VirtualBoardView& view, QWidget* parent = nullptr);
    void setSnapshot(const VirtualBoard::Snapshot& snapshot) override;

    /// What a buzzer's row says: its frequency + " Hz" while on, "ticho" while off.
    static QString text(const VirtualBoard::Device& buzzer);
    static bool isOn(const VirtualBoard::Device& buzzer);
    QCheckBox* soundBox() const { return m_sound; }
    const std::vector<VirtualBoard::Device>& buzzers() const { return m_buzzers; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int rowHeight() const;

    std::vector<VirtualBoard::Device> m_buzzers;
    QCheckBox* m_sound;
};

} // namespace tarvik

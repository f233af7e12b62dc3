#pragma once

#include <QColor>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

class QPainter;

namespace tarvik {

/// A drawn picture of one RC circuit: charge pin, resistor, capacitor filled to its charge,
/// ground, the measured input and the live voltage. It draws into whatever size it is given.
struct BreadboardPicture {
    double volts = 0;
    double supply = 5;
    /// The charge output: on, off, or none while it has no state.
    std::optional<bool> drive;
    QString capacitor;
    QString resistor;
    QString chargePin;
    /// The measured input's label; none when nothing is measured.
    std::optional<QString> measure;

    /// Orange without a state, red while on, gray while off.
    QColor chargeWireColor() const;
    /// The capacitor's charge as a fraction of the supply, 0 to 1 (a quotient that is no
    /// number counts as full).
    double chargeLevel() const;
    /// "3,30 V".
    QString voltageText() const;
    /// The centres of the breadboard dots behind the circuit.
    static std::vector<QPointF> dots(QSizeF size);

    void paint(QPainter& painter, QSizeF size) const;
};

/// A widget that shows one picture at its own size.
class BreadboardPictureView : public QWidget {
public:
    explicit BreadboardPictureView(QWidget* parent = nullptr) : QWidget(parent) {}

    void setPicture(const BreadboardPicture& picture);
    const BreadboardPicture& picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    BreadboardPicture m_picture;
};

} // namespace tarvik

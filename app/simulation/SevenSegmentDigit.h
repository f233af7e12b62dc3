#pragma once

#include <QWidget>

#include <cstdint>
#include <optional>

namespace tarvik {

/// One 7-segment digit with its point, drawn from a pattern (bit 0 segment a ... bit 6
/// segment g, bit 7 the point); an absent pattern draws every segment dark.
class SevenSegmentDigit : public QWidget {
    Q_OBJECT

public:
    explicit SevenSegmentDigit(QWidget* parent = nullptr);

    void setPattern(std::optional<std::uint8_t> pattern);
    std::optional<std::uint8_t> pattern() const { return m_pattern; }

    static constexpr QSize digitSize{34, 56};
    static void paint(QPainter& painter, QSizeF size, std::optional<std::uint8_t> pattern);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<std::uint8_t> m_pattern;
};

} // namespace tarvik

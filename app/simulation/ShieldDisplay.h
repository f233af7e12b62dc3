#pragma once

#include <QWidget>

#include <cstdint>
#include <optional>
#include <vector>

namespace tarvik {

class SevenSegmentDigit;

/// The shield's two multiplexed 7-segment digits on their dark plate, with their caption.
class ShieldDisplay : public QWidget {
    Q_OBJECT

public:
    explicit ShieldDisplay(QWidget* parent = nullptr);

    /// Entries 0 and 1; a missing entry or pattern shows a dark digit.
    void setDigits(const std::vector<std::optional<std::uint8_t>>& digits);
    SevenSegmentDigit* digit(int index) const { return m_digits[index]; }

private:
    SevenSegmentDigit* m_digits[2];
};

} // namespace tarvik

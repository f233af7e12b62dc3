#pragma once

#include "simulation/BoardSection.h"

namespace tarvik {

class LcdScreen;
class OledScreen;

/// The character LCD of the program.
class LcdPanel : public BoardSectionContent {
    Q_OBJECT

public:
    explicit LcdPanel(VirtualBoardView& view, QWidget* parent = nullptr);
    void setSnapshot(const VirtualBoard::Snapshot& snapshot) override;
    LcdScreen* screen() const { return m_screen; }

private:
    LcdScreen* m_screen;
};

/// The OLED of the program, 1.5 points per OLED pixel.
class OledPanel : public BoardSectionContent {
    Q_OBJECT

public:
    explicit OledPanel(VirtualBoardView& view, QWidget* parent = nullptr);
    void setSnapshot(const VirtualBoard::Snapshot& snapshot) override;
    OledScreen* screen() const { return m_screen; }

private:
    OledScreen* m_screen;
};

/// The program's TM1637 displays, one under the other in board order, each showing its text
/// as the simulator gives it, or a grey "8.8.8.8." while it has none.
class SegmentDisplays : public BoardSectionContent {
    Q_OBJECT

public:
    explicit SegmentDisplays(VirtualBoardView& view, QWidget* parent = nullptr);
    void setSnapshot(const VirtualBoard::Snapshot& snapshot) override;

    struct Shown {
        QString text;
        /// The placeholder is grey, a real text red.
        bool placeholder;

        bool operator==(const Shown&) const = default;
    };
    /// The display of block `id`.
    static Shown shown(std::int64_t id, const VirtualBoard::Snapshot& snapshot);
    const std::vector<Shown>& displays() const { return m_shown; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int displayHeight() const;

    std::vector<Shown> m_shown;
};

} // namespace tarvik

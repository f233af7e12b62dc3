#pragma once

#include "simulation/BoardSection.h"

namespace tarvik {

/// A board picture that a later version of the program draws: its name and a line saying so,
/// so that the picture already has its place in the row.
class PlaceholderBoard : public BoardSectionContent {
    Q_OBJECT

public:
    PlaceholderBoard(VirtualBoardView& view, const QString& name, QWidget* parent = nullptr);

    QString name() const { return m_name; }
    void setSnapshot(const VirtualBoard::Snapshot&) override {}

    /// The line under the name.
    static QString note();

private:
    QString m_name;
};

/// The robot car driven by the micro:bit.
class CutebotPanel : public PlaceholderBoard {
    Q_OBJECT

public:
    explicit CutebotPanel(VirtualBoardView& view, QWidget* parent = nullptr)
        : PlaceholderBoard(view, QStringLiteral("Robotické auto"), parent) {}
};

} // namespace tarvik

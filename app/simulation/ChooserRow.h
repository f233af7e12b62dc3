#pragma once

#include <QWidget>

class QComboBox;
class QToolButton;

namespace tarvik {

class VirtualBoardView;

/// The two pickers of a board view: inputs as push buttons or switches, and the board picture.
/// Bound both ways to the shared setting and to the view's choice.
class ChooserRow : public QWidget {
    Q_OBJECT

public:
    /// `spacing` between the pickers; below 0 the style's default.
    ChooserRow(VirtualBoardView& view, int spacing, QWidget* parent = nullptr);

    QToolButton* buttonsChoice() const { return m_buttons; }
    QToolButton* switchesChoice() const { return m_switches; }
    QComboBox* boardPicker() const { return m_board; }

private:
    void follow();

    VirtualBoardView& m_view;
    QToolButton* m_buttons;
    QToolButton* m_switches;
    QComboBox* m_board;
};

} // namespace tarvik

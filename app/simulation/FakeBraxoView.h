#pragma once

#include <QWidget>

class QCheckBox;
class QCloseEvent;
class QShowEvent;
class QLabel;
class QLineEdit;

namespace tarvik {

class FakeBraxoBoardArea;
class ScopePanel;
class FakeBraxoController;

/// The window "Virtuální Braxo": a switch for the virtual school board with its status, the
/// address, port and password to upload to, the board's errors, and while it is on the board
/// view and the oscilloscope switch; while off a hint how to use it. It holds its own
/// controller and redraws from its signals; closing the window switches the board off.
class FakeBraxoView : public QWidget {
    Q_OBJECT

public:
    static constexpr int minimumContentWidth = 620;
    static constexpr int minimumContentHeight = 460;

    explicit FakeBraxoView(QWidget* parent = nullptr);

    FakeBraxoController& controller() const { return *m_controller; }
    /// The size at which every part of the content shows at its preferred size, within the
    /// screen's available area.
    QSize fittingSize() const;
    /// Where the board view over `controller().target()` goes.
    FakeBraxoBoardArea& boardArea() const { return *m_boardArea; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QWidget* makeHeader();
    QWidget* makeSettings();
    QWidget* makeBoardSection();
    void refresh();
    void updateSymbol();
    /// The board view exists only while the board is on, and redraws on every tick.
    void updateBoardView();
    /// The oscilloscope follows the board's tick and its program's state.
    void updateScope();
    /// A shown window grows to fittingSize() whenever what its content needs changes: the board
    /// view, its program and the oscilloscope come and go while it is open.
    void fitContent();

    FakeBraxoController* m_controller;
    QLabel* m_symbol = nullptr;
    QLabel* m_status = nullptr;
    QCheckBox* m_power = nullptr;
    QLineEdit* m_port = nullptr;
    QLineEdit* m_password = nullptr;
    QLabel* m_error = nullptr;
    QWidget* m_boardSection = nullptr;
    QLabel* m_lastError = nullptr;
    FakeBraxoBoardArea* m_boardArea = nullptr;
    QCheckBox* m_scopeSwitch = nullptr;
    ScopePanel* m_scopePanel = nullptr;
    QLabel* m_hint = nullptr;
    QSize m_fitted;
};

} // namespace tarvik

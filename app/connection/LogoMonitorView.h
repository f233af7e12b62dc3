#pragma once

#include "comm/LogoMap.h"

#include <QWidget>

#include <optional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace tarvik {

class LogoAreaGrid;
class LogoMonitorController;
class LogoWatchListView;

/// The content of the window "LOGO! 8": the LOGO!'s address and the connect button, the status
/// line, and in a scrolling area the LOGO!'s areas (the rarer ones behind a disclosure), the
/// user's VM values, the slave-mode steps and how to reach the LOGO!. It only reads. All state
/// is the controller's, except the editor's fields and the disclosure, which start afresh.
class LogoMonitorView : public QWidget {
    Q_OBJECT

public:
    /// The areas shown first, then those behind the disclosure.
    static const std::vector<std::string>& firstAreas();
    static const std::vector<std::string>& moreAreas();

    /// Over the map's areas; the controller must outlive the view.
    explicit LogoMonitorView(LogoMonitorController& controller,
                             const LogoMap& map = LogoMap::logo8(), QWidget* parent = nullptr);

    /// The area's values while connected; none while not connected or when the state has none.
    std::optional<std::vector<int>> values(const std::string& prefix) const;

    /// The grid of an area, nullptr when the map has no such area.
    LogoAreaGrid* grid(const std::string& prefix) const;
    QLineEdit* hostField() const { return m_host; }
    QPushButton* connectButton() const { return m_connect; }
    QLabel* statusLabel() const { return m_status; }
    QToolButton* disclosure() const { return m_disclosure; }
    QWidget* moreSection() const { return m_more; }
    LogoWatchListView* watchList() const { return m_watchList; }
    /// The network symbol's colour: green while connected.
    QColor symbolColour() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* section(const LogoArea& area);
    void updateFromController();
    void refreshSlaveHelp();

    LogoMonitorController& m_controller;
    LogoMap m_map;
    std::vector<LogoAreaGrid*> m_grids;
    QWidget* m_symbol;
    QLineEdit* m_host;
    QPushButton* m_connect;
    QLabel* m_status;
    QToolButton* m_disclosure;
    QWidget* m_more;
    LogoWatchListView* m_watchList;
    QVBoxLayout* m_slaveHelpPlace;
    QWidget* m_slaveHelp = nullptr;
};

} // namespace tarvik

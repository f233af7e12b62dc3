#pragma once

#include "project/XmlNode.h"
#include "signals/GraphSignal.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class QButtonGroup;
class QComboBox;
class QLabel;
class QListWidget;
class QMenu;
class QStackedWidget;
class QTableView;
class QToolButton;
class QVBoxLayout;

namespace tarvik {

class EditorState;
class GraphChart;
class GraphTableModel;
class QvnDocument;

/// The signal graph of a project window: a toolbar, the project's signals with the chart
/// number of each, and one chart per number or a table of the recorded values; it exports the
/// data as CSV and offers the project's graph presets. It shows the window's recorder.
class GraphPanel : public QWidget {
    Q_OBJECT

public:
    /// Where the CSV export asks for its file; an empty path cancels.
    using SavePathChooser = std::function<QString(QWidget* parent)>;

    GraphPanel(QvnDocument& document, EditorState& state, QWidget* parent = nullptr);

    bool showSignals() const { return m_showSignals; }
    void setShowSignals(bool shown);
    bool showTable() const { return m_showTable; }
    void setShowTable(bool shown);
    /// The charts show only the newest `timeWindow` seconds.
    bool autoScroll() const { return m_autoScroll; }
    void setAutoScroll(bool on);
    bool showGrid() const { return m_showGrid; }
    void setShowGrid(bool shown);
    /// Seconds shown while scrolling automatically.
    double timeWindow() const { return m_window; }
    void setTimeWindow(double seconds);
    const std::optional<double>& cursor1() const { return m_cursor1; }
    const std::optional<double>& cursor2() const { return m_cursor2; }

    /// The project's signals, as the list shows them.
    const std::vector<GraphSignal>& signalList() const { return m_signals; }
    std::vector<XmlNodePtr> presets() const;
    /// The index of the first sample the charts show.
    std::size_t firstVisibleSample() const;

    /// Sets the chart number of every listed signal to 0; other keys keep theirs.
    void clearGraphNumbers();
    /// Empties the recording and removes both cursors.
    void clearData();
    /// Hides the graph (the window's flag).
    void closeGraph();
    /// A click in a chart at that time: the first cursor, or the second with Alt.
    void placeCursor(double time, bool second);
    /// Asks for a file and writes the recorded data to it as CSV; a failure is shown.
    void exportCSV();
    void setSavePathChooser(SavePathChooser chooser) { m_choosePath = std::move(chooser); }
    bool savePreset(const QString& name);
    void deletePreset(const QString& name);
    void applyPreset(const XmlNode& preset);
    void applyPendingPreset();
    /// Opens the dialog that names a new preset.
    void askPresetName();

    QListWidget* signalListView() const { return m_list; }
    QLabel* hint() const { return m_hint; }
    std::vector<GraphChart*> charts() const { return m_charts; }
    QTableView* table() const { return m_table; }
    QLabel* deltaLabel() const { return m_delta; }
    QMenu* presetMenu() const { return m_presetMenu; }
    /// The save-preset dialog while it is open.
    QDialog* presetDialog() const { return m_presetDialog; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildToolbar();
    void updateSignals();
    void updateNumbers();
    void updateCharts();
    void updateSamples();
    void updatePresetMenu();
    void updateToolbar();
    QString nameOf(const std::string& key) const;

    QvnDocument& m_document;
    EditorState& m_state;
    bool m_showSignals = true;
    bool m_showTable = false;
    bool m_autoScroll = true;
    bool m_showGrid = true;
    double m_window = 20;
    std::optional<double> m_cursor1;
    std::optional<double> m_cursor2;
    SavePathChooser m_choosePath;

    std::vector<GraphSignal> m_signals;
    std::map<std::string, QString> m_names;

    QToolButton* m_signalsToggle = nullptr;
    QToolButton* m_scrollToggle = nullptr;
    QToolButton* m_gridToggle = nullptr;
    QComboBox* m_windowChoice = nullptr;
    QButtonGroup* m_mainChoice = nullptr;
    QLabel* m_delta = nullptr;
    QMenu* m_presetMenu = nullptr;
    QWidget* m_listColumn = nullptr;
    QListWidget* m_list = nullptr;
    QStackedWidget* m_main = nullptr;
    QWidget* m_chartArea = nullptr;
    QVBoxLayout* m_chartLayout = nullptr;
    QLabel* m_hint = nullptr;
    std::vector<GraphChart*> m_charts;
    QTableView* m_table = nullptr;
    GraphTableModel* m_model = nullptr;
    /// Empties itself when the dialog closes and deletes itself.
    QPointer<QDialog> m_presetDialog;
};

} // namespace tarvik

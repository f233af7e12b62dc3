#pragma once

#include <QSplitter>

class QStackedWidget;

namespace tarvik {

class AIChatView;
class AddonBoardSlot;
class Addons;
class BoardConnections;
class BoardPanel;
class BreadboardAttachment;
class EditorOptions;
class EditorState;
class GraphPanel;
class Inspector;
class LibraryPalette;
class OrvaneWebView;
class PageTabs;
class QvnDocument;
class ScopePanel;

/// The three columns of a project window: the block library, the middle area and the
/// inspector. The middle stacks the page tabs above the program and, below it, the signal
/// graph, the oscilloscope and the board (an add-on's board view for the project's profile, else
/// the virtual board) while they are switched on; the AI chat sits
/// at its right edge while it is. In the visualisation the library and the inspector step
/// aside and the middle shows the visualisation instead of the tabs, program and panels.
class ProjectColumns : public QSplitter {
    Q_OBJECT

public:
    /// `program` is what the middle shows below the page tabs; the columns take it over.
    ProjectColumns(QvnDocument& document, EditorState& state, EditorOptions& options,
                   BreadboardAttachment& breadboard, BoardConnections& connections,
                   Addons& addons, QWidget* program, QWidget* parent = nullptr);

    LibraryPalette* library() const { return m_library; }
    PageTabs* pageTabs() const { return m_tabs; }
    Inspector* inspector() const { return m_inspector; }
    /// The program and the panels below it, top to bottom.
    QSplitter* panels() const { return m_panels; }
    QWidget* program() const;
    GraphPanel* graphPanel() const { return m_graph; }
    ScopePanel* scopePanel() const { return m_scope; }
    /// The virtual board, which the board slot shows when no add-on offers a board.
    BoardPanel* boardPanel() const { return m_board; }
    AddonBoardSlot* boardSlot() const { return m_boardSlot; }
    AIChatView* aiPanel() const { return m_ai; }
    /// The middle's page of the visualisation; it holds the web view while it is shown.
    QWidget* visualisation() const;
    /// The visualisation's web view while the window shows the visualisation, else null.
    OrvaneWebView* orvaneView() const { return m_orvaneView; }

    /// Puts another program view in the place of the current one, which is deleted.
    void setProgram(QWidget* program);

private:
    void updatePages();
    void updateColumns();
    void updatePanels();
    void openBoardAtItsHeight();

    QvnDocument& m_document;
    EditorState& m_state;
    BoardConnections& m_connections;
    EditorOptions& m_options;
    LibraryPalette* m_library;
    PageTabs* m_tabs;
    QStackedWidget* m_middle;
    QSplitter* m_panels;
    GraphPanel* m_graph;
    ScopePanel* m_scope;
    BoardPanel* m_board;
    AddonBoardSlot* m_boardSlot;
    QWidget* m_aiDivider;
    AIChatView* m_ai;
    Inspector* m_inspector;
    QWidget* m_orvaneArea;
    OrvaneWebView* m_orvaneView = nullptr;
};

} // namespace tarvik

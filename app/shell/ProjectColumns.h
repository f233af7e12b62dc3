#pragma once

#include <QSplitter>

class QStackedWidget;

namespace tarvik {

class EditorOptions;
class EditorState;
class Inspector;
class LibraryPalette;
class PageTabs;
class QvnDocument;

/// The three columns of a project window: the block library, the middle area with the page
/// tabs above the program, and the inspector. In the visualisation the library and the
/// inspector step aside and the middle shows the visualisation instead of the program.
class ProjectColumns : public QSplitter {
    Q_OBJECT

public:
    /// `program` is what the middle shows below the page tabs; the columns take it over.
    ProjectColumns(QvnDocument& document, EditorState& state, EditorOptions& options,
                   QWidget* program, QWidget* parent = nullptr);

    LibraryPalette* library() const { return m_library; }
    PageTabs* pageTabs() const { return m_tabs; }
    Inspector* inspector() const { return m_inspector; }

private:
    void updatePages();
    void updateColumns();

    QvnDocument& m_document;
    EditorState& m_state;
    EditorOptions& m_options;
    LibraryPalette* m_library;
    PageTabs* m_tabs;
    QStackedWidget* m_middle;
    Inspector* m_inspector;
};

} // namespace tarvik

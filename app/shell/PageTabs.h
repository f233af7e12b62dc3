#pragma once

#include <QStringList>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class QMenu;
class QScrollArea;
class QToolButton;

namespace tarvik {

class EditorState;

/// The strip of page tabs above the canvas: one tab per listed page with its read-only and
/// hidden marks, the shown page highlighted, and the add button. A click shows that page; the
/// other page operations are only reported, the window carries them out and then hands the
/// tabs the new list of pages.
class PageTabs : public QWidget {
    Q_OBJECT

public:
    /// Whether a page (by caption) carries a flag.
    using Flag = std::function<bool(const QString& caption)>;

    explicit PageTabs(EditorState& state, QWidget* parent = nullptr);

    /// Shows these captions, in order, with the flags of the current project.
    void setPages(const QStringList& pages, Flag readOnly, Flag hidden);
    const QStringList& pages() const { return m_pages; }
    /// The tab of a caption; nullptr when it is not listed.
    QToolButton* tab(const QString& caption) const;
    QToolButton* addButton() const { return m_add; }
    /// The context menu of a tab: rename, delete (only with two pages or more), the two flags.
    QMenu* createContextMenu(const QString& caption, QWidget* parent);

signals:
    void addRequested();
    void renameRequested(const QString& caption);
    void deleteRequested(const QString& caption);
    void toggleReadOnlyRequested(const QString& caption);
    void toggleHiddenRequested(const QString& caption);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    void updateSelection();

    EditorState& m_state;
    QStringList m_pages;
    Flag m_readOnly;
    Flag m_hidden;
    QScrollArea* m_scroll;
    QWidget* m_strip;
    QHBoxLayout* m_row;
    QToolButton* m_add;
    std::vector<QToolButton*> m_tabs;
};

} // namespace tarvik

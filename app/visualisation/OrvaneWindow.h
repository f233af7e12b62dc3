#pragma once

#include <QPointer>
#include <QWidget>

namespace tarvik {

class BoardConnections;
class EditorState;
class OrvaneWebView;
class QvnDocument;

/// A visualisation in a window of its own, 1280 × 800, always in mode "run"; as the panel it
/// fills the screen. Several may be open, also for one document; each closes with its window
/// or when its page asks to, and then hands the key back to the window that had it.
class OrvaneWindow : public QWidget {
    Q_OBJECT

public:
    /// Opens the window, shown and active; it deletes itself when it closes.
    static OrvaneWindow* open(QvnDocument& document, EditorState& state,
                              BoardConnections& connections, bool panel);
    /// "Orvane Panel" for the panel, else "Orvane – " and the document's file name without its
    /// extension, or "vizualizace" for a document never saved.
    static QString title(const QvnDocument& document, bool panel);

    OrvaneWebView* view() const { return m_view; }
    /// Leaves the full screen, closes, and activates the window that was active before.
    void exit();

private:
    OrvaneWindow(QvnDocument& document, EditorState& state, BoardConnections& connections,
                 bool panel);

    OrvaneWebView* m_view;
    QPointer<QWidget> m_previous;
};

} // namespace tarvik

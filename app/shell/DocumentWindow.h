#pragma once

#include <QMainWindow>

namespace tarvik {

class EditorState;
class QvnDocument;

/// A window that shows one document through its own editor state. The documents keep their
/// open windows by this face: the project window that composes the features stands above the
/// ground and is made through the installed `WindowFactory`.
class DocumentWindow : public QMainWindow {
    Q_OBJECT

public:
    using QMainWindow::QMainWindow;
    ~DocumentWindow() override;

    virtual QvnDocument& document() const = 0;
    virtual EditorState& state() const = 0;
    /// Closes the window and its document without saving and without a question.
    virtual void closeWithoutSaving() = 0;
};

} // namespace tarvik

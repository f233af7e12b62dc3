#pragma once

#include <QObject>

#include <memory>

namespace tarvik {

class EditorState;
class ScopeCapture;

/// The controllers of one project window that stand above the ground: its simulation, signal
/// recorder, oscilloscope and AI chat. They live in a child of the window's state, which reaches
/// them through its accessors from then on.
class WindowControllers : public QObject {
    Q_OBJECT

public:
    /// Makes the controllers and hands them to the state; call once, right after making it.
    static void attach(EditorState& state);
    ~WindowControllers() override;

private:
    explicit WindowControllers(EditorState& state);

    std::unique_ptr<ScopeCapture> m_scope;
};

} // namespace tarvik

#pragma once

#include <QWidget>

namespace tarvik {

class LogoMonitorController;
class LogoMonitorView;

/// The window "LOGO! 8": the LOGO! monitor of the process's shared controller, so that a
/// connection outlives the window and a reopened window shows it again.
class LogoWindow : public QWidget {
    Q_OBJECT

public:
    /// Over the shared controller.
    explicit LogoWindow(QWidget* parent = nullptr);
    explicit LogoWindow(LogoMonitorController& controller, QWidget* parent = nullptr);

    LogoMonitorView& view() const { return *m_view; }

private:
    LogoMonitorView* m_view;
};

} // namespace tarvik

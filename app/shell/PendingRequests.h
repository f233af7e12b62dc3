#pragma once

#include "shell/ProjectToolbar.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

class QDialog;

namespace tarvik {

class EditorState;
class LibraryPalette;

/// Where a project window sends the requests that no part of the program takes yet: each opens
/// the placeholder saying so, under its title. A part that lands takes its entry out of the
/// table and connects the request itself.
class PendingRequests : public QObject {
    Q_OBJECT

public:
    /// `window` parents the placeholders.
    PendingRequests(QWidget* window, EditorState& state, ProjectToolbar& toolbar,
                    LibraryPalette& library);

    /// The placeholder's title for a toolbar command no part takes yet; none for the others.
    static std::optional<QString> placeholderTitle(ProjectToolbar::Command command);

private:
    QDialog* openPlaceholder(const QString& title);
    /// The block configuration: one placeholder per block asked for; closing it ends the
    /// request.
    void showBlockConfiguration();

    QWidget* m_window;
    EditorState& m_state;
    QPointer<QDialog> m_configuration;
};

} // namespace tarvik

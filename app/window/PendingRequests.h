#pragma once

#include "window/ProjectToolbar.h"

#include <QObject>
#include <QString>

#include <optional>

class QDialog;

namespace tarvik {

/// Where a project window sends the requests that no part of the program takes yet: each opens
/// the placeholder saying so, under its title. A part that lands takes its entry out of the
/// table and connects the request itself.
class PendingRequests : public QObject {
    Q_OBJECT

public:
    /// `window` parents the placeholders.
    PendingRequests(QWidget* window, ProjectToolbar& toolbar);

    /// The placeholder's title for a toolbar command no part takes yet; none for the others.
    static std::optional<QString> placeholderTitle(ProjectToolbar::Command command);

private:
    QDialog* openPlaceholder(const QString& title);

    QWidget* m_window;
};

} // namespace tarvik

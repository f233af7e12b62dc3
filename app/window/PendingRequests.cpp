/*
 * Filters the toolbar's command signal through a small table: a command listed there opens a
 * window-modal placeholder under the title paired with it, and one that is not listed passes
 * without effect here.
 */
#include "window/PendingRequests.h"

#include "shell/PlaceholderSheet.h"

#include <utility>

namespace tarvik {

namespace {

using Command = ProjectToolbar::Command;

// The toolbar's commands whose services are not in the program yet.
constexpr std::pair<Command, const char*> pendingCommands[] = {
    {Command::startScada, "SCADA server"},
};

} // namespace

PendingRequests::PendingRequests(QWidget* window, ProjectToolbar& toolbar)
    : QObject(window), m_window(window) {
    connect(&toolbar, &ProjectToolbar::commandRequested, this, [this](Command command) {
        if (const std::optional<QString> title = placeholderTitle(command)) {
            openPlaceholder(*title);
        }
    });
}

std::optional<QString> PendingRequests::placeholderTitle(Command command) {
    for (const auto& [pending, title] : pendingCommands) {
        if (pending == command) {
            return QString::fromUtf8(title);
        }
    }
    return std::nullopt;
}

QDialog* PendingRequests::openPlaceholder(const QString& title) {
    auto* sheet = new PlaceholderSheet(title, m_window);
    // The sheet deletes itself once closed and open() returns without waiting, so the pointer
    // handed back is good only until the user closes it.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->open();
    return sheet;
}

} // namespace tarvik

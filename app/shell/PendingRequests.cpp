/*
 * Answers requests from the toolbar, the library and the editor state with placeholder sheets.
 * Toolbar commands are looked up in a table and ignored when they are not in it. The block
 * configuration also keeps its sheet in m_configuration, because closing the sheet must clear the
 * request in the state and a new request must replace the open sheet.
 */
#include "shell/PendingRequests.h"

#include "shell/EditorState.h"
#include "shell/LibraryPalette.h"
#include "shell/PlaceholderSheet.h"

#include <utility>

namespace tarvik {

namespace {

using Command = ProjectToolbar::Command;

// The toolbar's commands whose services are not in the program yet.
constexpr std::pair<Command, const char*> pendingCommands[] = {
    {Command::openVisualisationWindow, "Vizualizace v okně"},
    {Command::toggleLanSharing, "Zobrazit v místní síti"},
    {Command::startScada, "SCADA server"},
    {Command::togglePublicLink, "Veřejný odkaz"},
};

} // namespace

PendingRequests::PendingRequests(QWidget* window, EditorState& state, ProjectToolbar& toolbar,
                                 LibraryPalette& library)
    : QObject(window), m_window(window), m_state(state) {
    connect(&toolbar, &ProjectToolbar::commandRequested, this, [this](Command command) {
        if (const std::optional<QString> title = placeholderTitle(command)) {
            openPlaceholder(*title);
        }
    });
    connect(&library, &LibraryPalette::storeRequested, this,
            [this] { openPlaceholder(QStringLiteral("Rozšíření")); });
    connect(&m_state, &EditorState::configModuleChanged, this,
            &PendingRequests::showBlockConfiguration);
}

std::optional<QString> PendingRequests::placeholderTitle(Command command) {
    for (const auto& [pending, title] : pendingCommands) {
        if (pending == command) {
            return QString::fromUtf8(title);
        }
    }
    return std::nullopt;
}

// open() returns at once and the sheet deletes itself when closed, so a caller that keeps the
// pointer needs a QPointer.
QDialog* PendingRequests::openPlaceholder(const QString& title) {
    auto* sheet = new PlaceholderSheet(title, m_window);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->open();
    return sheet;
}

void PendingRequests::showBlockConfiguration() {
    // Every request writes the field anew, also the one closing the sheet clears it with.
    if (m_configuration != nullptr) {
        QDialog* old = m_configuration;
        // Cleared before close(), so that the finished handler of the old sheet finds another
        // value and leaves the new request in the state alone.
        m_configuration = nullptr;
        old->close();
    }
    if (!m_state.configModule()) {
        return;
    }
    m_configuration = openPlaceholder(QStringLiteral("Konfigurace bloku"));
    connect(m_configuration, &QDialog::finished, this, [this, sheet = m_configuration.data()] {
        if (m_configuration == sheet) {
            // Cleared before the state is written: if that write signals a change,
            // showBlockConfiguration() runs again, finds no sheet to close and no module, and
            // returns.
            m_configuration = nullptr;
            m_state.setConfigModule(std::nullopt);
        }
    });
}

} // namespace tarvik

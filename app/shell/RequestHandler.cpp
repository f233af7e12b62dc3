/*
 * Turns request signals from the editor state into work on the document or into calls of the
 * window's callbacks. The order, export and print handlers copy the pending value, clear it and
 * then act, while the jump to the last page has no value to clear. Block ordering is the one
 * request that edits the project, and it becomes a single undo step.
 */
#include "shell/RequestHandler.h"

#include "shell/EditorState.h"
#include "shell/QvnDocument.h"

#include <QFileInfo>

namespace tarvik {

// An Actions member is called without a test for being set, and calling an empty std::function
// throws, so the window has to fill in each one its requests can reach.
RequestHandler::RequestHandler(QvnDocument& document, EditorState& state, Actions actions,
                               QObject* parent)
    : QObject(parent), m_document(document), m_state(state), m_actions(std::move(actions)) {
    connect(&m_state, &EditorState::orderRequestChanged, this, &RequestHandler::orderBlocks);
    connect(&m_state, &EditorState::exportRequestChanged, this, &RequestHandler::exportProject);
    connect(&m_state, &EditorState::printRequestChanged, this, &RequestHandler::printOut);
    connect(&m_state, &EditorState::lastPageRequestChanged, this, &RequestHandler::showLastPage);
}

QString RequestHandler::printTitle(const std::optional<QString>& filePath) {
    // Just the last suffix is cut: "plan.v2.jzt" gives "plan.v2".
    return filePath ? QFileInfo(*filePath).completeBaseName() : QStringLiteral("Projekt");
}

void RequestHandler::orderBlocks() {
    const std::optional<QvnProject::OrderMode> mode = m_state.orderRequest();
    // If clearing the request below sends the signal again, the nested call finds no value and
    // ends here.
    if (!mode) {
        return;
    }
    m_state.setOrderRequest(std::nullopt);
    QvnProject& project = m_document.project();
    // Has to be taken before applyOrder(), which changes the tree in place; registerUndo() needs
    // the state from before.
    XmlNodePtr before = project.root()->copy();
    const QvnProject::OrderResult result = project.applyOrder(*mode);
    // The new order stays also when the wiring has a loop; the user is pointed at the block
    // that had to run before the blocks feeding it.
    m_document.registerUndo(before, QStringLiteral("Pořadí bloků"));
    if (result.acyclic) {
        return;
    }
    m_actions.beep();
    m_state.setSelectedModuleID(result.loopModuleID);
    m_state.setSelection({result.loopModuleID});
    // The page is switched as well, since the block in the loop may lie on another page than the
    // one shown.
    if (const auto module = project.module(result.loopModuleID)) {
        m_state.setPage(QString::fromStdString(module->node->attribute("PAGE").value_or("")));
    }
}

void RequestHandler::exportProject() {
    const std::optional<ExportKind> kind = m_state.exportRequest();
    if (!kind) {
        return;
    }
    m_state.setExportRequest(std::nullopt);
    m_actions.exportProject(*kind);
}

void RequestHandler::printOut() {
    const std::optional<bool> print = m_state.printRequest();
    // Tests whether a request exists, not its value: a stored false is a valid request, for the
    // PDF.
    if (!print) {
        return;
    }
    m_state.setPrintRequest(std::nullopt);
    m_actions.printOut(*print, printTitle(m_state.filePath()));
}

void RequestHandler::showLastPage() {
    const QStringList pages = m_actions.listedPages();
    if (!pages.isEmpty()) {
        m_state.setPage(pages.constLast());
    }
}

} // namespace tarvik

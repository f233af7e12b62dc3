/*
 * Brackets changes made directly in the project: since they are already in place at commit, only
 * the earlier copy is registered.
 */
#include "canvas/LiveEdit.h"

#include "shell/QvnDocument.h"

namespace tarvik {

LiveEdit::LiveEdit(QvnDocument& document)
    : m_document(document), m_before(document.project().root()->copy()) {}

void LiveEdit::changed() {
    m_document.raiseRevision();
    m_moved = true;
}

void LiveEdit::commit(const QString& actionName) {
    if (m_moved) {
        m_document.registerUndo(m_before, actionName);
    }
}

} // namespace tarvik

/*
 * Turns dropped texts, pending requests and repeats into blocks on the shown page. Dropped type
 * GUIDs, the pending block and the repeat all end in insertBlock. Macros take a detour: a drop, or
 * the answer of the saved-block source, stores the click point and the macro name in the editor
 * state, and insertPendingMacro later places the block from there.
 */
#include "canvas/BlockInsertion.h"

#include "canvas/EditStep.h"
#include "canvas/MacroRecursion.h"
#include "shell/EditorState.h"
#include "shell/QvnDocument.h"

#include <QPointer>

#include <optional>
#include <set>
#include <utility>

namespace tarvik {

bool BlockInsertion::handleDrop(const QString& text, const QPointF& point) {
    if (m_context.isSimulating()) {
        return false;
    }
    EditorState& state = m_context.state;
    if (text.startsWith(QLatin1String("macro:"))) {
        // The point goes first: insertPendingMacro places the block at the last click, so it must
        // be set by the time the name is picked up.
        state.setLastClick(point);
        // Six is the length of the prefix, so "macro:Pump" leaves "Pump".
        state.setPendingMacro(text.mid(6));
        return true;
    }
    if (text.startsWith(QLatin1String("saved:"))) {
        const QUuid id = QUuid::fromString(text.mid(6));
        // Text that is no UUID parses to a null id and is refused before the source is asked.
        if (id.isNull() || !m_context.savedBlocks || !m_context.savedBlocks->contains(id)) {
            return false;
        }
        insertSavedBlock(id, point);
        // Only says that the drop was accepted; the source may still answer with a message instead
        // of a macro.
        return true;
    }
    const BlockDef* def = m_context.catalog.block(text.toStdString());
    if (!def) {
        return false;
    }
    insertBlock(*def, point);
    return true;
}

void BlockInsertion::insertSavedBlock(const QUuid& id, const QPointF& point) {
    if (!m_context.savedBlocks) {
        return;
    }
    // The answer may come after the window closed.
    QPointer<EditorState> state = &m_context.state;
    // The callback captures the guarded state and the point but not this object, so it does not
    // need the insertion to live until the answer. An answer with neither macro nor message does
    // nothing.
    m_context.savedBlocks->insert(
        id, [state, point](std::optional<QString> macro, std::optional<QString> message) {
            if (!state) {
                return;
            }
            if (macro) {
                state->setLastClick(point);
                state->setPendingMacro(*macro);
            } else if (message) {
                state->setEditorMessage(*message);
            }
        });
}

void BlockInsertion::insertBlock(const BlockDef& def, const QPointF& point) {
    EditorState& state = m_context.state;
    const QString type = QString::fromStdString(def.type);
    // Checked before the special types so that it covers them too. A context without extensions
    // skips the check.
    if (def.addon && m_context.extensions && !m_context.extensions->isInstalled(*def.addon)) {
        refuse(QStringLiteral("Blok %1 patří do rozšíření %2. Nainstaluj ho v Knihovna ▸ "
                              "Rozšíření.")
                   .arg(type, m_context.extensions->title(*def.addon)));
        return;
    }
    if (def.type == "Macro") {
        // No block is added yet; only a placement request is stored. The fresh UUID keeps two
        // requests for the same point and page distinct.
        state.setMacroPlacement(MacroPlacement{QUuid::createUuid(), point, state.page()});
        return;
    }
    if (def.type == "Macro IO") {
        if (!state.page().startsWith(QLatin1Char('*'))) {
            refuse(QStringLiteral("Blok Macro IO patří na list makra – list, jehož název začíná "
                                  "hvězdičkou (např. *Makro)."));
            return;
        }
        // Taken before the call because only its result tells whether a block was added. On
        // refusal the snapshot is dropped and no undo step is registered.
        XmlNodePtr before = m_context.snapshot();
        const auto module = m_context.project().addMacroIOBlock(
            m_context.page(), m_context.snapped(point), m_context.catalog);
        if (!module) {
            refuse(QStringLiteral("Makro už má bloky Macro IO pro vstupy, parametry i výstupy."));
            return;
        }
        m_context.document.registerUndo(std::move(before), QStringLiteral("Vložit Macro IO"));
        state.setSelectedModuleID(module->id());
        state.setSelection({module->id()});
        return;
    }
    // Macro and Macro IO blocks have returned above, so they never become the type that
    // repeatLastBlock inserts.
    state.setLastAddedGuid(QString::fromStdString(def.guid));
    std::int64_t id = 0;
    editStep(m_context.document, QStringLiteral("Vložit ") + type, [&](QvnProject& project) {
        id = project.addModule(def, m_context.page(), m_context.snapped(point)).id();
    });
    select(id);
    state.setSelectedWire(std::nullopt);
}

void BlockInsertion::insertPendingBlock() {
    EditorState& state = m_context.state;
    if (!state.pendingAdd()) {
        return;
    }
    const BlockDef* def = m_context.catalog.block(state.pendingAdd()->toStdString());
    if (!def) {
        return;
    }
    // Cleared before the insertion, so a block that insertBlock refuses is not left waiting.
    state.setPendingAdd(std::nullopt);
    insertBlock(*def, insertPoint());
}

void BlockInsertion::repeatLastBlock() {
    EditorState& state = m_context.state;
    if (!state.lastAddedGuid()) {
        return;
    }
    const BlockDef* def = m_context.catalog.block(state.lastAddedGuid()->toStdString());
    if (!def) {
        return;
    }
    const QPointF point = insertPoint() + QPointF(repeatStep, repeatStep);
    // Stored so that repeats form a diagonal: after a click at (100, 50) they go to (130, 80),
    // then (160, 110), before snapping.
    state.setLastClick(point);
    insertBlock(*def, point);
}

void BlockInsertion::insertPendingMacro() {
    EditorState& state = m_context.state;
    const std::optional<QString> name = state.pendingMacro();
    if (!name) {
        return;
    }
    state.setPendingMacro(std::nullopt);
    const std::string macro = name->toStdString();
    const std::string page = m_context.page();
    // Placing a macro on its own page, such as "Pump" on "*Pump", only sounds the alert; the check
    // below also catches loops through other macros and explains them.
    if (page == "*" + macro) {
        m_context.beep();
        return;
    }
    if (macroWouldRecurse(m_context.project(), macro, page, m_context.catalog)) {
        refuse(QStringLiteral("Blok %1 nejde vložit do sebe sama (ani přes jiné makro, které ho "
                              "používá).")
                   .arg(*name));
        return;
    }
    std::optional<QvnModule> module;
    editStep(m_context.document, QStringLiteral("Vložit ") + *name, [&](QvnProject& project) {
        module =
            project.addMacroBlock(macro, page, m_context.snapped(insertPoint()), m_context.catalog);
    });
    // Without a module the selection is cleared instead of set.
    select(module ? std::optional(module->id()) : std::nullopt);
}

QPointF BlockInsertion::insertPoint() const {
    return m_context.state.lastClick().value_or(defaultPoint);
}

void BlockInsertion::refuse(const QString& message) const {
    m_context.beep();
    m_context.state.setEditorMessage(message);
}

void BlockInsertion::select(std::optional<std::int64_t> id) const {
    m_context.state.setSelectedModuleID(id);
    m_context.state.setSelection(id ? std::set<std::int64_t>{*id} : std::set<std::int64_t>{});
    if (m_context.focusCanvas) {
        m_context.focusCanvas();
    }
}

} // namespace tarvik

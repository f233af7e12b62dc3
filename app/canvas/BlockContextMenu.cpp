/*
 * Fills the context menu of one clicked block. addEntries resolves the block, adds the entries in
 * menu order and leaves the macro, page and thread parts to helpers, which look the module up
 * again and rely on its check that the block exists. Page, thread and delete entries keep the
 * block's id instead of a module and work out the affected blocks only when triggered. Those
 * changes to the project go through editStep, while the other entries only set editor state.
 */
#include "canvas/BlockContextMenu.h"

#include "canvas/CanvasContextMenu.h"
#include "canvas/EditStep.h"
#include "catalog/BlockCatalog.h"
#include "catalog/PlcProfiles.h"
#include "macros/CustomBlock.h"
#include "project/QvnModule.h"
#include "project/QvnProject.h"
#include "shell/EditorState.h"
#include "shell/QvnDocument.h"

#include <QAction>
#include <QMenu>

#include <optional>
#include <string>
#include <vector>

namespace tarvik {

namespace {

/// Sets an attribute on every affected block that still exists, as one edit step.
void setOnAffected(const CanvasMenuContext& context, std::int64_t moduleID,
                   const QString& actionName, const char* attribute, const std::string& value) {
    // Evaluated when the entry is triggered, so the selection of that moment counts, not the one
    // from when the menu was built.
    const std::set<std::int64_t> blocks = BlockContextMenu::affectedBlocks(context.state, moduleID);
    editStep(context.document, actionName, [&](QvnProject& project) {
        for (const std::int64_t id : blocks) {
            // The selection may hold an id the project no longer knows; such an id is skipped and
            // the others still change.
            if (const std::optional<QvnModule> module = project.module(id)) {
                module->node->setAttribute(value, attribute);
            }
        }
    });
}

} // namespace

std::set<std::int64_t> BlockContextMenu::affectedBlocks(const EditorState& state,
                                                        std::int64_t moduleID) {
    // With blocks 3 and 5 selected, a click on 5 yields both, while a click on 8 yields only 8.
    // The selection itself is not touched.
    if (state.selection().contains(moduleID)) {
        return state.selection();
    }
    return {moduleID};
}

void BlockContextMenu::addEntries(QMenu& menu, const CanvasMenuContext& context,
                                  std::int64_t moduleID) {
    const std::optional<QvnModule> module = context.document.project().module(moduleID);
    if (!module) {
        return;
    }
    // nullptr for a GUID the catalog does not know; such a block still gets the menu, only without
    // the macro entry and with an empty help type.
    const BlockDef* def = context.catalog.block(module->guid());
    // The lambdas run after this function has returned, so they hold a pointer to the state and
    // not the context parameter. The state must still exist when an entry is triggered.
    EditorState* state = &context.state;
    if (def != nullptr && def->type == "Macro" && module->node->attribute("MACRO_NAME")) {
        addMacroEntry(menu, context, moduleID);
        menu.addSeparator();
    }
    // The menu is the receiver of the connection, so the lambda is disconnected when the menu is
    // destroyed.
    QObject::connect(menu.addAction(QStringLiteral("Konfigurovat…")), &QAction::triggered, &menu,
                     [state, moduleID] { state->setConfigModule(ConfigTarget{moduleID}); });
    QObject::connect(menu.addAction(QStringLiteral("Co dělá tento blok (F2)")), &QAction::triggered,
                     &menu, [state, moduleID] { state->setExplainBlock(ConfigTarget{moduleID}); });
    // Copied into a string of its own so that the help entry does not depend on the catalog's
    // definition later.
    const std::optional<QString> type =
        def != nullptr ? std::optional(QString::fromStdString(def->type)) : std::nullopt;
    QObject::connect(menu.addAction(QStringLiteral("Nápověda k bloku (F1)")), &QAction::triggered,
                     &menu, [state, type] { state->setHelpBlock(type); });
    menu.addSeparator();
    addPages(menu, context, moduleID);
    addThreads(menu, context, moduleID);
    // Carries no block id: it only passes a request to the state, so affectedBlocks plays no part
    // here.
    QObject::connect(menu.addAction(QStringLiteral("Duplikovat")), &QAction::triggered, &menu,
                     [state] { state->requestDuplicate(); });
    menu.addSeparator();

    // The lambda needs a context that outlives this call, hence the copy; the parameter is only a
    // reference.
    const CanvasMenuContext captured = context;
    QObject::connect(
        menu.addAction(QStringLiteral("Smazat blok")), &QAction::triggered, &menu,
        [captured, moduleID] {
            const std::set<std::int64_t> blocks = affectedBlocks(captured.state, moduleID);
            editStep(captured.document, QStringLiteral("Smazat blok"), [&](QvnProject& project) {
                for (const std::int64_t id : blocks) {
                    project.removeModule(id);
                }
            });
            // The removed ids must not stay selected. Both settings are cleared even when the
            // clicked block was outside the selection.
            captured.state.setSelection({});
            captured.state.setSelectedModuleID(std::nullopt);
        });
}

void BlockContextMenu::addMacroEntry(QMenu& menu, const CanvasMenuContext& context,
                                     std::int64_t moduleID) {
    QvnProject& project = context.document.project();
    // The module is dereferenced without a check because addEntries calls this only after finding
    // it.
    const std::string macro = project.module(moduleID)->node->attribute("MACRO_NAME").value_or("");
    const QString name = QString::fromStdString(macro);
    EditorState* state = &context.state;
    // A macro with a custom block source opens in the custom block editor; for others the entry
    // leads to the macro's page.
    if (CustomBlock::source(macro, project)) {
        QObject::connect(menu.addAction(QStringLiteral("Upravit vlastní blok…")),
                         &QAction::triggered, &menu, [state, name] {
                             state->setCustomBlockEdit(
                                 CustomBlockTarget{.name = name, .everywhere = false});
                         });
    } else {
        // A macro's page is named with a leading asterisk, so the macro "Pump" opens the page
        // "*Pump".
        QObject::connect(menu.addAction(QStringLiteral("Vstoupit do makra")), &QAction::triggered,
                         &menu, [state, name] { state->setPage(QStringLiteral("*") + name); });
    }
}

void BlockContextMenu::addPages(QMenu& menu, const CanvasMenuContext& context,
                                std::int64_t moduleID) {
    QvnProject& project = context.document.project();
    const std::string own = project.module(moduleID)->page();
    QMenu* pages = menu.addMenu(QStringLiteral("Přesunout na list"));
    const CanvasMenuContext captured = context;
    for (const QvnPage& page : project.pages()) {
        const std::string caption = page.caption();
        // Macro pages are not offered as targets, nor is the page of the clicked block. Other
        // selected blocks are not consulted.
        if (page.isMacro() || caption == own) {
            continue;
        }
        QObject::connect(pages->addAction(QString::fromStdString(caption)), &QAction::triggered,
                         &menu, [captured, moduleID, caption] {
                             setOnAffected(captured, moduleID, QStringLiteral("Přesunout na list"),
                                           "PAGE", caption);
                             // The view follows the moved blocks to their new page.
                             captured.state.setPage(QString::fromStdString(caption));
                         });
    }
}

void BlockContextMenu::addThreads(QMenu& menu, const CanvasMenuContext& context,
                                  std::int64_t moduleID) {
    QvnProject& project = context.document.project();
    // A block without THREAD_ID reads as 0, which matches no entry because the numbers below start
    // at 1, so no thread is ticked.
    const std::int64_t current =
        project.module(moduleID)->node->intAttribute("THREAD_ID").value_or(0);
    QMenu* threads = menu.addMenu(QStringLiteral("Vlákno"));
    const CanvasMenuContext captured = context;
    const std::vector<std::string> names = threadNames(project);
    for (std::size_t k = 0; k < names.size(); ++k) {
        const QString name = QString::fromStdString(names[k]);
        // THREAD_ID counts from 1 while the names are indexed from 0: the first name is stored as
        // 1, the third as 3.
        const auto number = static_cast<std::int64_t>(k) + 1;
        const QString title = number == current ? QStringLiteral("✓ ") + name : name;
        QObject::connect(threads->addAction(title), &QAction::triggered, &menu,
                         [captured, moduleID, name, number] {
                             setOnAffected(captured, moduleID, QStringLiteral("Vlákno ") + name,
                                           "THREAD_ID", std::to_string(number));
                         });
    }
}

} // namespace tarvik

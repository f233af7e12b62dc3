/*
 * Carries out the page commands of a project window on the document. Each change follows one
 * pattern: copy the project root, change the project, and register the copy as the undo step.
 * Rename and delete run in two stages, where the first stores the caption and asks the user, and
 * the commit takes the stored caption, checks the request and applies it. Requests from the tabs
 * and the new-page command pass through a guard that turns exceptions into an editor message. The
 * shown page and the selection are updated along with the project.
 */
#include "shell/PageOperations.h"

#include "shell/EditorOptions.h"
#include "shell/EditorState.h"
#include "shell/PageList.h"
#include "shell/PageTabs.h"
#include "shell/QvnDocument.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>
#include <memory>

namespace tarvik {

namespace {

const QString macroMark = QStringLiteral("*");

// The text is read from the dialog's single line edit before the dialog is destroyed on return; a
// second line edit would make this lookup ambiguous.
std::optional<QString> execRenameDialog(QWidget* parent, const QString& name) {
    std::unique_ptr<QDialog> dialog(PageOperations::createRenameDialog(parent, name));
    if (dialog->exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return dialog->findChild<QLineEdit*>()->text();
}

// The answer is read from the button's role, so only the destructive button means yes; Cancel or a
// closed box means no.
bool execDeleteConfirmation(QWidget* parent, const QString& caption) {
    std::unique_ptr<QMessageBox> box(PageOperations::createDeleteConfirmation(parent, caption));
    box->exec();
    return box->clickedButton() != nullptr &&
           box->buttonRole(box->clickedButton()) == QMessageBox::DestructiveRole;
}

} // namespace

PageOperations::PageOperations(QvnDocument& document, EditorState& state, EditorOptions& options,
                               QWidget* window)
    : QObject(window), m_document(document), m_state(state),
      m_options(options), m_dialogs{execRenameDialog, execDeleteConfirmation,
                                    [] { QApplication::beep(); }} {
    // The menu command and the tabs' add button are the same operation.
    connect(&m_state, &EditorState::newPageRequestChanged, this,
            [this] { guarded([this] { addPage(); }); });
}

// The caption is captured by value, so the operation keeps its own copy while a dialog is open.
// Calling this twice for the same tabs would run each operation twice per request.
void PageOperations::connectTabs(PageTabs& tabs) {
    connect(&tabs, &PageTabs::addRequested, this, [this] { guarded([this] { addPage(); }); });
    connect(&tabs, &PageTabs::renameRequested, this,
            [this](const QString& c) { guarded([this, c] { rename(c); }); });
    connect(&tabs, &PageTabs::deleteRequested, this,
            [this](const QString& c) { guarded([this, c] { remove(c); }); });
    connect(&tabs, &PageTabs::toggleReadOnlyRequested, this, [this](const QString& c) {
        guarded([this, c] { togglePageFlag(Flag::readOnly, c); });
    });
    connect(&tabs, &PageTabs::toggleHiddenRequested, this,
            [this](const QString& c) { guarded([this, c] { togglePageFlag(Flag::hidden, c); }); });
}

void PageOperations::addPage() {
    // Undo needs the state before the change, so the copy comes first.
    XmlNodePtr before = m_document.project().root()->copy();
    const QString caption = QString::fromStdString(m_document.project().addPage());
    m_document.registerUndo(before, QStringLiteral("Nový list"));
    m_state.setPage(caption);
    // The old selection belongs to the page that was shown before, so it is dropped with the
    // switch.
    clearSelection();
}

// The new value is the negation of the flag as the project holds it now, so two calls in a row
// restore the first state, with two undo steps.
void PageOperations::togglePageFlag(Flag flag, const QString& caption) {
    QvnProject& project = m_document.project();
    XmlNodePtr before = project.root()->copy();
    const std::string page = caption.toStdString();
    if (flag == Flag::readOnly) {
        project.setPageReadOnly(page, !project.isPageReadOnly(page));
        m_document.registerUndo(before, QStringLiteral("Jen pro čtení"));
    } else {
        project.setPageHidden(page, !project.isPageHidden(page));
        m_document.registerUndo(before, QStringLiteral("Skrýt list"));
    }
}

void PageOperations::rename(const QString& caption) {
    // The stored caption marks a rename in progress, and without it the commit does nothing. The
    // new name starts as the current one, which the dialog then shows.
    m_renaming = caption;
    m_newName = caption;
    std::optional<QString> answer = m_dialogs.askNewName(window(), m_newName);
    if (!answer) {
        m_renaming.reset();
        return;
    }
    m_newName = *answer;
    commitRename();
}

void PageOperations::commitRename() {
    if (!m_renaming) {
        return;
    }
    const QString oldName = *m_renaming;
    // Cleared before the checks, so a refused name also ends the rename, and a repeated commit has
    // no effect.
    m_renaming.reset();

    const QString newName = trimSpaces(m_newName);
    // This must come before the search for taken names, since the page's own caption is among them
    // and would be refused with a sound.
    if (newName == oldName) {
        return;
    }
    QvnProject& project = m_document.project();
    bool taken = false;
    // The search covers all pages of the project, including hidden ones and code pages that the
    // window does not list.
    for (const QvnPage& page : project.pages()) {
        taken = taken || QString::fromStdString(page.caption()) == newName;
    }
    // A macro page is known by its "*": changing it would cut the blocks that call the macro off
    // their page, or make a plain page a macro nothing calls.
    const bool kindChanged = oldName.startsWith(macroMark) != newName.startsWith(macroMark);
    // A lone "*" would be a macro without a name. Renaming "*Makro1" to "Makro1" is refused as a
    // change of kind, while "*Pump" passes if it is free.
    if (newName.isEmpty() || newName == macroMark || taken || kindChanged) {
        m_dialogs.alert();
        return;
    }

    XmlNodePtr before = project.root()->copy();
    project.renamePage(oldName.toStdString(), newName.toStdString());
    // Before the step is registered, so that the window never sees its shown page missing.
    if (m_state.page() == oldName) {
        m_state.setPage(newName);
    }
    m_document.registerUndo(before, QStringLiteral("Přejmenovat list"));
}

void PageOperations::remove(const QString& caption) {
    m_deleting = caption;
    if (!m_dialogs.confirmDelete(window(), caption)) {
        m_deleting.reset();
        return;
    }
    commitDelete();
}

void PageOperations::commitDelete() {
    if (!m_deleting) {
        return;
    }
    const QString caption = *m_deleting;
    // Cleared before the page count is checked, so a refusal also ends the pending deletion.
    m_deleting.reset();

    QvnProject& project = m_document.project();
    // Listed pages are counted, not all pages: with one visible page and two hidden ones that are
    // not shown, the size is 1 and the deletion is refused.
    if (listedPages(project, m_options.showHiddenPages()).size() < 2) {
        m_dialogs.alert();
        return;
    }
    XmlNodePtr before = project.root()->copy();
    project.removePage(caption.toStdString());
    // Before the step is registered, so that the window never sees its shown page missing.
    if (m_state.page() == caption) {
        // The list is read again after the removal, so the deleted page cannot be picked. With A,
        // B and C listed and B shown, deleting B shows A.
        const QStringList pages = listedPages(project, m_options.showHiddenPages());
        m_state.setPage(pages.isEmpty() ? QString() : pages.constFirst());
    }
    clearSelection();
    m_document.registerUndo(before, QStringLiteral("Smazat list"));
}

QDialog* PageOperations::createRenameDialog(QWidget* parent, const QString& name) {
    auto* dialog = new QDialog(parent);
    dialog->setWindowTitle(QStringLiteral("Přejmenovat list"));
    auto* layout = new QVBoxLayout(dialog);
    auto* field = new QLineEdit(name, dialog);
    field->setPlaceholderText(QStringLiteral("Název"));
    // The whole name starts selected, so typing replaces it.
    field->selectAll();
    layout->addWidget(field);
    auto* buttons = new QDialogButtonBox(dialog);
    QPushButton* commit =
        buttons->addButton(QStringLiteral("Přejmenovat"), QDialogButtonBox::AcceptRole);
    commit->setDefault(true);
    buttons->addButton(QStringLiteral("Zrušit"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    return dialog;
}

// Plain text keeps a caption that contains markup from being rendered as formatting.
QMessageBox* PageOperations::createDeleteConfirmation(QWidget* parent, const QString& caption) {
    auto* box = new QMessageBox(parent);
    box->setTextFormat(Qt::PlainText);
    box->setText(QStringLiteral("Smazat list „") + caption +
                 QStringLiteral("“ včetně všech bloků?"));
    box->addButton(QStringLiteral("Smazat list"), QMessageBox::DestructiveRole);
    // Cancel is the default, so pressing Enter straight away does not delete the page.
    box->setDefaultButton(box->addButton(QMessageBox::Cancel));
    return box;
}

// Only the ends are trimmed: "  Pump 2 " becomes "Pump 2" with its inner space kept. For text of
// spaces alone, begin reaches end and the result is empty, which the rename refuses.
QString PageOperations::trimSpaces(const QString& text) {
    auto isSpace = [](QChar c) {
        return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
    };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isSpace(text.at(begin))) {
        ++begin;
    }
    while (end > begin && isSpace(text.at(end - 1))) {
        --end;
    }
    return text.mid(begin, end - begin);
}

QWidget* PageOperations::window() const {
    return qobject_cast<QWidget*>(parent());
}

// Both values are reset together, so no inspected block remains once the selection is empty.
void PageOperations::clearSelection() {
    m_state.setSelection({});
    m_state.setSelectedModuleID(std::nullopt);
}

// Catches what derives from std::exception and reads its message as UTF-8.
void PageOperations::guarded(const std::function<void()>& operation) {
    try {
        operation();
    } catch (const std::exception& error) {
        m_state.setEditorMessage(QString::fromUtf8(error.what()));
    }
}

} // namespace tarvik

/*
 * Builds the saved blocks' part of the library palette and passes the user's commands on to
 * SavedBlocks, which holds the list, the sign-in state, the busy names and the last message.
 * Widgets are built from that state on each addTo() call, and signature() condenses the same state
 * so that the palette can tell when to rebuild. Commands that finish later report through
 * callbacks, which hand a macro to place or an error text to EditorState. Handlers work on copies
 * of a block, because the list may be reloaded while a row or menu is still open.
 */
#include "shell/SavedBlockSection.h"

#include "shell/EditorState.h"
#include "shell/LibraryPalette.h"
#include "shell/ProjectBlockRow.h"
#include "shell/QvnDocument.h"
#include "shell/SavedBlocks.h"
#include "shell/SymbolIcon.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace tarvik {

namespace {

QColor rowColor(const SavedBlock& block) {
    // Any kind other than "custom" is drawn as a macro.
    return block.kind == QLatin1String("custom") ? LibraryPalette::customColor()
                                                 : LibraryPalette::macroColor();
}

QString payload(const SavedBlock& block) {
    // The upper-casing applies to the UUID alone, so the prefix stays lower case: an id starting
    // with 3f2a gives "saved:3F2A…", without braces.
    return QStringLiteral("saved:") + block.id.toString(QUuid::WithoutBraces).toUpper();
}

QLabel* captionText(const QString& text) {
    auto* label = new QLabel(text);
    QFont font = label->font();
    font.setPixelSize(11);
    label->setFont(font);
    // A palette role and not a fixed colour, so the caption follows the light or dark theme.
    label->setForegroundRole(QPalette::PlaceholderText);
    label->setWordWrap(true);
    label->setContentsMargins(2, 0, 2, 0);
    label->setObjectName(QStringLiteral("savedState"));
    return label;
}

QToolButton* symbolButton(const QString& symbol, const QString& toolTip) {
    auto* button = new QToolButton;
    button->setIcon(symbolIcon(symbol));
    button->setIconSize(QSize(10, 10));
    button->setAutoRaise(true);
    button->setToolTip(toolTip);
    return button;
}

bool execConfirmDelete(QWidget* parent, const SavedBlock& block) {
    QMessageBox box(QMessageBox::Warning,
                    QStringLiteral("Smazat ") + block.name + QStringLiteral(" z Moje bloky?"),
                    QStringLiteral("Smazat ") + block.name + QStringLiteral(" z Moje bloky?"),
                    QMessageBox::NoButton, parent);
    // The block's name is free text. Without this, Qt would guess the format, and a name that
    // looks like HTML would be rendered as markup.
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(QStringLiteral("Blok zmizí z Tarvik Cloudu a z knihovny tvých "
                                          "projektů. Projekty, které ho už mají, si svou kopii "
                                          "nechají."));
    QPushButton* remove = box.addButton(QStringLiteral("Smazat"), QMessageBox::DestructiveRole);
    box.addButton(QStringLiteral("Zrušit"), QMessageBox::RejectRole);
    box.exec();
    // Closing the box with Escape counts as the reject button, so it does not delete.
    return box.clickedButton() == remove;
}

std::optional<QString> execAskName(QWidget* parent, const SavedBlock& block) {
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Přejmenovat blok"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* message = new QLabel(QStringLiteral("Blok se přejmenuje v Moje bloky i v tomto "
                                              "projektu. Kopie v ostatních projektech si nechají "
                                              "svůj název."));
    message->setWordWrap(true);
    layout->addWidget(message);
    auto* field = new QLineEdit(block.name);
    field->setPlaceholderText(QStringLiteral("Název"));
    layout->addWidget(field);
    auto* buttons = new QDialogButtonBox;
    buttons->addButton(QStringLiteral("Přejmenovat"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Zrušit"), QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    // The text is returned as typed, even when empty or unchanged; no value means cancelled, which
    // is a different answer from an empty name.
    return field->text();
}

} // namespace

// The palette is the QObject parent, so the section is destroyed with it. Both connections use the
// section as context and end at that moment, although the document and the saved list may live on.
SavedBlockSection::SavedBlockSection(QvnDocument& document, EditorState& state, SavedBlocks& saved,
                                     QWidget* palette)
    : QObject(palette), m_document(document), m_state(state),
      m_saved(saved), m_dialogs{execConfirmDelete, execAskName} {
    // Signing out empties the list; signing in shows the account's list.
    connect(&m_saved, &SavedBlocks::signedInChanged, this, [this] { m_saved.refresh(false); });
    // The revision also rises on undo and redo, so linked macros are checked again after those
    // too.
    connect(&m_document, &QvnDocument::revisionChanged, this,
            [this] { m_saved.scheduleLinkCheck(m_document); });
    m_saved.refresh(false);
}

QWidget* SavedBlockSection::palette() const {
    // The constructor accepts nothing but a QWidget as parent; the cast is needed because parent()
    // returns a plain QObject.
    return qobject_cast<QWidget*>(parent());
}

// Expects a query already prepared by LibraryPalette::query(), as addTo() does with the raw search
// text. The result holds copies, so it stays valid when the list is reloaded.
std::vector<SavedBlock> SavedBlockSection::matchingBlocks(const QString& query) const {
    std::vector<SavedBlock> found;
    for (const SavedBlock& block : m_saved.blocks()) {
        if (LibraryPalette::matches(block.name, query)) {
            found.push_back(block);
        }
    }
    return found;
}

QStringList SavedBlockSection::signature(const QString& query) const {
    // The first four entries have fixed places, and a state that does not apply leaves an empty
    // string, so two different states cannot shift into the same list. Signed in with three
    // blocks, no loading and no message gives "in", "", "", "3", followed by five strings for each
    // matching block.
    QStringList parts{m_saved.signedIn() ? QStringLiteral("in") : QStringLiteral("out"),
                      m_saved.loading() ? QStringLiteral("loading") : QString(),
                      m_saved.message().value_or(QString()),
                      QString::number(m_saved.blocks().size())};
    for (const SavedBlock& block : matchingBlocks(query)) {
        parts << block.id.toString() << block.name << block.summary << block.kind
              << (m_saved.busy().contains(block.name) ? QStringLiteral("busy") : QString());
    }
    return parts;
}

void SavedBlockSection::addTo(QVBoxLayout& rows, const QString& search) {
    const std::vector<SavedBlock> shown = matchingBlocks(LibraryPalette::query(search));
    // Leaves before the header is added, so a search without a hit shows no empty section. This
    // also hides the sign-in hint and the message line during such a search.
    if (!search.isEmpty() && shown.empty()) {
        return;
    }
    rows.addWidget(createHeader());
    if (!m_saved.signedIn()) {
        rows.addWidget(captionText(QStringLiteral("Přihlas se k Tarvik ID a ukládej si makra a "
                                                  "vlastní bloky pro všechny projekty.")));
    } else if (m_saved.blocks().empty()) {
        rows.addWidget(captionText(
            m_saved.loading() ? QStringLiteral("Načítám…")
                              : QStringLiteral("Zatím žádné. Při vytváření makra nebo "
                                               "bloku zvol „Pro všechny moje projekty“.")));
    }
    for (const SavedBlock& block : shown) {
        rows.addWidget(createRow(block));
    }
    if (m_saved.message()) {
        rows.addWidget(createMessageLine(*m_saved.message()));
    }
}

QWidget* SavedBlockSection::createHeader() {
    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("savedHeader"));
    auto* line = new QHBoxLayout(header);
    line->setContentsMargins(0, 0, 0, 0);
    // The stretch of 1 gives the title the spare width and pushes the refresh button to the right
    // edge.
    line->addWidget(LibraryPalette::createSectionHeader(QStringLiteral("Moje bloky")), 1);
    if (m_saved.signedIn()) {
        QToolButton* refresh = symbolButton(QStringLiteral("arrow.clockwise"),
                                            QStringLiteral("Načíst znovu z Tarvik Cloudu"));
        refresh->setObjectName(QStringLiteral("savedRefresh"));
        connect(refresh, &QToolButton::clicked, this, [this] { m_saved.refresh(true); });
        line->addWidget(refresh, 0, Qt::AlignBottom);
    }
    return header;
}

QWidget* SavedBlockSection::createRow(const SavedBlock& block) {
    const QColor color = rowColor(block);
    // While an operation on this name runs, the cloud symbol gives way to arrows. The busy set is
    // keyed by name, so signature() includes the same test and the symbol changes back after the
    // operation.
    auto* row = new ProjectBlockRow(block.name, block.summary, color,
                                    m_saved.busy().contains(block.name)
                                        ? QStringLiteral("arrow.triangle.2.circlepath")
                                        : QStringLiteral("icloud"));
    row->setItem(payload(block));
    row->setToolTip(QStringLiteral("Přetáhni na list, nebo dvojklik – do projektu se přidá kopie "
                                   "bloku"));
    row->setPreview(block.name, color);
    row->setDoubleClick([this, block] { insert(block); });
    // Without this policy Qt does not emit customContextMenuRequested.
    row->setContextMenuPolicy(Qt::CustomContextMenu);
    // The row is the context object here, so the handler goes away with the row it points to.
    connect(row, &QWidget::customContextMenuRequested, row, [this, row, block](const QPoint& at) {
        QMenu* menu = createRowMenu(block, row);
        // popup() returns at once and the menu stays open, so it has to delete itself on closing;
        // otherwise each right click would leave another menu under the row until the row is
        // destroyed.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(row->mapToGlobal(at));
    });
    return row;
}

QWidget* SavedBlockSection::createMessageLine(const QString& message) {
    auto* line = new QWidget;
    line->setObjectName(QStringLiteral("savedMessage"));
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->setSpacing(4);
    auto* symbol = new QLabel;
    symbol->setPixmap(symbolIcon(QStringLiteral("exclamationmark.triangle")).pixmap(12, 12));
    layout->addWidget(symbol, 0, Qt::AlignTop);
    QLabel* text = captionText(message);
    // Replaces the dimmed role set by captionText(), so an error reads as normal text and not as a
    // hint.
    text->setForegroundRole(QPalette::WindowText);
    layout->addWidget(text, 1, Qt::AlignTop);
    QToolButton* close = symbolButton(QStringLiteral("xmark"), QString());
    // The message is cleared in SavedBlocks, not just hidden here, because the next rebuild would
    // otherwise show it again.
    connect(close, &QToolButton::clicked, this, [this] { m_saved.setMessage(std::nullopt); });
    layout->addWidget(close, 0, Qt::AlignTop);
    return line;
}

std::optional<QString> SavedBlockSection::linkBadge(const QString& macroName) const {
    // The link in the project is enough for a badge: a macro linked to a block that is not in the
    // current list still gets one.
    if (!SavedBlockLink::read(m_document.project(), macroName)) {
        return std::nullopt;
    }
    return m_saved.hasNewerVersion(macroName, m_document.project())
               ? QStringLiteral("arrow.down.circle")
               : QStringLiteral("icloud");
}

void SavedBlockSection::addLinkEntries(QMenu& menu, const QString& macroName) {
    QvnProject& project = m_document.project();
    const std::optional<SavedBlockLink> link = SavedBlockLink::read(project, macroName);
    // Being linked is not enough here: the block must also be in the list. A macro linked to a
    // block that is not listed falls through to the entry that saves it for all projects, like an
    // unlinked one.
    if (link && m_saved.block(link->id)) {
        if (m_saved.hasNewerVersion(macroName, project)) {
            menu.addAction(QStringLiteral("Aktualizovat z Moje bloky"), this,
                           [this, macroName] { m_saved.update(macroName, m_document); });
            // Asked just when a newer version exists, where the user has to choose between two
            // diverging copies. A newer version alone gives the update entry, local changes on top
            // of it give both, and a copy with no newer version gets no entry.
            if (m_saved.isModified(macroName, m_document)) {
                menu.addAction(QStringLiteral("Uložit tuto verzi do Moje bloky"), this,
                               [this, macroName] { m_saved.saveChanges(macroName, m_document); });
            }
        }
        return;
    }
    menu.addAction(QStringLiteral("Uložit pro všechny projekty (Moje bloky)…"), this,
                   [this, macroName] { saveForAll(macroName); });
}

// The caller decides how long the menu lives, through the parent and any delete-on-close
// attribute.
QMenu* SavedBlockSection::createRowMenu(const SavedBlock& block, QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->addAction(QStringLiteral("Vložit na list"), this, [this, block] { insert(block); });
    menu->addAction(QStringLiteral("Přejmenovat…"), this, [this, block] { rename(block); });
    menu->addSeparator();
    menu->addAction(QStringLiteral("Smazat z Moje bloky…"), this, [this, block] { remove(block); });
    return menu;
}

void SavedBlockSection::insert(const SavedBlock& block) {
    // The palette may be gone when a download finishes.
    QPointer<SavedBlockSection> self(this);
    // The callback may run long after this call, so it holds a QPointer, which turns null when the
    // section is destroyed, and not a bare this.
    m_saved.insert(block, m_document, [self](const std::optional<QString>& macro) {
        if (!self) {
            return;
        }
        if (macro) {
            self->m_state.setPendingMacro(macro);
        } else if (self->m_saved.message()) {
            self->m_state.setEditorMessage(self->m_saved.message());
        }
    });
}

void SavedBlockSection::remove(const SavedBlock& block) {
    // The dialog is called through m_dialogs, so a replaced function can answer without opening a
    // window.
    if (m_dialogs.confirmDelete(palette(), block)) {
        m_saved.remove(block);
    }
}

void SavedBlockSection::rename(const SavedBlock& block) {
    // Just a cancelled dialog stops here; an empty name is passed on to SavedBlocks.
    if (const std::optional<QString> name = m_dialogs.askName(palette(), block)) {
        m_saved.rename(block, *name, m_document);
    }
}

void SavedBlockSection::saveForAll(const QString& macroName) {
    // Asked before anything starts, so the user gets the reason at once and no save is begun.
    if (const std::optional<QString> reason = m_saved.unavailableReason()) {
        m_state.setEditorMessage(reason);
        return;
    }
    QPointer<SavedBlockSection> self(this);
    m_saved.save(macroName, m_document, [self](bool saved) {
        // Success needs no step here. A failure is sent to the editor because the command comes
        // from a macro row, and the section with its own message line may be hidden by a search.
        if (self && !saved && self->m_saved.message()) {
            self->m_state.setEditorMessage(self->m_saved.message());
        }
    });
}

} // namespace tarvik

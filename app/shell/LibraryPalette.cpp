/*
 * Builds the searchable block list and turns clicks on its rows into requests on the editor state.
 * Changes of the document, the search text, the saved blocks or the extensions lead to rebuild,
 * which describes the rows as a list of strings and returns early when that equals the list last
 * drawn. Otherwise it fills a new content widget section by section through m_rows and puts it
 * into the scroll area. The methods that change the project copy its XML root first and register
 * that copy for undo afterwards.
 */
#include "shell/LibraryPalette.h"

#include "catalog/PlcProfiles.h"
#include "compiler/BlockAvailability.h"
#include "extensions/ExtensionLibrary.h"
#include "shell/EditorColors.h"
#include "shell/EditorState.h"
#include "shell/ExtensionNoticeBar.h"
#include "shell/ExtensionStore.h"
#include "shell/FocusInView.h"
#include "shell/LibraryRow.h"
#include "shell/NewBlockFlow.h"
#include "shell/ProjectBlockRow.h"
#include "shell/QvnDocument.h"
#include "shell/SavedBlockSection.h"
#include "shell/SavedBlocks.h"
#include "shell/SymbolIcon.h"
#include "shell/WindowShortcutPassage.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace tarvik {

namespace {

const QString microbitCategory = QStringLiteral("Tarvik/micro:bit");
const QString cutebotCategory = QStringLiteral("Tarvik/Cutebot Pro");
// A page text that starts with this line marks its page as a custom code block; see
// customBlockNames.
const QString codeNoteHeader = QStringLiteral("// Tarvik: vlastní blok (kód)");
const QColor teal = LibraryPalette::macroColor();
const QColor pink = LibraryPalette::customColor();

// A tab is a control character in Unicode, not a space separator, so it is tested on its own. A
// no-break space counts as blank, a line feed does not.
bool isBlank(QChar c) {
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

QString lowerCase(const std::string& text) {
    return QString::fromStdString(text).toLower();
}

std::string text(const QString& value) {
    return value.toStdString();
}

/// The profiles the installed package of an extension allows its blocks on.
std::optional<std::vector<std::string>> packageProfiles(std::string_view addon) {
    const auto package = ExtensionLibrary::shared().package(addon);
    // No package gives nullopt, which stays distinct from a package whose profile list is empty.
    return package ? std::optional(package->manifest.profiles) : std::nullopt;
}

// Without a store the set is empty, and catalogGroups then leaves out every block that names an
// extension.
std::set<std::string> installedExtensions() {
    const ExtensionStore* store = ExtensionStore::shared();
    return store != nullptr ? store->installed() : std::set<std::string>{};
}

void moveToFront(std::vector<BlockCatalog::Group>& groups, const QString& category) {
    const auto found = std::find_if(groups.begin(), groups.end(), [&](const auto& group) {
        return QString::fromStdString(group.first) == category;
    });
    if (found != groups.end()) {
        // Moves one group and keeps the order of the others: with C found, A B C D becomes C A B
        // D. A category that is not in the list changes nothing.
        std::rotate(groups.begin(), found, found + 1);
    }
}

} // namespace

// The document, state, catalogue and profiles are kept as references and must outlive the palette.
// The first rebuild comes last because it needs the scroll area and the saved section.
LibraryPalette::LibraryPalette(QvnDocument& document, EditorState& state,
                               const BlockCatalog& catalog, const PlcProfiles& profiles,
                               QWidget* parent)
    : QWidget(parent), m_document(document), m_state(state), m_catalog(catalog),
      m_profiles(profiles), m_search(new QLineEdit(this)), m_scroll(new QScrollArea(this)),
      m_newBlocks(new NewBlockFlow(document, state, SavedBlocks::shared(), this)),
      m_savedSection(new SavedBlockSection(document, state, SavedBlocks::shared(), this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* title = new QLabel(QStringLiteral("Knihovna"), this);
    QFont titleFont = title->font();
    titleFont.setPixelSize(13);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    title->setContentsMargins(8, 8, 8, 4);
    layout->addWidget(title);

    m_search->setPlaceholderText(QStringLiteral("Hledat blok"));
    m_search->setClearButtonEnabled(true);
    // The field has the focus right after start; the window's keys must still work.
    new WindowShortcutPassage(*m_search);
    // Set before textChanged is connected, so restoring the search text does not write it back to
    // the state.
    m_search->setText(m_state.librarySearch());
    auto* searchBox = new QVBoxLayout;
    searchBox->setContentsMargins(8, 0, 8, 6);
    searchBox->addWidget(m_search);
    layout->addLayout(searchBox);

    // The content takes the width of the viewport, which is why the horizontal scroll bar can stay
    // off.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    keepFocusInView(*m_scroll);
    // The only stretch factor in this column: the list takes the spare height, and the title,
    // search field and store button keep theirs.
    layout->addWidget(m_scroll, 1);

    layout->addWidget(new ExtensionNoticeBar(ExtensionStore::shared(), this));
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    layout->addWidget(divider);
    auto* store = new QToolButton(this);
    store->setText(QStringLiteral("Rozšíření"));
    store->setIcon(symbolIcon(QStringLiteral("puzzle.extension")));
    store->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    store->setAutoRaise(true);
    store->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    store->setToolTip(
        QStringLiteral("Obchod s rozšířeními – další bloky, např. pro robota Cutebot Pro"));
    store->setContentsMargins(12, 8, 12, 8);
    // A project without a PROFILE attribute passes an empty string. storeRequested is emitted
    // whether or not a store exists, so a listener hears of the click in both cases.
    connect(store, &QToolButton::clicked, this, [this] {
        if (ExtensionStore* extensions = ExtensionStore::shared()) {
            extensions->openStore(window(), QString::fromStdString(
                                                m_document.project().root()->attribute("PROFILE")
                                                    .value_or("")));
        }
        emit storeRequested();
    });
    layout->addWidget(store);
    if (ExtensionStore* extensions = ExtensionStore::shared()) {
        connect(extensions, &ExtensionStore::installedChanged, this, &LibraryPalette::rebuild);
        // Connected before rebuild on the same signal. Qt calls slots in the order of connection,
        // so the pins are brought up to date before the rows that show them are drawn.
        connect(extensions, &ExtensionStore::generationChanged, this,
                &LibraryPalette::refreshExtensionBlocks);
        connect(extensions, &ExtensionStore::generationChanged, this, &LibraryPalette::rebuild);
    }

    // Field and state follow each other: typing writes the state, whose change signal then redraws
    // the list.
    connect(m_search, &QLineEdit::textChanged, this,
            [this](const QString& value) { m_state.setLibrarySearch(value); });
    connect(&m_state, &EditorState::librarySearchChanged, this, [this] {
        // setText moves the cursor to the end and clears the field's undo history, so it must not
        // run when the text came from the field itself.
        if (m_search->text() != m_state.librarySearch()) {
            m_search->setText(m_state.librarySearch());
        }
        rebuild();
    });
    connect(&m_document, &QvnDocument::revisionChanged, this, &LibraryPalette::rebuild);

    // The buttons only emit these signals; the palette listens to its own signals here, and others
    // can connect to the same ones.
    connect(this, &LibraryPalette::newMacroRequested, m_newBlocks,
            [this] { m_newBlocks->start(NewBlockFlow::Kind::macro); });
    connect(this, &LibraryPalette::newCustomBlockRequested, m_newBlocks,
            [this] { m_newBlocks->start(NewBlockFlow::Kind::custom); });
    connect(m_newBlocks, &NewBlockFlow::accountWindowRequested, this,
            &LibraryPalette::accountWindowRequested);
    SavedBlocks& saved = SavedBlocks::shared();
    // The braced list needs one common type, so only signals of SavedBlocks with the same
    // parameters fit in it. A signal that leaves the section's signature unchanged redraws
    // nothing, as rebuild compares before drawing.
    for (auto changed :
         {&SavedBlocks::signedInChanged, &SavedBlocks::blocksChanged, &SavedBlocks::loadingChanged,
          &SavedBlocks::messageChanged, &SavedBlocks::busyChanged}) {
        connect(&saved, changed, this, &LibraryPalette::rebuild);
    }
    rebuild();
}

// Blanks inside the text stay: a search of two spaces, "Timer ON" and a tab becomes "timer on".
// For a text of blanks alone, begin reaches end, the second loop does not run and the result is
// empty.
QString LibraryPalette::query(const QString& search) {
    qsizetype begin = 0;
    qsizetype end = search.size();
    while (begin < end && isBlank(search.at(begin))) {
        ++begin;
    }
    while (end > begin && isBlank(search.at(end - 1))) {
        --end;
    }
    return search.mid(begin, end - begin).toLower();
}

// Only the name is lower-cased here; the second argument must already have passed through query,
// or capitals in it would match nothing.
bool LibraryPalette::matches(const QString& name, const QString& query) {
    return query.isEmpty() || name.toLower().contains(query);
}

// Works in two passes, first by availability and then by search text, and drops a group that has
// no blocks left in either pass. An empty query skips the second pass.
std::vector<BlockCatalog::Group> LibraryPalette::catalogGroups(
    QvnProject& project, const QString& search, const BlockCatalog& catalog,
    const PlcProfiles& profiles, const std::set<std::string>& installed) {
    const std::string profile = project.root()->attribute("PROFILE").value_or("");
    const QString q = query(search);
    std::vector<BlockCatalog::Group> shown;
    for (BlockCatalog::Group& group : catalog.groups()) {
        std::vector<BlockDef> kept;
        for (BlockDef& block : group.second) {
            // An extension's blocks only while the account has it installed.
            if ((!block.addon || installed.contains(*block.addon)) &&
                BlockAvailability::isOffered(block, profile, profiles, packageProfiles)) {
                kept.push_back(std::move(block));
            }
        }
        if (!kept.empty()) {
            shown.emplace_back(std::move(group.first), std::move(kept));
        }
    }
    // The canonical name is compared, so another name that canonicalName maps to this profile gets
    // the same order.
    if (profiles.canonicalName(profile) == "Tarvik micro:bit") {
        // The group moved last ends up first, so the order becomes micro:bit, Cutebot Pro, then
        // the rest. Swapping the two calls would swap the groups.
        moveToFront(shown, cutebotCategory);
        moveToFront(shown, microbitCategory);
    }
    if (q.isEmpty()) {
        return shown;
    }
    // A block stays if any one of the three texts contains the query. Groups and blocks keep the
    // order set above.
    std::vector<BlockCatalog::Group> found;
    for (BlockCatalog::Group& group : shown) {
        std::erase_if(group.second, [&](const BlockDef& block) {
            return !lowerCase(block.type).contains(q) && !lowerCase(block.title).contains(q) &&
                   !lowerCase(block.description).contains(q);
        });
        if (!group.second.empty()) {
            found.push_back(std::move(group));
        }
    }
    return found;
}

QString LibraryPalette::groupTitle(const QString& category) {
    if (category == microbitCategory) {
        return QStringLiteral("BBC micro:bit V2");
    }
    if (category == cutebotCategory) {
        return QStringLiteral("Cutebot Pro (rozšíření)");
    }
    // "I/O" is one name that holds the separator, not a path: a category whose whole text has
    // a colour of its own is shown as it is. A path takes its colour from its last piece.
    const QString last = category.section(QLatin1Char('/'), -1);
    // Without a slash the last piece is the whole text, so the colours agree and the replacement
    // below finds nothing. For "A/B" the title is "A › B" when "A/B" and "B" have the same colour,
    // and stays "A/B" when they differ.
    if (EditorColors::categoryColor(category) != EditorColors::categoryColor(last)) {
        return category;
    }
    QString title = category;
    return title.replace(QLatin1Char('/'), QStringLiteral(" › "));
}

// A page counts as a code block if its caption starts with "*" and either the page has a
// TARVIK_CODE attribute or a text placed on it starts with the code header. The texts are
// collected first, so each page needs only one lookup.
QStringList LibraryPalette::customBlockNames(QvnProject& project) {
    std::set<std::string> codePages;
    for (const QvnGraphic& graphic : project.graphics()) {
        const auto note = graphic.node->attribute("TEXT");
        if (graphic.node->intAttribute("TYPE") == graphicTypeNumber(GraphicKind::text) && note &&
            QString::fromStdString(*note).startsWith(codeNoteHeader)) {
            codePages.insert(graphic.node->attribute("PAGE").value_or(""));
        }
    }
    std::vector<std::string> names;
    for (const QvnPage& page : project.pages()) {
        const std::string caption = page.caption();
        // The set holds PAGE values, so the caption is looked up with its "*"; the star is cut off
        // only for the resulting name.
        if (caption.starts_with('*') &&
            (page.node->attribute("TARVIK_CODE") || codePages.contains(caption))) {
            // UTF-8 bytes sort in code point order.
            names.push_back(text(QString::fromStdString(caption.substr(1))
                                     .normalized(QString::NormalizationForm_C)));
        }
    }
    std::sort(names.begin(), names.end());
    // unique removes only neighbours, so it relies on the sort. Composed and decomposed spellings
    // of one name are already equal after the normalisation above and leave one entry.
    names.erase(std::unique(names.begin(), names.end()), names.end());
    QStringList result;
    for (const std::string& name : names) {
        result.append(QString::fromStdString(name));
    }
    return result;
}

QString LibraryPalette::macroDetail(QvnProject& project, const QString& name,
                                    const CatalogView& catalog) {
    const MacroInterface pins = project.macroPins(text(name), catalog);
    const auto joined = [](const std::vector<MacroPin>& list) {
        QStringList names;
        for (const MacroPin& pin : list) {
            names.append(QString::fromStdString(pin.name));
        }
        return names.join(QStringLiteral(", "));
    };
    // Inputs a and b with output y give "a, b → y"; a side without pins is empty and the arrow
    // stays.
    return joined(pins.inputs) + QStringLiteral(" → ") + joined(pins.outputs);
}

// Custom code blocks are left out because they have a section of their own, and a name should not
// be listed in both.
QStringList LibraryPalette::projectMacros() const {
    const QStringList custom = customBlockNames(m_document.project());
    const QString q = query(m_state.librarySearch());
    QStringList names;
    for (const std::string& macro : m_document.project().macroNames()) {
        const QString name = QString::fromStdString(macro);
        if (!custom.contains(name) && matches(name, q)) {
            names.append(name);
        }
    }
    return names;
}

// Filters without sorting again, so the rows keep the code point order of customBlockNames.
QStringList LibraryPalette::customBlocks() const {
    const QString q = query(m_state.librarySearch());
    QStringList names;
    for (const QString& name : customBlockNames(m_document.project())) {
        if (matches(name, q)) {
            names.append(name);
        }
    }
    return names;
}

void LibraryPalette::deleteMacro(const QString& name) {
    QvnProject& project = m_document.project();
    // Taken before the first removal, because this copy is the state that undo returns to.
    XmlNodePtr before = project.root()->copy();
    const std::string macro = text(name);
    const std::string page = "*" + macro;
    std::vector<std::int64_t> doomed;
    for (const QvnModule& module : project.modules()) {
        // For the name "Add" this collects the blocks on page "*Add" and, on whichever page they
        // stand, the blocks of kind 3 whose MACRO_NAME is "Add". The kind test keeps other blocks
        // that carry the same attribute value.
        if (module.page() == page ||
            (module.node->attribute("MACRO_NAME") == macro && module.kind(m_catalog) == 3)) {
            doomed.push_back(module.id());
        }
    }
    // Removal waits until the walk over the modules has ended, so the list is not changed while it
    // is being read. Ids are kept rather than references for the same reason.
    for (const std::int64_t id : doomed) {
        project.removeModule(id);
    }
    project.removePage(page);
    m_document.registerUndo(std::move(before), QStringLiteral("Smazat blok ") + name);
}

void LibraryPalette::rebuild() {
    // Most revisions (a block moved on the canvas) change nothing listed here; redrawing then
    // would only throw the list back to its top.
    QvnProject& project = m_document.project();
    const QStringList macros = projectMacros();
    const QStringList custom = customBlocks();
    // Whatever can change the look of a row must go into this list. A new input to the rows that
    // is missing here would leave stale rows on screen, because the comparison below would find no
    // difference.
    QStringList shown{QString::fromStdString(project.root()->attribute("PROFILE").value_or("")),
                      m_state.librarySearch()};
    for (const QString& name : macros + custom) {
        shown << name << macroDetail(project, name, m_catalog)
              << m_savedSection->linkBadge(name).value_or(QString());
    }
    // The count marks where macros end and custom blocks begin. Macros A, B with custom block C
    // list the same names as macro A with custom blocks B, C, and only 2 against 1 tells them
    // apart.
    shown << QString::number(macros.size())
          << m_savedSection->signature(query(m_state.librarySearch()));
    const std::set<std::string> installed = installedExtensions();
    for (const std::string& id : installed) {
        shown << QString::fromStdString(id);
    }
    // The ids above stay the same when a package changes without being added or removed; the
    // generation covers that case.
    if (const ExtensionStore* extensions = ExtensionStore::shared()) {
        shown << QString::number(extensions->generation());
    }
    // Before the first drawing the scroll area has no widget, so the first call goes on to build
    // the list.
    if (m_scroll->widget() && shown == m_shown) {
        return;
    }
    m_shown = shown;

    // The old rows go later: a row's own menu may have asked for this redraw.
    if (QWidget* old = m_scroll->takeWidget()) {
        old->deleteLater();
    }
    auto* content = new QWidget;
    // The add functions and the saved section append to m_rows, so it has to point to the new
    // layout before any of them runs. The previous layout goes with the old content widget.
    m_rows = new QVBoxLayout(content);
    m_rows->setContentsMargins(8, 0, 8, 8);
    m_rows->setSpacing(1);

    for (const BlockCatalog::Group& group :
         catalogGroups(project, m_state.librarySearch(), m_catalog, m_profiles, installed)) {
        addSectionHeader(groupTitle(QString::fromStdString(group.first)));
        for (const BlockDef& block : group.second) {
            auto* row = new LibraryRow(block, content);
            // Copied into the handler because the groups being walked exist only during this loop,
            // while the row lives on.
            const QString guid = QString::fromStdString(block.guid);
            row->setDoubleClick([this, guid] { m_state.setPendingAdd(guid); });
            m_rows->addWidget(row);
        }
    }

    const bool searching = !m_state.librarySearch().isEmpty();
    // Without a search the section appears even when empty, so that its button for a new macro can
    // be reached. During a search a section without hits disappears together with its button. The
    // custom blocks below follow the same rule.
    if (!searching || !macros.isEmpty()) {
        addSectionHeader(QStringLiteral("Makra projektu"));
        for (const QString& name : macros) {
            addMacroRow(name, false);
        }
        addNewButton(QStringLiteral("Nové makro"),
                     QStringLiteral("Vytvoří list *Makro – nakresli na něj bloky a Macro IO "
                                    "(vstupy, parametry, výstupy)"),
                     &LibraryPalette::newMacroRequested);
    }
    if (!searching || !custom.isEmpty()) {
        addSectionHeader(QStringLiteral("Vlastní bloky"));
        for (const QString& name : custom) {
            addMacroRow(name, true);
        }
        addNewButton(QStringLiteral("Přidat blok"),
                     QStringLiteral("Vlastní blok ze vzorce, např. y = x0 + x2 – vstupy a výstupy "
                                    "se načtou z kódu"),
                     &LibraryPalette::newCustomBlockRequested);
    }
    m_savedSection->addTo(*m_rows, m_state.librarySearch());
    // Takes the height left over below the last row; without it a short list would be spread over
    // the whole viewport.
    m_rows->addStretch(1);
    // Called after the layout is filled, as QScrollArea expects the layout to be in place by then.
    // The scroll area owns the content from here on.
    m_scroll->setWidget(content);
}

void LibraryPalette::refreshExtensionBlocks() {
    QvnProject& project = m_document.project();
    // refreshPins changes the project in place and reports only afterwards whether it did, so the
    // copy has to be made in advance. It is dropped when nothing changed, and no undo step
    // appears.
    XmlNodePtr before = project.root()->copy();
    if (ExtensionLibrary::shared().refreshPins(project)) {
        m_document.registerUndo(std::move(before), QStringLiteral("Aktualizace rozšíření"));
    }
}

void LibraryPalette::addSectionHeader(const QString& text) {
    m_rows->addWidget(createSectionHeader(text));
}

// The label has no parent yet; the caller has to put it into a layout, which gives it one.
QLabel* LibraryPalette::createSectionHeader(const QString& text) {
    auto* header = new QLabel(text);
    QFont font = header->font();
    font.setPixelSize(11);
    font.setWeight(QFont::DemiBold);
    header->setFont(font);
    // A palette role instead of a fixed colour, so the header follows a change of the palette.
    header->setForegroundRole(QPalette::PlaceholderText);
    header->setContentsMargins(2, 10, 2, 3);
    header->setObjectName(QStringLiteral("sectionHeader"));
    return header;
}

// Macros and custom blocks share one row type; the custom flag chooses only the colour, the
// tooltip and the entries of the menu.
void LibraryPalette::addMacroRow(const QString& name, bool custom) {
    auto* row = new ProjectBlockRow(name, macroDetail(m_document.project(), name, m_catalog),
                                    custom ? pink : teal, m_savedSection->linkBadge(name));
    // Custom blocks use the "macro:" prefix as well, since they too are stored as pages whose
    // caption starts with "*".
    row->setItem(QStringLiteral("macro:") + name);
    row->setToolTip(custom ? QStringLiteral("Přetáhni na list (nebo dvojklik); pravé tlačítko ▸ "
                                            "Upravit změní kód a piny")
                           : QStringLiteral("Přetáhni na list, nebo dvojklik"));
    row->setPreview(name, custom ? pink : teal);
    row->setDoubleClick([this, name] { m_state.setPendingMacro(name); });
    row->setContextMenuPolicy(Qt::CustomContextMenu);
    // The row is the context object of the connection, so the handler goes when the row goes and
    // its captured row pointer cannot outlive the widget.
    connect(row, &QWidget::customContextMenuRequested, row,
            [this, row, name, custom](const QPoint& at) {
                QMenu* menu = createRowMenu(name, custom, row);
                // popup returns at once, so the menu has to live on the heap. Without this
                // attribute each closed menu would remain a child of the row until the next
                // redraw.
                menu->setAttribute(Qt::WA_DeleteOnClose);
                menu->popup(row->mapToGlobal(at));
            });
    m_rows->addWidget(row);
}

// The parent owns the menu. The actions run on the palette and hold their own copy of the name, so
// they do not depend on the data of the row.
QMenu* LibraryPalette::createRowMenu(const QString& name, bool custom, QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->addAction(QStringLiteral("Vložit na list"), this,
                    [this, name] { m_state.setPendingMacro(name); });
    if (custom) {
        menu->addAction(QStringLiteral("Upravit…"), this, [this, name] {
            m_state.setCustomBlockEdit(CustomBlockTarget{.name = name, .everywhere = false});
        });
    } else {
        // Macro pages carry a star in their caption: the name "Add" opens page "*Add".
        menu->addAction(QStringLiteral("Otevřít list makra"), this,
                        [this, name] { m_state.setPage(QStringLiteral("*") + name); });
    }
    m_savedSection->addLinkEntries(*menu, name);
    menu->addSeparator();
    // Both labels lead to the same deletion, which also removes the blocks that call the macro on
    // other pages.
    menu->addAction(custom ? QStringLiteral("Smazat blok") : QStringLiteral("Smazat makro"), this,
                    [this, name] { deleteMacro(name); });
    return menu;
}

// The signal to emit is passed as a member pointer and connected straight to the click; the
// checked flag of clicked is dropped because the signal takes no arguments.
void LibraryPalette::addNewButton(const QString& text, const QString& toolTip,
                                  void (LibraryPalette::*signal)()) {
    auto* button = new QToolButton;
    button->setText(text);
    button->setIcon(symbolIcon(QStringLiteral("plus")));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    button->setToolTip(toolTip);
    connect(button, &QToolButton::clicked, this, signal);
    // Left alignment keeps the button at its natural width instead of stretching it across the
    // list. Adding it to the layout also gives it its parent.
    m_rows->addWidget(button, 0, Qt::AlignLeft);
}

} // namespace tarvik

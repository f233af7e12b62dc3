/*
 * The cloud window: a toolbar, a sidebar of places, and the projects as table, grid or empty state
 * above a footer. User actions change m_state; refresh() then derives what is shown from m_state
 * and the library, and the library's signals lead to the same redraw. Requests that need a dialog
 * are stored in m_state and carried out by applyState(). Searching filters the known projects at
 * once and asks the service after a pause. Clock and dialogs are handed in, so both can be
 * replaced.
 */
#include "cloud/CloudView.h"

#include "account/AccountTimers.h"
#include "cloud/CloudColors.h"
#include "cloud/CloudCommands.h"
#include "cloud/CloudEmptyState.h"
#include "cloud/CloudFooter.h"
#include "cloud/CloudHistorySheet.h"
#include "cloud/CloudLibrary.h"
#include "cloud/CloudOperations.h"
#include "cloud/CloudPlaceRow.h"
#include "cloud/CloudProjectGrid.h"
#include "cloud/CloudProjectModel.h"
#include "cloud/CloudProjectTable.h"
#include "cloud/CloudShareSheet.h"
#include "cloud/CloudTransferDelay.h"
#include "service/ServiceJson.h"
#include "shell/SymbolIcon.h"

#include <QActionGroup>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace tarvik {

namespace {

using Project = TarvikIDClient::CloudProject;

// How long the typing must rest before the service is asked.
constexpr std::chrono::milliseconds searchPause{350};

QFrame* divider(QFrame::Shape shape) {
    auto* line = new QFrame;
    line->setFrameShape(shape);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// Returns no value on cancel, but possibly an empty text on accept, so callers check for a blank
// name themselves. exec() runs a nested event loop: signals and timers still reach the window
// while the question is open.
std::optional<QString> askInDialog(QWidget* parent, const QString& title,
                                   const QString& placeholder, const QString& text,
                                   const QString& action) {
    QDialog dialog(parent);
    dialog.setWindowTitle(title);
    dialog.setWindowModality(Qt::WindowModal);
    auto* column = new QVBoxLayout(&dialog);
    auto* heading = new QLabel(title);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    column->addWidget(heading);
    auto* field = new QLineEdit(text);
    field->setPlaceholderText(placeholder);
    field->setMinimumWidth(300);
    column->addWidget(field);
    auto* buttons = new QDialogButtonBox;
    // As the default button it also answers the Return key in the field.
    buttons->addButton(action, QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("Zrušit"), QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    column->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return field->text();
}

/// A banner above the projects: the symbol in its colour, the wrapped message, and for the
/// notice an "OK" that dismisses it.
QWidget* banner(const QString& symbol, const QColor& color, const QString& text,
                std::function<void()> dismiss) {
    auto* frame = new QFrame;
    // The name doubles as the style sheet's selector. QLabel derives from QFrame, so a plain
    // QFrame rule would tint the icon and the message a second time.
    frame->setObjectName(dismiss ? QStringLiteral("noticeBanner") : QStringLiteral("errorBanner"));
    QColor tint = color;
    tint.setAlphaF(0.10);
    // HexArgb keeps the alpha in the colour's text; the default form would drop it and paint the
    // banner opaque.
    frame->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; }")
                             .arg(frame->objectName(), tint.name(QColor::HexArgb)));
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(8);
    auto* icon = new QLabel;
    icon->setPixmap(symbolIcon(symbol).pixmap(16, 16));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* message = new QLabel(text);
    // Messages carry project names and texts from the service; as plain text, any markup in them
    // is shown literally instead of being interpreted.
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    row->addWidget(message, 1);
    if (dismiss) {
        auto* ok = new QPushButton(QStringLiteral("OK"));
        QObject::connect(ok, &QPushButton::clicked, frame, std::move(dismiss));
        row->addWidget(ok, 0, Qt::AlignTop);
    }
    return frame;
}

} // namespace

// The real dialogs, used when the constructor gets none. The file chooser reports a cancel as an
// empty list, the save panel as no value.
CloudView::Dialogs CloudView::Dialogs::standard(QWidget* parent) {
    Dialogs dialogs;
    dialogs.askText = askInDialog;
    dialogs.chooseFiles = [](QWidget* owner) {
        const QStringList files =
            QFileDialog::getOpenFileNames(owner, QStringLiteral("Nahrát ze souboru"), QString(),
                                          QStringLiteral("Projekty (*.jzt *.qvn)"));
        return std::vector<QString>(files.begin(), files.end());
    };
    dialogs.savePanel = [parent](const QString& proposed) -> std::optional<QString> {
        const QString path =
            QFileDialog::getSaveFileName(parent, QStringLiteral("Uložit kopii jako soubor"),
                                         proposed, QStringLiteral("Projekt Tarviku (*.jzt)"));
        // Qt returns an empty path when the user cancels.
        return path.isEmpty() ? std::nullopt : std::optional(path);
    };
    return dialogs;
}

// Builds the widgets first, then connects the library, and last fills everything once by hand. The
// order matters: refresh() uses the footer, the grid, the table and the toolbar's actions without
// checking that they exist.
CloudView::CloudView(CloudLibrary& library, CloudOperations& operations, SettingsStore& settings,
                     std::shared_ptr<AccountTimers> timers, std::optional<Dialogs> dialogs,
                     QWidget* parent)
    : QMainWindow(parent), m_library(library), m_operations(operations), m_settings(settings),
      m_timers(std::move(timers)),
      m_dialogs(dialogs ? std::move(*dialogs) : Dialogs::standard(this)),
      m_state(CloudViewState::initial(settings)), m_model(std::make_unique<CloudProjectModel>()) {
    setWindowTitle(QStringLiteral("Tarvik Cloud"));
    // Model, grid and filter read the time from the same timers, so relative dates and the recent
    // projects agree on what now is.
    m_model->setClock([this] { return m_timers->now(); });
    m_transfers = new CloudTransferDelay(m_library, this);
    // The whole map is replaced each time, so a transfer that has ended loses its bar without
    // being removed by name.
    connect(m_transfers, &CloudTransferDelay::changed, this,
            [this] { m_model->setTransfers(m_transfers->shownAll()); });
    // Table and grid share this context; its callback lets them have a request stored in m_state
    // carried out by this window.
    const CloudProjectsContext context{m_state, m_operations, m_dialogs.savePanel,
                                       [this] { applyState(); }};

    addToolBar(Qt::TopToolBarArea, buildToolbar());
    auto* content = new QWidget;
    content->setMinimumSize(820, 460);
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(buildSidebar());
    row->addWidget(divider(QFrame::VLine));
    auto* main = new QVBoxLayout;
    main->setSpacing(0);
    m_notices = new QVBoxLayout;
    m_notices->setSpacing(0);
    main->addLayout(m_notices);
    m_projects = new QStackedWidget;
    m_table = new CloudProjectTable(*m_model, context);
    m_grid = new CloudProjectGrid(*m_model, context);
    m_grid->setClock([this] { return m_timers->now(); });
    m_projects->addWidget(m_table);
    m_projects->addWidget(m_grid);
    main->addWidget(m_projects, 1);
    main->addWidget(divider(QFrame::HLine));
    m_footer = new CloudFooter;
    main->addWidget(m_footer);
    row->addLayout(main, 1);
    setCentralWidget(content);

    // The index is renewed before the redraw, because refresh() filters through it in
    // shownProjects().
    const auto listed = [this] {
        m_index.update({m_library.projects(), m_library.trash(), m_library.sharedProjects(),
                        m_library.found()});
        refresh();
    };
    connect(&m_library, &CloudLibrary::projectsChanged, this, listed);
    connect(&m_library, &CloudLibrary::trashChanged, this, listed);
    connect(&m_library, &CloudLibrary::sharedProjectsChanged, this, listed);
    // These signals leave the three project lists alone, so a redraw without renewing the index is
    // enough.
    for (const auto signal : {&CloudLibrary::foundChanged, &CloudLibrary::statesChanged,
                              &CloudLibrary::quotaChanged, &CloudLibrary::loadingChanged}) {
        connect(&m_library, signal, this, [this] { refresh(); });
    }
    connect(&m_library, &CloudLibrary::previewsChanged, this,
            [this] { m_grid->setPreviews(m_library.previews()); });
    connect(&m_library, &CloudLibrary::noticeChanged, this, [this] { refreshNotices(); });
    connect(&m_library, &CloudLibrary::errorChanged, this, [this] { refreshNotices(); });
    // The library may have been filled before this window existed, and the signals tell only of
    // later changes.
    listed();
    m_grid->setPreviews(m_library.previews());
    refreshNotices();
}

// Defined here, where the model's header is included: destroying the owned model needs its
// complete type.
CloudView::~CloudView() = default;

// Null once the sheet has been closed, since it deletes itself on closing and the guarded pointer
// then clears.
CloudHistorySheet* CloudView::historySheet() const {
    return m_history;
}

CloudShareSheet* CloudView::shareSheet() const {
    return m_share;
}

// Creates the actions and the search field that refresh() and setSearch() use later, so it must
// run before either.
QToolBar* CloudView::buildToolbar() {
    auto* toolbar = new QToolBar(QStringLiteral("Nástroje"));
    toolbar->setMovable(false);
    toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    auto* view = new QActionGroup(toolbar);
    view->setExclusive(true);
    m_gridAction = toolbar->addAction(symbolIcon(QStringLiteral("square.grid.2x2")),
                                      QStringLiteral("Náhledy"));
    m_listAction =
        toolbar->addAction(symbolIcon(QStringLiteral("list.bullet")), QStringLiteral("Seznam"));
    for (QAction* action : {m_gridAction, m_listAction}) {
        action->setCheckable(true);
        action->setToolTip(QStringLiteral("Náhledy prvních listů, nebo seznam"));
        view->addAction(action);
    }
    (m_state.grid ? m_gridAction : m_listAction)->setChecked(true);
    // triggered comes from the user's choice, not from setChecked(), so marking the initial action
    // above does not write the setting again.
    connect(m_gridAction, &QAction::triggered, this, [this] { setGrid(true); });
    connect(m_listAction, &QAction::triggered, this, [this] { setGrid(false); });
    toolbar->addSeparator();
    QAction* create =
        toolbar->addAction(symbolIcon(QStringLiteral("plus")), QStringLiteral("Nový projekt"));
    create->setToolTip(QStringLiteral("Nový prázdný projekt v Tarvik Cloudu"));
    connect(create, &QAction::triggered, this, [this] { createEmptyProject(); });
    QAction* upload = toolbar->addAction(symbolIcon(QStringLiteral("square.and.arrow.up")),
                                         QStringLiteral("Nahrát ze souboru"));
    upload->setToolTip(QStringLiteral("Nahrát projekty (.qvn, .jzt) z disku do Tarvik Cloudu"));
    // Goes through m_state, as the empty state's button does, so that applyState() is the one
    // place that opens the file chooser.
    connect(upload, &QAction::triggered, this, [this] {
        m_state.startImport();
        applyState();
    });
    m_refresh = toolbar->addAction(symbolIcon(QStringLiteral("arrow.clockwise")),
                                   QStringLiteral("Obnovit"));
    connect(m_refresh, &QAction::triggered, this, [this] { m_operations.refresh(); });
    // An empty widget that takes the free width and so pushes the search field to the far end.
    auto* spacer = new QWidget;
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar->addWidget(spacer);
    m_search = new QLineEdit;
    m_search->setPlaceholderText(QStringLiteral("Hledat"));
    m_search->setClearButtonEnabled(true);
    m_search->setMaximumWidth(240);
    toolbar->addWidget(m_search);
    // Each keystroke filters the projects already known at once, while the service's search waits
    // for a pause. setText() sends this signal too, which is why setSearch() needs nothing more.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_state.search = text;
        refresh();
        restartSearch(false);
    });
    return toolbar;
}

QWidget* CloudView::buildSidebar() {
    auto* scroll = new QScrollArea;
    scroll->setFixedWidth(210);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* holder = new QWidget;
    m_places = new QVBoxLayout(holder);
    m_places->setContentsMargins(10, 10, 10, 10);
    m_places->setSpacing(2);
    scroll->setWidget(holder);
    rebuildSidebar();
    return scroll;
}

// Builds all rows anew, for a changed list of folders as well as for a changed choice. The list is
// remembered first: refresh() compares against it to tell whether the sidebar is out of date.
void CloudView::rebuildSidebar() {
    m_shownFolders = m_library.folders();
    // takeAt() hands over the item but not its widget, so both are deleted. For spacings widget()
    // is null, and deleting null does nothing.
    while (QLayoutItem* item = m_places->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    using Kind = CloudPlace::Kind;
    // A row that takes no drops gets an empty function. The choice here has to match drop(), which
    // turns down recent and shared places.
    const auto addRow = [this](const CloudPlace& place, int indent, bool dropsOn) {
        std::function<bool(const QStringList&)> dropped;
        if (dropsOn) {
            dropped = [this, place](const QStringList& texts) { return drop(place, texts); };
        }
        auto* row = new CloudPlaceRow(place, indent, std::move(dropped));
        row->setChosen(m_state.place == place);
        connect(row, &QPushButton::clicked, this, [this, place] { choose(place); });
        m_places->addWidget(row);
    };
    addRow(CloudPlace::of(Kind::recent), 0, false);
    addRow(CloudPlace::of(Kind::all), 0, true);
    addRow(CloudPlace::of(Kind::favorites), 0, true);
    addRow(CloudPlace::of(Kind::sharedWithMe), 0, false);
    if (!m_shownFolders.isEmpty()) {
        auto* heading = new QLabel(QStringLiteral("Složky"));
        heading->setObjectName(QStringLiteral("foldersHeading"));
        heading->setForegroundRole(QPalette::PlaceholderText);
        heading->setContentsMargins(8, 12, 0, 2);
        m_places->addWidget(heading);
        for (const QString& path : m_shownFolders) {
            // The depth sets the indent: "Škola" has one level and starts at 0, "Škola/3. ročník"
            // has two and starts at 14. The maximum keeps a path without any parts from giving a
            // negative indent.
            const auto levels = path.split(u'/', Qt::SkipEmptyParts).size();
            addRow(CloudPlace::folder(path),
                   14 * static_cast<int>(std::max<qsizetype>(0, levels - 1)), true);
        }
    }
    m_places->addSpacing(8);
    m_places->addWidget(divider(QFrame::HLine));
    m_places->addSpacing(8);
    addRow(CloudPlace::of(Kind::trash), 0, true);
    m_places->addStretch();
}

// Changes the place and all that depends on it. Choosing the current place again returns early and
// so keeps the selection.
void CloudView::choose(std::optional<CloudPlace> place) {
    if (place == m_state.place) {
        return;
    }
    m_state.place = std::move(place);
    // The selection belongs to the place being left. It is cleared before the table takes it over
    // and before the new projects are shown.
    m_state.clearSelection();
    m_table->showSelection();
    rebuildSidebar();
    refresh();
    // Asks the service again only when the move goes into or out of the trash, because the text
    // has not changed.
    restartSearch(false);
}

void CloudView::setSearch(const QString& text) {
    // The field's textChanged handler updates m_state and starts the search. Setting the same text
    // again sends no signal and changes nothing.
    m_search->setText(text);
}

void CloudView::setGrid(bool grid) {
    // The setting is stored along with the state, so the choice holds for the next window as well.
    m_state.setGrid(grid, m_settings);
    refresh();
}

std::vector<Project> CloudView::shownProjects() const {
    // Qualified because this member hides the free function of the same name.
    return tarvik::shownProjects(
        {m_library.projects(), m_library.trash(), m_library.sharedProjects(), m_library.found()},
        m_state.place, m_state.search, m_timers->now(), m_index);
}

// Finds the projects meant by a drop. Texts that are no UUID are passed over, and the set removes
// duplicates.
std::vector<Project> CloudView::droppedProjects(const QStringList& texts) const {
    std::set<std::string> ids;
    for (const QString& text : texts) {
        if (const auto id = ServiceJson::parseUuid(text.trimmed().toStdString())) {
            ids.insert(*id);
        }
    }
    // Dragging one selected project takes the whole selection along: with A, B and C selected,
    // dropping A yields all three, while dropping an unselected D yields D alone.
    if (std::ranges::any_of(
            ids, [this](const std::string& id) { return m_state.selection.contains(id); })) {
        ids.insert(m_state.selection.begin(), m_state.selection.end());
    }
    // Looked up in the library's own projects, not in its trash or shared lists.
    return projectsWithIDs(m_library.projects(), ids);
}

// Returns whether the drop was taken. The trash deletes project by project; the other places
// become one change, with a single field set, for all projects together.
bool CloudView::drop(const CloudPlace& place, const QStringList& texts) {
    using Kind = CloudPlace::Kind;
    if (place.kind == Kind::recent || place.kind == Kind::sharedWithMe) {
        return false;
    }
    std::vector<Project> projects = droppedProjects(texts);
    if (projects.empty()) {
        return false;
    }
    TarvikIDClient::CloudChange change;
    switch (place.kind) {
    case Kind::trash:
        for (const Project& project : projects) {
            m_operations.deleteProject(project, false);
        }
        return true;
    case Kind::favorites:
        change.favorite = true;
        break;
    case Kind::folder:
        change.folder = place.path.toStdString();
        break;
    // Of the rows that accept drops, only the one for all projects gets here.
    default:
        change.folder = std::string();
        break;
    }
    m_operations.change(std::move(projects), change);
    return true;
}

// The one redraw for changes of the state and of the library. It can run at any time after
// construction and takes nothing from the previous call but the remembered folders and the old
// empty state.
void CloudView::refresh() {
    // Rebuilding only on a difference spares the rows during the frequent state and loading
    // signals.
    if (m_library.folders() != m_shownFolders) {
        rebuildSidebar();
    }
    const std::vector<Project> shown = shownProjects();
    m_model->show(shown, m_state.inTrash(), m_state.inShared(), m_library.states());
    // The empty state is made anew each time, because its text depends on the place and the
    // search. deleteLater() leaves the old one alive until control returns to the event loop, so a
    // redraw set off from one of its own callbacks does not destroy it under that callback.
    if (m_empty) {
        m_projects->removeWidget(m_empty);
        m_empty->deleteLater();
        m_empty = nullptr;
    }
    if (shown.empty()) {
        m_empty = new CloudEmptyState(
            CloudEmptyText::of(m_state.place, m_state.search),
            [this] {
                m_state.startImport();
                applyState();
            },
            [this] { createEmptyProject(); });
        m_projects->addWidget(m_empty);
        m_projects->setCurrentWidget(m_empty);
    } else if (m_state.grid && !m_state.inTrash()) {
        m_projects->setCurrentWidget(m_grid);
    } else {
        m_projects->setCurrentWidget(m_table);
    }
    m_gridAction->setEnabled(!m_state.inTrash());
    m_listAction->setEnabled(!m_state.inTrash());
    m_refresh->setEnabled(!m_library.loading());
    m_footer->showQuota(m_library.quota(), m_library.loading(), m_state.inTrash());
    // Stays empty until the library has begun a first listing, and the footer is told so.
    std::optional<QDateTime> listedAt;
    if (const auto began = m_library.lastListing()) {
        listedAt = QDateTime::fromSecsSinceEpoch(
            std::chrono::duration_cast<std::chrono::seconds>(began->time_since_epoch()).count());
    }
    m_footer->showListing(m_library.loading(), listedAt);
    m_grid->viewport()->update();
    // An open share sheet follows the library. The project is found by the id that applyState()
    // left on the sheet; when it is no longer listed, the sheet keeps what it last showed.
    if (m_share) {
        const auto listed = std::ranges::find(
            m_library.projects(), m_share->property("projectID").toString().toStdString(),
            &Project::id);
        if (listed != m_library.projects().end()) {
            m_share->renew(*listed, m_library.projects());
        }
    }
}

// Clears the banners and builds those that now apply, the notice above the error. Both can show at
// once.
void CloudView::refreshNotices() {
    while (QLayoutItem* item = m_notices->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (const auto& notice = m_library.notice()) {
        m_notices->addWidget(banner(QStringLiteral("info.circle"),
                                    palette().color(QPalette::Highlight), *notice,
                                    [this] { m_library.setNotice(std::nullopt); }));
    }
    if (const auto& error = m_library.error()) {
        // The empty function gives this banner no "OK": it goes when the library's error does.
        m_notices->addWidget(
            banner(QStringLiteral("exclamationmark.triangle"), cloudWarningColor(), *error, {}));
    }
}

void CloudView::createEmptyProject() {
    // A failure shows in this window already, as the library's error.
    m_operations.create(CloudCommands::newProjectName(), CloudCommands::newProjectData(), true,
                        [](bool) {});
}

// Carries out the requests waiting in m_state, in a fixed order, and clears each one; a request
// left standing would open its dialog again at the next call. One that arrives while a dialog is
// open is still met in this pass if its step comes later, otherwise at the next call.
void CloudView::applyState() {
    // A dialog opened here may answer at once (as the tests' do); one at a time.
    if (m_applying) {
        return;
    }
    m_applying = true;
    if (m_state.newFolderFor) {
        const auto name = m_dialogs.askText(this, QStringLiteral("Nová složka"),
                                            QStringLiteral("Název (podsložka: Škola/3. ročník)"),
                                            m_state.folderName, QStringLiteral("Přesunout"));
        if (name && !name->trimmed().isEmpty()) {
            // The service stores the folder as sent: it gets the tidied path the window goes to.
            const QString path = normalizedFolderPath(*name);
            TarvikIDClient::CloudChange change;
            change.folder = path.toStdString();
            // The answer may come after the window is gone; the guarded pointer is then null.
            QPointer<CloudView> self(this);
            // The window goes to the new folder once the change has returned, also after a
            // failure and after the user chose another place meanwhile.
            m_operations.change(*m_state.newFolderFor, change, [self, path] {
                if (self) {
                    self->choose(CloudPlace::folder(path));
                }
            });
        }
        // Cleared after a cancel or a blank name too, and only after the projects have been handed
        // to the change.
        m_state.newFolderFor.reset();
    }
    if (m_state.renaming) {
        const auto name =
            m_dialogs.askText(this, QStringLiteral("Přejmenovat projekt"), QStringLiteral("Název"),
                              m_state.newName, QStringLiteral("Přejmenovat"));
        // Trimming only decides whether there is a name at all; the text is passed on as typed.
        if (name && !name->trimmed().isEmpty()) {
            m_operations.rename(*m_state.renaming, *name);
        }
        m_state.renaming.reset();
    }
    if (m_state.importing) {
        const std::vector<QString> files = m_dialogs.chooseFiles(this);
        m_state.importing = false;
        if (!files.empty()) {
            m_operations.importFiles(files);
        }
    }
    if (m_state.history) {
        // At most one history sheet exists. The pointer is null if the earlier one has closed, and
        // deleting null does nothing.
        delete m_history.data();
        m_history = new CloudHistorySheet(*m_state.history, m_operations, this);
        m_history->setAttribute(Qt::WA_DeleteOnClose);
        m_state.history.reset();
        m_history->open();
    }
    if (m_state.sharing) {
        // The library's record is preferred to the one stored with the request, which may be
        // older; the stored one serves when the project is not listed.
        const auto listed =
            std::ranges::find(m_library.projects(), m_state.sharing->id, &Project::id);
        delete m_share.data();
        m_share = new CloudShareSheet(
            listed != m_library.projects().end() ? *listed : *m_state.sharing, m_operations, this);
        // refresh() reads this id back to find the project whose sheet is open.
        m_share->setProperty("projectID", QString::fromStdString(m_state.sharing->id));
        m_share->setAttribute(Qt::WA_DeleteOnClose);
        m_share->renew(listed != m_library.projects().end() ? *listed : *m_state.sharing,
                       m_library.projects());
        m_state.sharing.reset();
        // open() returns at once, unlike the exec() of the text dialog, so m_applying is released
        // while the sheet is still showing.
        m_share->open();
    }
    m_applying = false;
}

// Plans a search by the service after the pause. Without force, an unchanged text and trash state
// start nothing.
void CloudView::restartSearch(bool force) {
    // Holds just what the service's search is given, for example "dům|false". Moving between two
    // places outside the trash leaves the key as it was.
    const QString key = m_state.search + u'|' +
                        (m_state.inTrash() ? QStringLiteral("true") : QStringLiteral("false"));
    if (!force && key == m_searchKey) {
        return;
    }
    m_searchKey = key;
    // Raised before the check for visibility, so a change made while the window is hidden also
    // invalidates a search still waiting.
    const std::uint64_t generation = ++m_searchGeneration;
    if (!isVisible()) {
        return;
    }
    QPointer<CloudView> self(this);
    m_timers->after(searchPause, [self, generation] {
        // Only the newest timer searches: typing three letters within the pause starts three
        // timers, and the first two find a higher generation.
        if (self && self->m_searchGeneration == generation) {
            self->m_operations.search(self->m_state.search, self->m_state.inTrash());
        }
    });
}

void CloudView::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    m_operations.sync();
    // Forced, because hiding the window dropped the pending search but left its key in place;
    // without force the same text would not be searched again.
    restartSearch(true);
}

void CloudView::hideEvent(QHideEvent* event) {
    QMainWindow::hideEvent(event);
    // The pending search ends with the window. The listing started on showing runs to its
    // end: abandoned, it would count as "offline" and mark every project so.
    ++m_searchGeneration;
}

} // namespace tarvik

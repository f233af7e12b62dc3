/*
 * Builds the context menu for one or more projects, with different entries for shared projects,
 * the trash and the rest. projectMenuForRow works out the targets from the clicked row and the
 * selection, and fillProjectMenu picks the set of entries. An entry either calls an operation or
 * sets a field of the window's state and reports it. Entries run after the building functions have
 * returned, so they share ownership of the target list, while the state and the operations are
 * held by reference and must outlive the menu.
 */
#include "cloud/CloudProjectMenu.h"

#include "cloud/CloudColors.h"
#include "cloud/CloudOperations.h"
#include "cloud/CloudShownProjects.h"

#include <QMenu>

#include <algorithm>
#include <memory>

namespace tarvik {

namespace {

using Project = TarvikIDClient::CloudProject;
using Targets = std::shared_ptr<const std::vector<Project>>;

/// Runs the operation for each target on its own, in display order.
void perform(const Targets& targets, const std::function<void(const Project&)>& operation) {
    for (const Project& project : *targets) {
        operation(project);
    }
}

// The menu is the connection's context object, so the handler, and its share of the target list,
// goes away with the menu.
void addEach(QMenu& menu, const QString& title, const Targets& targets,
             std::function<void(const Project&)> operation) {
    QObject::connect(menu.addAction(title), &QAction::triggered, &menu,
                     [targets, operation = std::move(operation)] { perform(targets, operation); });
}

void addDestructiveEach(QMenu& menu, const QString& title, const Targets& targets,
                        std::function<void(const Project&)> operation) {
    addEach(menu, title, targets, std::move(operation));
    // last() is the entry just appended by addEach, so nothing may be added to the menu between
    // the two lines.
    menu.actions().last()->setProperty("destructive", true);
}

void addAction(QMenu& menu, const QString& title, std::function<void()> action) {
    QObject::connect(menu.addAction(title), &QAction::triggered, &menu, std::move(action));
}

/// An entry that sets a field of the window's state, which then opens its dialog.
void addStateAction(QMenu& menu, const QString& title, const CloudMenuContext& context,
                    std::function<void(CloudViewState&)> set) {
    // The capture binds to the state object itself, not to the context, which is a local of the
    // caller and is gone when the entry is chosen. The field is set before the callback, so
    // whoever is notified already sees it.
    addAction(menu, title, [&state = context.state, changed = context.stateChanged, set] {
        set(state);
        // The callback may be empty, and calling an empty std::function would throw.
        if (changed) {
            changed();
        }
    });
}

void askSaveCopy(const CloudMenuContext& context, const Project& project) {
    if (!context.savePanel) {
        return;
    }
    // A project named "Atlas" is proposed as "Atlas.jzt". A cancelled panel returns no path, and
    // then nothing is saved.
    const auto path = context.savePanel(QString::fromStdString(project.name) + ".jzt");
    if (path) {
        context.operations.saveCopyAsFile(project, *path);
    }
}

void fillFolderMenu(QMenu& menu, const Targets& targets, const CloudMenuContext& context) {
    // Unlike the entries made by addEach, this sends one change for the whole list of targets. The
    // lambda is copied into each entry, so it keeps the list alive.
    const auto moveTo = [targets, &operations = context.operations](const QString& path) {
        TarvikIDClient::CloudChange change;
        change.folder = path.toStdString();
        operations.change(*targets, change);
    };
    // An empty path stands for no folder.
    addAction(menu, QStringLiteral("Bez složky"), [moveTo] { moveTo(QString()); });
    const QStringList folders = context.operations.folders();
    // Without folders this separator is left out, as it would stand directly next to the one
    // below.
    if (!folders.isEmpty()) {
        menu.addSeparator();
    }
    for (const QString& path : folders) {
        addAction(menu, folderEntryTitle(path), [moveTo, path] { moveTo(path); });
    }
    menu.addSeparator();
    addStateAction(menu, QStringLiteral("Nová složka…"), context, [targets](CloudViewState& state) {
        // Inside the folder "Škola" the name starts as "Škola/", so what is typed after it becomes
        // a subfolder; in any other place it starts empty.
        state.folderName = state.place && state.place->kind == CloudPlace::Kind::folder
                               ? state.place->path + u'/'
                               : QString();
        // The targets are copied into the state because the dialog needs them after the menu is
        // gone.
        state.newFolderFor = *targets;
    });
}

void fillColorMenu(QMenu& menu, const Targets& targets, CloudOperations& operations) {
    const auto setColor = [targets, &operations](std::int64_t number) {
        TarvikIDClient::CloudChange change;
        change.color = number;
        operations.change(*targets, change);
    };
    // Number 0 means no colour, which is why the rows below count from 1.
    addAction(menu, QStringLiteral("Bez barvy"), [setColor] { setColor(0); });
    const auto& rows = cloudColors();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // The number is the row's position plus one: the first colour sends 1, the third 3.
        // Reordering cloudColors() would therefore change what each entry sends.
        addAction(menu, rows[i].name,
                  [setColor, i] { setColor(static_cast<std::int64_t>(i) + 1); });
    }
}

void fillShared(QMenu& menu, const Targets& targets, const CloudMenuContext& context) {
    CloudOperations& operations = context.operations;
    addEach(menu, QStringLiteral("Otevřít"), targets,
            [&operations](const Project& p) { operations.open(p); });
    // These entries work on exactly one project, so they are left out for a larger selection.
    if (targets->size() == 1) {
        const Project& project = targets->front();
        addStateAction(menu, QStringLiteral("Historie verzí…"), context,
                       [project](CloudViewState& state) { state.history = project; });
        addAction(menu, QStringLiteral("Uložit kopii do mého cloudu"),
                  [&operations, project] { operations.copyToMyCloud(project); });
        addAction(menu, QStringLiteral("Uložit kopii jako soubor…"),
                  [context, project] { askSaveCopy(context, project); });
    }
    menu.addSeparator();
    addDestructiveEach(menu, QStringLiteral("Odebrat ze Sdíleno se mnou"), targets,
                       [&operations](const Project& p) { operations.leaveShared(p); });
}

void fillTrash(QMenu& menu, const Targets& targets, CloudOperations& operations) {
    addEach(menu, QStringLiteral("Obnovit"), targets,
            [&operations](const Project& p) { operations.restore(p); });
    // The flag true deletes for good; the entry in fillOwn passes false, which moves the project
    // to the trash.
    addDestructiveEach(menu, QStringLiteral("Smazat natrvalo"), targets,
                       [&operations](const Project& p) { operations.deleteProject(p, true); });
}

void fillOwn(QMenu& menu, const Targets& targets, const CloudMenuContext& context) {
    CloudOperations& operations = context.operations;
    addEach(menu, QStringLiteral("Otevřít"), targets,
            [&operations](const Project& p) { operations.open(p); });
    // An unset favourite counts as false. With two favourites out of three projects the entry adds
    // all three; only when all are favourites does it remove them.
    const bool allFavorite =
        std::ranges::all_of(*targets, [](const Project& p) { return p.favorite.value_or(false); });
    addAction(menu,
              allFavorite ? QStringLiteral("Odebrat z oblíbených")
                          : QStringLiteral("Přidat do oblíbených"),
              [targets, &operations, allFavorite] {
                  TarvikIDClient::CloudChange change;
                  // The value was settled when the menu was built, so the entry does what its
                  // title says even if a project has changed since.
                  change.favorite = !allFavorite;
                  operations.change(*targets, change);
              });
    fillFolderMenu(*menu.addMenu(QStringLiteral("Přesunout do složky")), targets, context);
    fillColorMenu(*menu.addMenu(QStringLiteral("Barva")), targets, operations);
    menu.addSeparator();
    if (targets->size() == 1) {
        const Project& project = targets->front();
        // The project is a reference into the target list, but the lambda's capture copies it, so
        // the entry has a project of its own.
        addStateAction(menu, QStringLiteral("Přejmenovat…"), context,
                       [project](CloudViewState& state) {
                           // The current name is filled in along with the project, so the rename
                           // dialog has its starting text.
                           state.newName = QString::fromStdString(project.name);
                           state.renaming = project;
                       });
        addStateAction(menu, QStringLiteral("Historie verzí…"), context,
                       [project](CloudViewState& state) { state.history = project; });
        addStateAction(menu, QStringLiteral("Sdílet…"), context,
                       [project](CloudViewState& state) { state.sharing = project; });
        addAction(menu, QStringLiteral("Uložit kopii jako soubor…"),
                  [context, project] { askSaveCopy(context, project); });
        menu.addSeparator();
    }
    addDestructiveEach(menu, QStringLiteral("Přesunout do koše"), targets,
                       [&operations](const Project& p) { operations.deleteProject(p, false); });
}

} // namespace

std::vector<Project> menuTargets(const std::vector<Project>& shown,
                                 const std::set<std::string>& ids) {
    return projectsWithIDs(shown, ids);
}

// With a and b selected, a click on b gives both, and a click on c gives c alone. The selection
// itself is not changed.
std::set<std::string> menuIDs(const std::set<std::string>& selection, const std::string& clicked) {
    return selection.contains(clicked) ? selection : std::set<std::string>{clicked};
}

QString folderEntryTitle(const QString& path) {
    // replace() edits in place, so it works on a copy of the path.
    return QString(path).replace(u'/', QStringLiteral(" ▸ "));
}

void fillProjectMenu(QMenu& menu, std::vector<Project> targets, CloudMenuContext context) {
    // The list is moved once into shared, constant storage; the entries then copy only the
    // pointer, and none can alter what the others act on.
    const auto shared = std::make_shared<const std::vector<Project>>(std::move(targets));
    if (context.state.inShared()) {
        fillShared(menu, shared, context);
    } else if (context.state.inTrash()) {
        fillTrash(menu, shared, context.operations);
    } else {
        fillOwn(menu, shared, context);
    }
}

QMenu* projectMenuForRow(QWidget* parent, const std::vector<Project>& shown, int row,
                         CloudMenuContext context) {
    if (row < 0 || row >= static_cast<int>(shown.size())) {
        return nullptr;
    }
    const std::string& id = shown[static_cast<std::size_t>(row)].id;
    auto* menu = new QMenu(parent);
    // The parent alone would keep every closed menu until the window goes; this attribute frees it
    // on closing.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The context may be moved from before its selection is read, as the order of arguments is not
    // fixed. That does no harm: its state is a reference, which a move leaves bound to the same
    // object.
    fillProjectMenu(*menu, menuTargets(shown, menuIDs(context.state.selection, id)),
                    std::move(context));
    return menu;
}

} // namespace tarvik

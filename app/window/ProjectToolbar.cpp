/*
 * Builds the toolbar of a project window in one pass and then keeps its look in step with the
 * document, the editor state and the application's appearance. A click either changes the editor
 * state directly or goes out as commandRequested for others to carry out. The look comes back the
 * other way: signals and setters lead to small update methods that find their actions by object
 * name. Those names are therefore the link between the constructor and the rest of the code, and
 * the update methods need the complete set of items to exist first.
 */
#include "window/ProjectToolbar.h"

#include "canvas/GraphicTool.h"
#include "catalog/PlcProfiles.h"
#include "cloud/CloudLibrary.h"
#include "cloud/CloudStatusBadge.h"
#include "comm/LogoProfile.h"
#include "shell/Appearance.h"
#include "shell/BoardDisplayName.h"
#include "shell/EditorState.h"
#include "shell/PanelShortcuts.h"
#include "shell/QvnDocument.h"
#include "shell/SymbolIcon.h"
#include "visualisation/OrvaneLanServer.h"
#include "visualisation/OrvanePublicLink.h"
#include "visualisation/OrvaneRemoteControl.h"
#include "visualisation/OrvaneScadaRunner.h"

#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFontDatabase>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

#include <cmath>

namespace tarvik {

namespace {

// How a drawing tool appears in the toolbar. The name becomes the action's object name, by which
// updateFromState() finds it again, so it must be unique among the items; the strings are UTF-8
// literals.
struct ToolLook {
    const char* name;
    const char* title;
    const char* symbol;
};

// A tool that draws nothing is the arrow; the others are told apart by the kind of graphic they
// draw.
ToolLook lookOf(const GraphicTool& tool) {
    if (!tool.draw) {
        return {"tool.arrow", "Šipka", "cursorarrow"};
    }
    switch (*tool.draw) {
    case GraphicKind::line:
        return {"tool.line", "Čára", "line.diagonal"};
    case GraphicKind::rectangle:
        return {"tool.rectangle", "Obdélník", "rectangle"};
    case GraphicKind::ellipse:
        return {"tool.ellipse", "Elipsa", "circle"};
    case GraphicKind::text:
        return {"tool.text", "Text", "textformat"};
    case GraphicKind::button:
        return {"tool.button", "Tlačítko", "button.horizontal"};
    }
    // Reached only by a kind the switch does not name. A new kind needs its own case, because a
    // second "tool.arrow" would share the object name of the real arrow and item() would find just
    // the first of them.
    return {"tool.arrow", "Šipka", "cursorarrow"};
}

// The profile name as the project stores it, or an empty string when the attribute is absent; it
// may differ from the canonical name.
std::string profileOf(QvnDocument& document) {
    return document.project().root()->attribute("PROFILE").value_or("");
}

} // namespace

// Items appear in the order they are added here. The first updates stand at the end because they
// look up items by name and would find null for one not yet added.
ProjectToolbar::ProjectToolbar(QvnDocument& document, EditorState& state,
                               const PlcProfiles& profiles, SettingsStore& settings,
                               QWidget* parent)
    : QToolBar(QStringLiteral("Nástroje"), parent), m_document(document), m_state(state),
      m_profiles(profiles), m_settings(settings) {
    setObjectName(QStringLiteral("projectToolbar"));
    setMovable(false);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    // Makes a slot that emits one fixed command. The command is captured by value, since the slot
    // runs long after this constructor has returned.
    const auto command = [this](Command c) { return [this, c] { emit commandRequested(c); }; };

    QAction* run = addItem("run", "Spustit simulaci", QString(), "play.fill");
    run->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    run->setToolTip(withShortcut(QStringLiteral("Spustit simulaci"), run->shortcut()));
    connect(run, &QAction::triggered, this, command(Command::startSimulation));
    connect(addItem("pause", "Pozastavit", "Pozastavit simulaci", "pause.fill"),
            &QAction::triggered, this, command(Command::pauseSimulation));
    QAction* stop = addItem("stop", "Zastavit", "Zastavit simulaci", "stop.fill");
    stop->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Period));
    connect(stop, &QAction::triggered, this, command(Command::stopSimulation));
    connect(addItem("board", "Virtuální deska",
                    withShortcut("Režim bez hardwaru: virtuální deska se vstupy, výstupy a "
                                 "displeji",
                                 boardPanelKey),
                    "cpu"),
            &QAction::triggered, this, [this] { m_state.setShowBoard(!m_state.showBoard()); });
    connect(addItem("scope", "Osciloskop",
                    withShortcut("Osciloskop: průběhy signálů s triggerem a měřením frekvence",
                                 scopePanelKey),
                    "waveform.path.ecg"),
            &QAction::triggered, this, [this] { m_state.setShowScope(!m_state.showScope()); });
    connect(addItem("ai", "AI asistent",
                    withShortcut("AI asistent: vytvoří program podle popisu nebo odpoví na otázku",
                                 aiPanelKey),
                    "sparkles"),
            &QAction::triggered, this, [this] { m_state.setShowAI(!m_state.showAI()); });
    addSeparator();

    // The group is exclusive by default: checking one view unchecks the other, which is why
    // updateFromState() needs to check just the current one.
    auto* views = new QActionGroup(this);
    const QString viewTip = QStringLiteral("Program, nebo vizualizace Tarvik Orvane");
    for (const bool orvane : {false, true}) {
        QAction* view = addItem(orvane ? "orvane" : "program", orvane ? "Orvane" : "Program",
                                viewTip, QString());
        view->setCheckable(true);
        view->setActionGroup(views);
        // Uses triggered, which a setChecked() from updateFromState() does not emit, so following
        // the state cannot write back into it.
        connect(view, &QAction::triggered, this, [this, orvane] { m_state.setShowOrvane(orvane); });
        if (auto* button = qobject_cast<QToolButton*>(widgetForAction(view))) {
            button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        }
    }
    connect(addItem("panel", "Spustit panel",
                    "Orvane Panel: vizualizace na celou obrazovku, bez úprav",
                    "rectangle.inset.filled.and.person.filled"),
            &QAction::triggered, this, command(Command::openPanel));
    QAction* share = addItem("share", "Sdílet vizualizaci",
                             "Vizualizace v okně nebo v prohlížeči na jiném zařízení v místní síti",
                             "dot.radiowaves.left.and.right");
    auto* shareMenu = new QMenu(this);
    // The menu starts empty and is filled anew at each opening, so nothing has to update its
    // entries while sharing starts or stops.
    connect(shareMenu, &QMenu::aboutToShow, this, [this, shareMenu] { buildShareMenu(shareMenu); });
    share->setMenu(shareMenu);
    if (auto* button = qobject_cast<QToolButton*>(widgetForAction(share))) {
        // With an instant popup a press opens the menu and the action itself is not triggered, so
        // it has no handler of its own.
        button->setPopupMode(QToolButton::InstantPopup);
    }

    m_profile = new QComboBox(this);
    m_profile->setFixedWidth(170);
    m_profile->setToolTip(QStringLiteral("Profil PLC (typ jednotky)"));
    for (const std::string& name : m_profiles.profileNames()) {
        const QString profile = QString::fromStdString(name);
        // The box shows the display name but carries the profile name as item data;
        // chooseProfile() and updateFromProject() work with the data alone.
        m_profile->addItem(boardDisplayName(profile, m_profiles), profile);
    }
    // The name goes to the action that wraps the box, not to the box, because item() searches
    // actions.
    addWidget(m_profile)->setObjectName(QStringLiteral("profile"));
    // The activated signal comes from a choice by the user and not from setCurrentIndex(), so
    // showing the project's profile does not register an undo step.
    connect(m_profile, &QComboBox::activated, this, &ProjectToolbar::chooseProfile);
    addSeparator();

    connect(addItem("unit", "Jednotka", "Nastavení jednotky – do kterého PLC (Braxa) se nahrává",
                    "cpu"),
            &QAction::triggered, this, [this] { m_state.setShowUnitConfig(true); });
    QAction* compile = addItem("compile", "Kompilovat", "Kompilovat projekt", "hammer");
    compile->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));
    connect(compile, &QAction::triggered, this,
            [this] { m_state.setPlcAction(PlcActionTarget{.action = PlcAction::compile}); });
    QAction* upload =
        addItem("upload", "Nahrát do PLC", "Zkompilovat a nahrát do PLC", "arrow.up.to.line");
    upload->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_U));
    connect(upload, &QAction::triggered, this,
            [this] { m_state.setPlcAction(PlcActionTarget{.action = PlcAction::upload}); });
    connect(addItem("watch", "Sledovat PLC", "Sledovat hodnoty v PLC (online)", "eye"),
            &QAction::triggered, this, command(Command::watch));
    connect(addItem("logo", "Řídit LOGO!",
                    "Řídit LOGO!: program běží v Tarviku, LOGO! dává vstupy I1–I8 a spíná "
                    "výstupy Q1–Q4 (LOGO! v režimu Slave)",
                    "antenna.radiowaves.left.and.right"),
            &QAction::triggered, this, command(Command::logoDrive));

    // Kept as a member so that it can be hidden together with the tools; otherwise two separators
    // would meet in the visualisation.
    m_toolsSeparator = addSeparator();
    // One group serves two purposes: a single tool is checked at a time, and updateEnabled() can
    // switch them all with one call.
    m_tools = new QActionGroup(this);
    for (const GraphicTool& value : allGraphicTools()) {
        const ToolLook look = lookOf(value);
        QAction* tool = addItem(look.name, QString::fromUtf8(look.title),
                                QString::fromUtf8(look.title), look.symbol);
        tool->setCheckable(true);
        tool->setActionGroup(m_tools);
        // The tool is copied into the slot, as the loop variable is gone by the time of a click.
        connect(tool, &QAction::triggered, this, [this, value] { m_state.setTool(value); });
    }
    addSeparator();

    connect(addItem("zoomOut", "Oddálit", QString(), "minus.magnifyingglass"), &QAction::triggered,
            this, [this] { m_state.zoomOut(); });
    m_zoomText = new QLabel(this);
    m_zoomText->setMinimumWidth(44);
    m_zoomText->setAlignment(Qt::AlignCenter);
    m_zoomText->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // A label has no double-click signal, so eventFilter() catches the event that resets the zoom.
    m_zoomText->installEventFilter(this);
    addWidget(m_zoomText)->setObjectName(QStringLiteral("zoomText"));
    connect(addItem("zoomIn", "Přiblížit", QString(), "plus.magnifyingglass"), &QAction::triggered,
            this, [this] { m_state.zoomIn(); });
    connect(addItem("inspector", "Inspektor", QString(), "sidebar.right"), &QAction::triggered,
            this, [this] { m_state.setShowInspector(!m_state.showInspector()); });
    // Text, tooltip and icon stay empty until updateAppearance() runs below. The handler does not
    // refresh them after a click either; that happens when the palette change reaches
    // eventFilter().
    connect(addItem("appearance", QString(), QString(), QString()), &QAction::triggered, this,
            [this] { Appearance::toggle(m_settings); });
    m_cloud = new CloudStatusBadge(CloudLibrary::instance(), this);
    m_cloud->setObjectName(QStringLiteral("cloud"));
    addAction(m_cloud);
    connect(m_cloud, &CloudStatusBadge::cloudWindowRequested, this,
            command(Command::openCloudWindow));
    connect(&m_document, &QvnDocument::filePathChanged, this,
            [this] { m_cloud->setPath(m_document.filePath()); });
    // The signal above reports later changes of the path; the badge needs the present one as well.
    m_cloud->setPath(m_document.filePath());

    connect(&m_document, &QvnDocument::revisionChanged, this, &ProjectToolbar::updateFromProject);
    // The braced list requires all these signals to have the same member pointer type, so one with
    // other parameters needs its own connect.
    for (auto changed : {&EditorState::showBoardChanged, &EditorState::showScopeChanged,
                         &EditorState::showAIChanged, &EditorState::showOrvaneChanged,
                         &EditorState::toolChanged, &EditorState::zoomChanged}) {
        connect(&m_state, changed, this, &ProjectToolbar::updateFromState);
    }
    updateFromProject();
    updateFromState();
    updateEnabled();
    updateAppearance();
    // From here on eventFilter() is called for events of other objects in the application too, so
    // it has to stay quick and let through what it does not handle.
    qApp->installEventFilter(this);
}

// Finds an action by its object name, or returns null. The update methods use the result without a
// test, so renaming an item means renaming it in each lookup too.
QAction* ProjectToolbar::item(const QString& name) const {
    for (QAction* action : actions()) {
        if (action->objectName() == name) {
            return action;
        }
    }
    return nullptr;
}

void ProjectToolbar::setSimulationStatus(SimulationStatus status) {
    m_status = status;
    updateEnabled();
}

// Besides changing the icon, watching locks the drawing tools, which is why updateEnabled() has to
// run after the flag is set.
void ProjectToolbar::setWatching(bool watching) {
    m_watching = watching;
    item("watch")->setIcon(
        symbolIcon(watching ? QStringLiteral("eye.fill") : QStringLiteral("eye")));
    updateEnabled();
}

// Changes the icon alone; whether the item is visible depends on the profile and is settled in
// updateFromProject().
void ProjectToolbar::setLogoDriveActive(bool active) {
    item("logo")->setIcon(symbolIcon(active ? QStringLiteral("dot.radiowaves.left.and.right")
                                            : QStringLiteral("antenna.radiowaves.left.and.right")));
}

// Rounds instead of cutting off: 0.29 * 100 gives slightly less than 29 in floating point, and a
// plain conversion would show 28 %.
QString ProjectToolbar::zoomPercent(double zoom) {
    return QString::number(std::lround(zoom * 100)) + QStringLiteral(" %");
}

bool ProjectToolbar::eventFilter(QObject* watched, QEvent* event) {
    // The appearance may also change through the menu or another window.
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange) {
        updateAppearance();
    }
    // The label's events arrive through both installed filters, the application's first. Returning
    // true there ends the delivery, so one double click resets the zoom once.
    if (watched == m_zoomText && event->type() == QEvent::MouseButtonDblClick) {
        m_state.setZoom(1.0);
        return true;
    }
    return QToolBar::eventFilter(watched, event);
}

// The shared way to add an item: an empty tooltip falls back to the title, and an empty symbol
// leaves the action without an icon, as for the two view buttons.
QAction* ProjectToolbar::addItem(const QString& name, const QString& title, const QString& toolTip,
                                 const QString& symbol) {
    QAction* action = addAction(title);
    action->setObjectName(name);
    action->setToolTip(toolTip.isEmpty() ? title : toolTip);
    if (!symbol.isEmpty()) {
        action->setIcon(symbolIcon(symbol));
    }
    return action;
}

void ProjectToolbar::buildShareMenu(QMenu* menu) {
    // The entries say what runs for the document now.
    menu->clear();
    const bool lan = OrvaneLanServer::running(m_document) != nullptr;
    // Null when the document has no public link; the entries below test it before asking for its
    // name.
    const OrvanePublicLink* link = OrvanePublicLink::running(m_document);
    menu->addAction(QStringLiteral("Otevřít vizualizaci v okně"), this,
                    [this] { emit commandRequested(Command::openVisualisationWindow); });
    menu->addSeparator();
    // Only the label depends on the state. The same command goes out in both cases, and its
    // receiver has to find out whether to start or to stop.
    menu->addAction(lan ? QStringLiteral("Ukončit sdílení v místní síti")
                        : QStringLiteral("Zobrazit v místní síti…"),
                    this, [this] { emit commandRequested(Command::toggleLanSharing); });
    menu->addAction(QStringLiteral("Nahrát vizualizaci na desku (Wi‑Fi)…"), this,
                    [this] { m_state.setShowBoardSheet(true); });
    menu->addAction(OrvaneScadaRunner::running(m_document) != nullptr
                        ? QStringLiteral("Stav SCADA serveru…")
                        : QStringLiteral("Spustit jako SCADA server"),
                    this, [this] { emit commandRequested(Command::startScada); });
    menu->addAction(
        link != nullptr
            ? QStringLiteral("Ukončit veřejný odkaz (%1)").arg(QString::fromStdString(link->name()))
            : QStringLiteral("Veřejný odkaz…"),
        this, [this] { emit commandRequested(Command::togglePublicLink); });
    // Remote control matters only while someone can watch from afar.
    if (lan || link != nullptr) {
        menu->addSeparator();
        menu->addAction(OrvaneRemoteControl::of(m_document)
                            ? QStringLiteral("Zakázat ovládání na dálku")
                            : QStringLiteral("Povolit ovládání s PINem…"),
                        this, [this] { emit commandRequested(Command::togglePinControl); });
    }
}

// Writes the chosen profile into the project as an undoable change; choosing the stored one again
// does nothing. The comparison uses the stored spelling, so a project with an alternative name is
// rewritten when its canonical entry is picked. A missing attribute counts as different from any
// choice.
void ProjectToolbar::chooseProfile(int index) {
    const std::string chosen = m_profile->itemData(index).toString().toStdString();
    QvnProject& project = m_document.project();
    if (project.root()->attribute("PROFILE") == chosen) {
        return;
    }
    // The copy must be taken before the attribute changes, since it is the state that undo returns
    // to. Note that setAttribute() takes the value first and the name second.
    XmlNodePtr before = project.root()->copy();
    project.root()->setAttribute(chosen, "PROFILE");
    m_document.registerUndo(std::move(before), QStringLiteral("Profil PLC"));
}

// The box lists names from the profile table, so the stored one is made canonical before the
// search. When it is still not found, findData() gives -1 and the box shows no selection.
void ProjectToolbar::updateFromProject() {
    const std::string profile = profileOf(m_document);
    const int shown =
        m_profile->findData(QString::fromStdString(m_profiles.canonicalName(profile)));
    // Holds back the box's own change signals while it merely follows the project.
    const QSignalBlocker quiet(m_profile);
    m_profile->setCurrentIndex(shown);
    item("logo")->setVisible(LogoProfile::isLogo(profile, m_profiles));
}

void ProjectToolbar::updateFromState() {
    item("board")->setIcon(
        symbolIcon(m_state.showBoard() ? QStringLiteral("cpu.fill") : QStringLiteral("cpu")));
    item("scope")->setIcon(symbolIcon(m_state.showScope()
                                          ? QStringLiteral("waveform.path.ecg.rectangle.fill")
                                          : QStringLiteral("waveform.path.ecg")));
    item("ai")->setIcon(symbolIcon(m_state.showAI()
                                       ? QStringLiteral("sparkles.rectangle.stack.fill")
                                       : QStringLiteral("sparkles")));
    // Checking the current view is enough, as the exclusive group unchecks the other one.
    item(m_state.showOrvane() ? QStringLiteral("orvane") : QStringLiteral("program"))
        ->setChecked(true);
    m_toolsSeparator->setVisible(!m_state.showOrvane());
    // The drawing tools belong to the program view and disappear in the visualisation. Tools are
    // compared by value, so the checked one follows the state even when it was changed outside the
    // toolbar.
    for (const GraphicTool& value : allGraphicTools()) {
        QAction* tool = item(QString::fromUtf8(lookOf(value).name));
        tool->setVisible(!m_state.showOrvane());
        tool->setChecked(m_state.tool() == value);
    }
    m_zoomText->setText(zoomPercent(m_state.zoom()));
}

// Stopped allows run alone, running allows pause and stop, and a status that is neither allows run
// and stop. Drawing tools need a stopped simulation and no watching, so a simulation that is
// merely halted keeps them locked.
void ProjectToolbar::updateEnabled() {
    item("run")->setEnabled(m_status != SimulationStatus::running);
    item("pause")->setEnabled(m_status == SimulationStatus::running);
    item("stop")->setEnabled(m_status != SimulationStatus::stopped);
    m_tools->setEnabled(m_status == SimulationStatus::stopped && !m_watching);
}

// Called once by the constructor and again on each palette change of the application, so the item
// also follows a switch made elsewhere.
void ProjectToolbar::updateAppearance() {
    QAction* toggle = item("appearance");
    toggle->setText(Appearance::toggleLabel());
    toggle->setIcon(symbolIcon(Appearance::toggleSymbol()));
    toggle->setToolTip(Appearance::toggleToolTip());
}

} // namespace tarvik

/*
 * Shows the window's dialogs by following fields of the EditorState: a field that is set opens its
 * sheet, a cleared one closes it, and a sheet that finishes clears its field. The constructor
 * registers a route for each field through addFlag() or addItem(), with functions to read the
 * field's identity, make the sheet and clear the field. Change signals lead to update(), which
 * compares the wanted identity with the shown one. Sheets reach the board, the selection and the
 * shown page through callbacks into the router, which forwards board actions to the services it
 * was given.
 */
#include "window/SheetRouter.h"

#include "canvas/GraphicConfigSheet.h"
#include "canvas/OutPinPropertiesSheet.h"
#include "canvas/WirePropertiesSheet.h"
#include "catalog/BlockCatalog.h"
#include "checking/BlockExplanationSheet.h"
#include "checking/ProjectCheckSheet.h"
#include "connection/FirmwareSheet.h"
#include "connection/I2CScanSheet.h"
#include "connection/PlcSheet.h"
#include "connection/UnitConfigSheet.h"
#include "sheets/ConstantsSheet.h"
#include "sheets/CustomBlockSheet.h"
#include "sheets/HistorySheet.h"
#include "sheets/ImportPageSheet.h"
#include "sheets/ModuleConfigSheet.h"
#include "sheets/ModuleListSheet.h"
#include "sheets/ProjectPropertiesSheet.h"
#include "sheets/SelectMacroSheet.h"
#include "sheets/VariableListSheet.h"
#include "shell/Application.h"
#include "shell/BlockHelpSheet.h"
#include "shell/EditorOptions.h"
#include "shell/EditorState.h"
#include "shell/PinValueSheet.h"
#include "shell/QvnDocument.h"
#include "shell/SavedBlocks.h"
#include "visualisation/OrvaneBoardSheet.h"
#include "window/ProjectWindow.h"

#include <QMessageBox>

#include <utility>

namespace tarvik {

namespace {

// The identity of a sheet's target: a request's fresh id, a block or graphic number, or the
// text itself for the help sheet and the alert.
template <typename Target> QString identityOf(const Target& target) {
    // Because each request has its own id, asking again for the same pin or wire gives a new
    // identity, and update() replaces the open sheet.
    return target.id.toString(QUuid::WithoutBraces);
}

// The block number alone counts here, so asking for block 7 while its sheet is open leaves that
// sheet as it is.
template <> QString identityOf(const ConfigTarget& target) {
    return QString::number(target.id);
}

template <> QString identityOf(const QString& text) {
    return text;
}

// Calling an empty std::function throws std::bad_function_call, so a service that was not supplied
// is skipped instead.
void call(const std::function<void()>& service) {
    if (service) {
        service();
    }
}

} // namespace

// Without services the router still shows sheets, while board actions such as watchBoard() pass
// through call() and do nothing.
SheetRouter::SheetRouter(QvnDocument& document, EditorState& state, QWidget* window)
    : SheetRouter(document, state, window, BoardServices{}) {}

// The window is the QObject parent, so the router goes with it. Registering a route may open a
// sheet at once, so what the factories use has to be set in the initialiser list, before the first
// addItem().
SheetRouter::SheetRouter(QvnDocument& document, EditorState& state, QWidget* window,
                         BoardServices services)
    : QObject(window), m_document(document), m_state(state), m_window(window),
      m_services(std::move(services)) {
    using S = EditorState;
    addItem<PlcActionTarget>("plcAction", &S::plcActionChanged, &S::plcAction, &S::setPlcAction,
                             [this](const PlcActionTarget& target) -> QDialog* {
                                 // The sheet receives the router's own methods and not the raw
                                 // services, so the order in which simulation, watch and drive are
                                 // stopped and started stays in one place.
                                 PlcSheet::Services services;
                                 services.onWatch = [this] { watchBoard(); };
                                 services.onDrive = [this] { driveLogo(); };
                                 return new PlcSheet(m_document, target.action, std::move(services),
                                                     m_window);
                             });
    addFlag("showUnitConfig", &S::showUnitConfigChanged, &S::showUnitConfig, &S::setShowUnitConfig,
            std::function<QDialog*()>(
                [this]() -> QDialog* { return new UnitConfigSheet(m_document, {}, m_window); }));
    // The firmware sheet asks for the port with a function of its own, which releasePort() runs or
    // hands on once the port has been given up.
    addFlag("showFirmware", &S::showFirmwareChanged, &S::showFirmware, &S::setShowFirmware,
            std::function<QDialog*()>([this]() -> QDialog* {
                return new FirmwareSheet(
                    [this](std::function<void()> released) { releasePort(std::move(released)); },
                    FlashProcedures::systemEnvironment(), {}, m_window);
            }));
    addFlag("showI2CScan", &S::showI2CScanChanged, &S::showI2CScan, &S::setShowI2CScan,
            std::function<QDialog*()>(
                [this]() -> QDialog* { return new I2CScanSheet(m_document, m_window); }));
    addItem<CustomBlockTarget>(
        "customBlockEdit", &S::customBlockEditChanged, &S::customBlockEdit, &S::setCustomBlockEdit,
        [this](const CustomBlockTarget& target) -> QDialog* {
            return new CustomBlockSheet(
                m_document, target,
                [this](const QString& name) {
                    SavedBlocks::shared().save(name, m_document, [](bool) {});
                },
                m_window);
        });
    addItem<WireTarget>("wireProperties", &S::wirePropertiesChanged, &S::wireProperties,
                        &S::setWireProperties, [this](const WireTarget& target) -> QDialog* {
                            return new WirePropertiesSheet(m_document, target.target, m_window);
                        });
    addFlag("showHistory", &S::showHistoryChanged, &S::showHistory, &S::setShowHistory,
            std::function<QDialog*()>([this]() -> QDialog* {
                return new HistorySheet(m_document, ProjectHistory::shared(), m_window);
            }));
    addFlag("showImportPage", &S::showImportPageChanged, &S::showImportPage, &S::setShowImportPage,
            std::function<QDialog*()>([this]() -> QDialog* {
                return new ImportPageSheet(
                    m_document, [this](const QString& caption) { pageImported(caption); }, {},
                    m_window);
            }));
    addItem<MacroPlacement>(
        "macroPlacement", &S::macroPlacementChanged, &S::macroPlacement, &S::setMacroPlacement,
        [this](const MacroPlacement& placement) -> QDialog* {
            // The window is held as a plain QWidget. If it is not a ProjectWindow, the cast gives
            // null and macros are placed with a snap step of 1.
            const auto* window = qobject_cast<const ProjectWindow*>(m_window);
            return new SelectMacroSheet(
                m_document, placement, [this](std::int64_t id) { macroPlaced(id); },
                window != nullptr ? window->application().options().snapStep() : 1, m_window);
        });
    // The text is its own identity, so the same message arriving while its alert is open does not
    // open a second one; a different text replaces the alert.
    addItem<QString>("editorMessage", &S::editorMessageChanged, &S::editorMessage,
                     &S::setEditorMessage, [this](const QString& message) -> QDialog* {
                         // Messages may carry names and texts from outside: shown as typed.
                         auto* alert = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("Tarvik"),
                                                       message, QMessageBox::Ok, m_window);
                         // With the default format, QMessageBox would render a text that looks
                         // like HTML as markup.
                         alert->setTextFormat(Qt::PlainText);
                         return alert;
                     });
    addItem<ConfigTarget>("configModule", &S::configModuleChanged, &S::configModule,
                          &S::setConfigModule, [this](const ConfigTarget& target) -> QDialog* {
                              return new ModuleConfigSheet(m_document, target.id, m_window);
                          });
    addItem<ConfigTarget>("graphicConfig", &S::graphicConfigChanged, &S::graphicConfig,
                          &S::setGraphicConfig, [this](const ConfigTarget& target) -> QDialog* {
                              return new GraphicConfigSheet(m_document, target.id,
                                                            BlockCatalog::shared(), m_window);
                          });
    addFlag("showProjectProperties", &S::showProjectPropertiesChanged, &S::showProjectProperties,
            &S::setShowProjectProperties, std::function<QDialog*()>([this]() -> QDialog* {
                return new ProjectPropertiesSheet(m_document, m_window);
            }));
    addFlag("showConstants", &S::showConstantsChanged, &S::showConstants, &S::setShowConstants,
            std::function<QDialog*()>(
                [this]() -> QDialog* { return new ConstantsSheet(m_document, m_window); }));
    addItem<PinTarget>("outPinProperties", &S::outPinPropertiesChanged, &S::outPinProperties,
                       &S::setOutPinProperties, [this](const PinTarget& target) -> QDialog* {
                           return new OutPinPropertiesSheet(m_document, target.pin, m_window);
                       });
    addItem<PinTarget>("pinValueEdit", &S::pinValueEditChanged, &S::pinValueEdit,
                       &S::setPinValueEdit, [this](const PinTarget& target) -> QDialog* {
                           return new PinValueSheet(m_document, target.pin, m_window);
                       });
    addItem<QString>("helpBlock", &S::helpBlockChanged, &S::helpBlock, &S::setHelpBlock,
                     [this](const QString& type) -> QDialog* {
                         return new BlockHelpSheet(type, BlockCatalog::shared(), m_window);
                     });
    // Until a source is set, the sheet is given null instead of values.
    addItem<ConfigTarget>("explainBlock", &S::explainBlockChanged, &S::explainBlock,
                          &S::setExplainBlock, [this](const ConfigTarget& target) -> QDialog* {
                              // The sheet asks the router on every refresh, so a source set
                              // later reaches a sheet already open.
                              return new BlockExplanationSheet(
                                  m_document, target.id,
                                  [this] { return m_liveValues ? m_liveValues() : nullptr; },
                                  m_window);
                          });
    addFlag("showCheck", &S::showCheckChanged, &S::showCheck, &S::setShowCheck,
            [this]() -> QDialog* { return new ProjectCheckSheet(m_document, m_state, m_window); });
    addFlag("showModuleList", &S::showModuleListChanged, &S::showModuleList, &S::setShowModuleList,
            std::function<QDialog*()>([this]() -> QDialog* {
                return new ModuleListSheet(m_document, m_state, m_window);
            }));
    addFlag("showVariableList", &S::showVariableListChanged, &S::showVariableList,
            &S::setShowVariableList, std::function<QDialog*()>([this]() -> QDialog* {
                return new VariableListSheet(m_document, m_window);
            }));
    addFlag("showBoardSheet", &S::showBoardSheetChanged, &S::showBoardSheet, &S::setShowBoardSheet,
            std::function<QDialog*()>([this]() -> QDialog* {
                return new OrvaneBoardSheet(
                    m_document, *m_services.watch,
                    {.account = m_services.account, .settings = m_services.settings, .pause = {}},
                    m_window);
            }));
}

// Null means either that no route has this field name or that its sheet is not open; callers
// cannot tell the two apart.
QDialog* SheetRouter::sheet(const QString& field) const {
    for (const Presentation& presentation : m_routes) {
        if (presentation.route.field == field) {
            return presentation.shown;
        }
    }
    return nullptr;
}

// The simulation is stopped first, so the watch does not start beside a running one.
void SheetRouter::watchBoard() {
    call(m_services.stopSimulation);
    call(m_services.startWatch);
}

// Both other sources of live activity, the watch and the simulation, are stopped before the drive
// starts.
void SheetRouter::driveLogo() {
    call(m_services.stopWatch);
    call(m_services.stopSimulation);
    call(m_services.startLogoDrive);
}

// With a service set, done is moved into it and running it becomes the service's task; the early
// return keeps it from being called here as well. Without one, stopping the watch is all that is
// done, and done runs straight away.
void SheetRouter::releasePort(std::function<void()> done) {
    if (m_services.releasePort) {
        m_services.releasePort(std::move(done));
        return;
    }
    call(m_services.stopWatch);
    call(done);
}

// Sets both the single selected module and the selection, which becomes this block alone, so the
// two agree after placing a macro and any earlier selection is dropped.
void SheetRouter::macroPlaced(std::int64_t moduleID) {
    m_state.setSelectedModuleID(moduleID);
    m_state.setSelection({moduleID});
}

void SheetRouter::pageImported(const QString& caption) {
    m_state.setPage(caption);
}

// The source is a function that is asked anew on each refresh, so it need not be set again when
// the values move on. An explanation sheet already open is refreshed at once.
void SheetRouter::setLiveValues(std::function<const LiveValues*()> source) {
    m_liveValues = std::move(source);
    liveValuesChanged();
}

// To be called when new values are there. With no explanation sheet open, sheet() returns null,
// the cast passes the null on and nothing happens.
void SheetRouter::liveValuesChanged() {
    if (auto* explanation = qobject_cast<BlockExplanationSheet*>(sheet("explainBlock"))) {
        explanation->refresh();
    }
}

// Turns a bool field into a route. True always has the identity "shown", so setting it again keeps
// the open sheet; false gives no identity, which closes the sheet. Clearing sets the field back to
// false.
void SheetRouter::addFlag(const char* field, void (EditorState::*changed)(),
                          bool (EditorState::*get)() const, void (EditorState::*set)(bool),
                          std::function<QDialog*()> make) {
    EditorState& s = m_state;
    addRoute({.field = QString::fromUtf8(field),
              .identity = [&s, get]() -> std::optional<QString> {
                  return (s.*get)() ? std::optional(QStringLiteral("shown")) : std::nullopt;
              },
              .make = std::move(make),
              .clear = [&s, set] { (s.*set)(false); }},
             changed);
}

// Turns an optional field into a route whose identity comes from the target it holds. The make
// function dereferences the field without a test, which holds only because update() calls it after
// identity() has returned a value. The factory gets a reference into the state, so a sheet's
// callbacks must copy what they need later and not capture the target by reference.
template <typename Target>
void SheetRouter::addItem(const char* field, void (EditorState::*changed)(),
                          const std::optional<Target>& (EditorState::*get)() const,
                          void (EditorState::*set)(const std::optional<Target>&),
                          std::function<QDialog*(const Target&)> make) {
    EditorState& s = m_state;
    addRoute({.field = QString::fromUtf8(field),
              .identity = [&s, get]() -> std::optional<QString> {
                  const std::optional<Target>& target = (s.*get)();
                  return target ? std::optional(identityOf(*target)) : std::nullopt;
              },
              .make = [&s, get, make = std::move(make)] { return make(*(s.*get)()); },
              .clear = [&s, set] { (s.*set)(std::nullopt); }},
             changed);
}

void SheetRouter::addRoute(Route route, void (EditorState::*changed)()) {
    // The slot keeps the index and not a reference, so it still finds its entry as later routes
    // are appended. Removing or reordering routes would break this.
    const std::size_t index = m_routes.size();
    m_routes.push_back(Presentation{std::move(route), nullptr, QString()});
    connect(&m_state, changed, this, [this, index] { update(index); });
    // Run once without a signal, so a field that was set before the router existed gets its sheet
    // too.
    update(index);
}

// Brings one sheet into line with its field. Example with the sheet for block 7 open: a field
// still at 7 returns early, a field at 9 closes the sheet and opens one for 9, and an empty field
// only closes it.
void SheetRouter::update(std::size_t index) {
    Presentation& presentation = m_routes[index];
    const std::optional<QString> wanted = presentation.route.identity();
    if (presentation.shown != nullptr && wanted && *wanted == presentation.shownIdentity) {
        return;
    }
    if (QDialog* old = presentation.shown) {
        // The old sheet goes without clearing the field: the field already holds what comes next.
        presentation.shown = nullptr;
        // Closing a dialog makes it emit finished(). Both the cleared pointer and this disconnect
        // keep the slot below from treating that as the user's close, which would wipe the new
        // target. Only connections to the router are cut.
        disconnect(old, nullptr, this, nullptr);
        // Nothing deletes the old sheet here: WA_DeleteOnClose, set when it was made, does so.
        old->close();
    }
    if (!wanted) {
        return;
    }
    QDialog* sheet = presentation.route.make();
    // Named after its field, so the dialog can be found among the window's children by the same
    // name that sheet() takes.
    sheet->setObjectName(presentation.route.field);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // Blocks the project's own window but leaves other windows of the program usable.
    sheet->setWindowModality(Qt::WindowModal);
    // Sheet and identity are recorded before open(), so a change of the field from then on is
    // compared with this sheet and not with its predecessor.
    presentation.shown = sheet;
    presentation.shownIdentity = *wanted;
    connect(sheet, &QDialog::finished, this, [this, index, sheet] {
        Presentation& closed = m_routes[index];
        // Only the sheet currently recorded may clear the field; a late signal from a replaced one
        // is ignored.
        if (closed.shown == sheet) {
            // Forgotten before the field is cleared, because clearing it can lead back into
            // update() through the change signal. That call then finds neither a sheet nor a
            // target and returns, where otherwise it would close the dialog that is just
            // finishing.
            closed.shown = nullptr;
            closed.route.clear();
        }
    });
    // open() returns at once, unlike exec(), so the change signal that led here is not held up
    // until the user closes the sheet.
    sheet->open();
}

} // namespace tarvik

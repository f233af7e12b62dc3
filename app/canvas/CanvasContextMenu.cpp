/*
 * Builds the context menu for the target on the canvas: pin entries are made here, block and wire
 * entries come from their own builders. Enabled states, check marks and the list of constants are
 * read from the project while the menu is built, whereas the changes run later, when an entry is
 * chosen. Edit lambdas therefore carry a pin reference or block ID by value and look the pin's
 * element up again in the project handed to the step. Two helpers turn a change into a plain entry
 * or a toggle, and the submenus are filled through the first.
 */
#include "canvas/CanvasContextMenu.h"

#include "canvas/BlockContextMenu.h"
#include "canvas/EditStep.h"
#include "canvas/PinWireAccessors.h"
#include "canvas/WireContextMenu.h"
#include "project/QvnModule.h"
#include "project/QvnProject.h"
#include "shell/EditorOptions.h"
#include "shell/EditorState.h"
#include "shell/QvnDocument.h"

#include <QAction>
#include <QMenu>

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace tarvik {

namespace {

// Pairs the text shown in a submenu with the value its entry writes to the pin. Titles contain
// Czech letters and must be converted with fromUtf8.
struct Entry {
    const char* title;
    const char* value;
};

constexpr std::array displayFormats{Entry{"Desítkově", ""}, Entry{"Šestnáctkově (0x)", "0x"},
                                    Entry{"Dvojkově (0b)", "0b"}};
constexpr std::array dataTypes{Entry{"Bit", "1"}, Entry{"Int", "I"}, Entry{"Long", "L"},
                               Entry{"Float", "F"}};

/// An entry that runs one edit step on the project.
QAction* addEdit(QMenu& menu, const QString& title, const CanvasMenuContext& context,
                 const QString& actionName, std::function<void(QvnProject&)> change) {
    // The menu outlives the context, which may be a temporary as in provider(), so the lambda
    // keeps a pointer to the document instead of a reference to the context. The document itself
    // must still exist when the entry is triggered.
    QvnDocument* document = &context.document;
    QAction* action = menu.addAction(title);
    QObject::connect(action, &QAction::triggered, &menu,
                     [document, actionName, change = std::move(change)] {
                         editStep(*document, actionName, change);
                     });
    return action;
}

/// A toggle whose switching is one edit step; the change gets the new state.
QAction* addToggle(QMenu& menu, const QString& title, bool checked,
                   const CanvasMenuContext& context, const QString& actionName,
                   std::function<void(QvnProject&, bool)> change) {
    QvnDocument* document = &context.document;
    QAction* action = menu.addAction(title);
    action->setCheckable(true);
    // Set before the signal is connected. The other way round, building a menu with a checked
    // entry would emit toggled and run an edit step nobody asked for.
    action->setChecked(checked);
    QObject::connect(action, &QAction::toggled, &menu,
                     [document, actionName, change = std::move(change)](bool on) {
                         editStep(*document, actionName,
                                  [&change, on](QvnProject& project) { change(project, on); });
                     });
    return action;
}

/// Every input and parameter pin of a block, by the block's pin elements.
std::vector<PinRef> valuePinsOf(QvnProject& project, std::int64_t moduleID) {
    // Pins are numbered from 0 separately on each side: a block with two inputs and one parameter
    // gives input 0, input 1 and parameter 0. An ID without a block gives an empty list, so loops
    // over it do nothing.
    std::vector<PinRef> pins;
    if (const std::optional<QvnModule> module = project.module(moduleID)) {
        const auto inputs = static_cast<int>(module->inputPins().size());
        for (int i = 0; i < inputs; ++i) {
            pins.push_back({moduleID, PinRef::Side::input, i});
        }
        const auto params = static_cast<int>(module->paramPins().size());
        for (int i = 0; i < params; ++i) {
            pins.push_back({moduleID, PinRef::Side::parameter, i});
        }
    }
    return pins;
}

} // namespace

QMenu* CanvasContextMenu::build(const CanvasMenuContext& context, const CanvasTarget& target,
                                QWidget* parent) {
    // Owned by the parent if there is one; with a null parent the caller has to delete it. A
    // target that is neither pin, block nor wire gets a menu without entries.
    auto* menu = new QMenu(parent);
    if (const PinRef* pin = target.pin()) {
        if (pin->side == PinRef::Side::output) {
            addOutputPinEntries(*menu, context, *pin);
        } else {
            // Takes parameter pins as well as inputs, since the test above singles out outputs
            // alone.
            addInputPinEntries(*menu, context, *pin);
        }
    } else if (const CanvasTarget::Block* block = target.block()) {
        BlockContextMenu::addEntries(*menu, context, block->id);
    } else if (const WireLayout* wire = target.wire()) {
        WireContextMenu::addEntries(*menu, context, *wire);
    }
    return menu;
}

ContextMenuProvider CanvasContextMenu::provider(QvnDocument& document, EditorState& state,
                                                const BlockCatalog& catalog,
                                                const EditorOptions& options) {
    // The four objects are captured by reference and must outlive the returned provider. The snap
    // step is read at each call, so a change of the option shows in the next menu.
    return [&document, &state, &catalog, &options](const CanvasTarget& target, QWidget* parent) {
        return build({document, state, catalog, options.snapStep()}, target, parent);
    };
}

void CanvasContextMenu::addOutputPinEntries(QMenu& menu, const CanvasMenuContext& context,
                                            const PinRef& pin) {
    addEdit(menu, QStringLiteral("Odpojit"), context, QStringLiteral("Odpojit výstup"),
            [pin](QvnProject& project) { disconnectOutput(pin.moduleID, pin.index, project); });
    const XmlNodePtr element = pinElement(context.document.project(), pin);
    // The data type submenu appears just for outputs whose element already carries a TYPE, so the
    // menu never adds a type to a pin that had none.
    if (element && element->attribute("TYPE")) {
        addDataTypes(menu, context, pin);
    }
    addDisplayFormats(menu, context, pin);
    menu.addSeparator();
    EditorState* state = &context.state;
    // Opens no edit step: it only puts the pin into the editor state as the target of the
    // properties.
    QObject::connect(menu.addAction(QStringLiteral("Vlastnosti…")), &QAction::triggered, &menu,
                     [state, pin] { state->setOutPinProperties(PinTarget{.pin = pin}); });
}

void CanvasContextMenu::addInputPinEntries(QMenu& menu, const CanvasMenuContext& context,
                                           const PinRef& pin) {
    QvnProject& project = context.document.project();
    // Decides what the menu offers: a wired pin can be disconnected and its wire's flags changed,
    // while an unwired one can be given a value or a constant. It is read once, for the life of
    // this menu.
    const bool connected = wireInto(project, pin).has_value();
    EditorState* state = &context.state;

    QAction* value = menu.addAction(QStringLiteral("Změnit hodnotu…"));
    value->setEnabled(!connected);
    QObject::connect(value, &QAction::triggered, &menu,
                     [state, pin] { state->setPinValueEdit(PinTarget{.pin = pin}); });
    // Disabling the submenu's own action closes off the whole list of constants at once, without
    // touching its entries.
    addConstants(menu, context, pin)->menuAction()->setEnabled(!connected);
    addEdit(menu, QStringLiteral("Odpojit"), context, QStringLiteral("Odpojit"),
            [pin](QvnProject& live) { disconnectPin(live, pin); })
        ->setEnabled(connected);
    // The flags belong to the wire, so without one there is nothing to toggle.
    if (connected) {
        addWireFlagToggles(menu, context, pin);
    }
    const XmlNodePtr element = pinElement(project, pin);
    // The comparison with true makes a missing attribute count as not inverted, and a missing pin
    // element does the same.
    const bool inverted = element && element->boolAttribute("INVERTED") == true;
    // The element read above serves the check mark alone. The change finds it anew in the project
    // it is given, because the node seen while building need not be the current one when the entry
    // is chosen.
    addToggle(menu, QStringLiteral("Invertovat"), inverted, context, QStringLiteral("Invertovat"),
              [pin](QvnProject& live, bool on) { setPinInverted(on, pinElement(live, pin)); });
    addDisplayFormats(menu, context, pin);
    menu.addSeparator();
    addAllInputs(menu, context, pin.moduleID);
}

void CanvasContextMenu::addWireFlagToggles(QMenu& menu, const CanvasMenuContext& context,
                                           const PinRef& pin) {
    QvnProject& project = context.document.project();
    for (const auto& [title, attribute] :
         {std::pair{"Skrýt spoj", "HIDDEN"}, std::pair{"Otočit spoj", "REVERSE"}}) {
        const std::string name = attribute;
        // The check mark starts from the wire's present flag, and the change receives the new
        // state, so it sets the flag outright and does not flip whatever it finds.
        addToggle(menu, QString::fromUtf8(title), wireFlag(project, pin, name), context,
                  QStringLiteral("Spoj"),
                  [pin, name](QvnProject& live, bool on) { setWireFlag(live, pin, name, on); });
    }
}

void CanvasContextMenu::addDisplayFormats(QMenu& menu, const CanvasMenuContext& context,
                                          const PinRef& pin) {
    QMenu* formats = menu.addMenu(QStringLiteral("Formát zobrazení"));
    // The entries carry no check mark for the current format, unlike those of the data types.
    for (const Entry& entry : displayFormats) {
        const std::string format = entry.value;
        addEdit(*formats, QString::fromUtf8(entry.title), context,
                QStringLiteral("Formát zobrazení"), [pin, format](QvnProject& project) {
                    setDisplayFormat(format, pinElement(project, pin));
                });
    }
}

void CanvasContextMenu::addDataTypes(QMenu& menu, const CanvasMenuContext& context,
                                     const PinRef& pin) {
    const XmlNodePtr element = pinElement(context.document.project(), pin);
    // Stays empty when the pin or its TYPE is missing. An empty optional equals no string, so no
    // entry is then marked; with TYPE "I" the mark goes to "Int".
    const std::optional<std::string> current = element ? element->attribute("TYPE") : std::nullopt;
    QMenu* types = menu.addMenu(QStringLiteral("Datový typ"));
    for (const Entry& entry : dataTypes) {
        const std::string type = entry.value;
        QAction* action = addEdit(*types, QString::fromUtf8(entry.title), context,
                                  QStringLiteral("Datový typ"), [pin, type](QvnProject& project) {
                                      // The pin may no longer exist when the entry is chosen, in
                                      // which case nothing is written.
                                      if (const XmlNodePtr node = pinElement(project, pin)) {
                                          node->setAttribute(type, "TYPE");
                                      }
                                  });
        if (current == type) {
            // The check mark names the current type; choosing it again stays one step.
            action->setCheckable(true);
            action->setChecked(true);
        }
    }
}

QMenu* CanvasContextMenu::addConstants(QMenu& menu, const CanvasMenuContext& context,
                                       const PinRef& pin) {
    QvnProject& project = context.document.project();
    QMenu* constants = menu.addMenu(QStringLiteral("Přiřadit konstantu"));
    for (const XmlNodePtr& constant : project.constantNodes()) {
        // The entry remembers the constant's ID and not its node, since the pin refers to a
        // constant through CONSTANT_ID.
        const std::int64_t id = constant->intAttribute("ID").value_or(-1);
        addEdit(*constants, QString::fromStdString(constant->attribute("NAME").value_or("")),
                context, QStringLiteral("Přiřadit konstantu"), [pin, id](QvnProject& live) {
                    live.setPinConstant(pin.moduleID, pin.side, pin.index, id);
                });
    }
    const XmlNodePtr element = pinElement(project, pin);
    // Removal is offered just when the pin has a constant assigned at the time the menu is built.
    if (element && element->attribute("CONSTANT_ID")) {
        constants->addSeparator();
        addEdit(*constants, QStringLiteral("Zrušit přiřazení"), context,
                QStringLiteral("Zrušit konstantu"), [pin](QvnProject& live) {
                    live.setPinConstant(pin.moduleID, pin.side, pin.index, std::nullopt);
                });
    }
    // Returned so that the caller can disable the submenu for a wired pin.
    return constants;
}

void CanvasContextMenu::addAllInputs(QMenu& menu, const CanvasMenuContext& context,
                                     std::int64_t moduleID) {
    QMenu* all = menu.addMenu(QStringLiteral("Všechny vstupy"));
    const QString allInputs = QStringLiteral("Všechny vstupy");
    for (const auto& [title, hide] :
         {std::pair{"Skrýt spoje", true}, std::pair{"Zobrazit spoje", false}}) {
        const bool hidden = hide;
        // The loop over the pins runs inside one edit step, so a single undo restores the wires of
        // the whole block. The pins are listed when the entry is chosen, not when the menu is
        // built.
        addEdit(*all, QString::fromUtf8(title), context, allInputs,
                [moduleID, hidden](QvnProject& project) {
                    for (const PinRef& pin : valuePinsOf(project, moduleID)) {
                        setWireFlag(project, pin, "HIDDEN", hidden);
                    }
                });
    }
    addEdit(*all, QStringLiteral("Odpojit"), context, QStringLiteral("Odpojit všechny vstupy"),
            [moduleID](QvnProject& project) { disconnectInputs(moduleID, project); });
    addEdit(*all, QStringLiteral("Odstranit konstanty"), context, allInputs,
            [moduleID](QvnProject& project) {
                for (const PinRef& pin : valuePinsOf(project, moduleID)) {
                    // A pin whose element cannot be found is passed over, and the remaining pins
                    // are still handled.
                    if (const XmlNodePtr node = pinElement(project, pin)) {
                        node->removeAttribute("CONSTANT_ID");
                    }
                }
            });
}

} // namespace tarvik

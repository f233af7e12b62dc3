/*
 * Builds the menu of sample circuits in two stages: a list pairs each text with the Breadboard
 * method it runs, then the list is turned into menu actions. Pin names are read from the circuit's
 * pinout while the list is built, so the menu must be filled again for its texts to follow another
 * board.
 */
#include "breadboard/BreadboardSamplesMenu.h"

#include <QMenu>

namespace tarvik {

std::vector<SampleMenuItem> sampleMenuItems(const Breadboard& board) {
    const BreadboardCircuit& circuit = board.circuit();
    const BoardPinout& pinout = circuit.pinout;
    const auto pin = [&](std::int64_t number) {
        return QString::fromStdString(pinout.pinLabel(static_cast<int>(number)));
    };
    const QString output = pin(circuit.exampleOutputPin());
    std::vector<SampleMenuItem> items = {
        {QStringLiteral("RC obvod (%1 → %2)")
             .arg(output, QString::fromStdString(pinout.analogLabel(0))),
         &Breadboard::loadRCExample},
        {QStringLiteral("LED s tlačítkem (napájení → tlačítko → LED)"),
         &Breadboard::loadLedButtonExample},
        {QStringLiteral("NPN tranzistor (%1 spíná LED)").arg(output),
         &Breadboard::loadTransistorExample},
        {QStringLiteral("Teploměr TMP36 → AI0"), &Breadboard::loadTMP36Example},
    };
    // The servo sample is offered only when the pinout's supply is 5 V.
    if (pinout.supply == "+5V") {
        items.push_back({QStringLiteral("Servo (signál ← %1)").arg(pin(circuit.exampleServoPin())),
                         &Breadboard::loadServoExample});
    }
    items.push_back({QStringLiteral("Dallas DS18B20 (DQ → %1, pull-up 4,7 kΩ)")
                         .arg(pin(circuit.exampleDallasPin())),
                     &Breadboard::loadDallasExample});
    // The default item has an empty text and a null method, so the filling loop must skip it
    // before connecting anything.
    items.push_back({});
    items.push_back({QStringLiteral("Vyčistit nepájivé pole"), &Breadboard::clearBoard});
    return items;
}

void fillSamplesMenu(QMenu& menu, Breadboard& board) {
    menu.clear();
    for (const SampleMenuItem& item : sampleMenuItems(board)) {
        if (item.text.isEmpty()) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(item.text);
        const auto load = item.load;
        // The method pointer is copied because the item list is gone once the loop ends. The board
        // is held by reference and must outlive these connections.
        QObject::connect(action, &QAction::triggered, &menu, [&board, load] { (board.*load)(); });
    }
}

} // namespace tarvik

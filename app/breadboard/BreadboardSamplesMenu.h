#pragma once

#include "breadboard/Breadboard.h"

#include <QString>

#include <vector>

class QMenu;

namespace tarvik {

/// One item of the sample-circuit menu; an empty text stands for the divider.
struct SampleMenuItem {
    QString text;
    void (Breadboard::*load)() = nullptr;
};

/// The menu's items for the board the breadboard is attached to, in menu order.
std::vector<SampleMenuItem> sampleMenuItems(const Breadboard& board);
/// Fills the menu with the items, each loading its sample into the board.
void fillSamplesMenu(QMenu& menu, Breadboard& board);

} // namespace tarvik

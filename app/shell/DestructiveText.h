#pragma once

class QWidget;

namespace tarvik {

/// Draws the text of a control that deletes in the red of the appearance, and again in the
/// other appearance's red when the user switches.
void showAsDestructive(QWidget& widget);

} // namespace tarvik

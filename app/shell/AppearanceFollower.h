#pragma once

#include <functional>

class QWidget;

namespace tarvik {

/// Runs `paint` on the widget now and again whenever the palette changes, as it does when the
/// user switches the appearance: for colours that no palette role gives, worked out from the
/// appearance. `paint` must leave the widget alone when it already shows those colours, since
/// setting a palette or style sheet announces a change of its own. It lives as long as the
/// widget.
void followAppearance(QWidget& widget, std::function<void(QWidget&)> paint);

} // namespace tarvik

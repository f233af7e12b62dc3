#pragma once

class QScrollArea;

namespace tarvik {

/// Makes the scroll area a mere container for the keyboard: it takes no focus itself (it would
/// show none), and a widget in it that gets the focus is scrolled into view, so that the Tab
/// key never stops on something the user cannot see.
void keepFocusInView(QScrollArea& area);

} // namespace tarvik

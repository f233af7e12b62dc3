/*
 * Defines the destructor of the abstract window out of line.
 */
#include "shell/DocumentWindow.h"

namespace tarvik {

DocumentWindow::~DocumentWindow() = default;

} // namespace tarvik

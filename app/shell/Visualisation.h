#pragma once

namespace tarvik {

class QvnProject;

/// Whether the project holds a visualisation: a TARVIK_ORVANE item with text.
bool hasVisualisation(const QvnProject& project);

} // namespace tarvik

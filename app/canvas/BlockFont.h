#pragma once

#include <QString>

#include <functional>

namespace tarvik {

/// The fonts block drawings measure their texts in: pin labels, the title, the block name and
/// the thread and order digits.
enum class BlockFont { medium, semibold, small, digits };

/// The width of a text in one of the block fonts. Geometry takes it as a parameter so that it
/// can be computed and tested without a font.
using TextWidthFunction = std::function<qreal(const QString&, BlockFont)>;

/// Widths measured in the editor's block fonts through the shared width cache.
qreal measuredTextWidth(const QString& text, BlockFont font);

} // namespace tarvik

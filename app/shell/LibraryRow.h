#pragma once

#include "catalog/BlockDef.h"
#include "shell/LibraryDragSource.h"

namespace tarvik {

/// The library row of a catalogue block: its category colour, its type and, when it has one,
/// its title; it drags the block's GUID and shows its description as the tooltip.
class LibraryRow : public LibraryDragSource {
    Q_OBJECT

public:
    explicit LibraryRow(const BlockDef& block, QWidget* parent = nullptr);

    /// A 10 x 10 rounded square of the colour, the marker every library row starts with.
    static QWidget* colorSquare(const QColor& color, QWidget* parent);
};

} // namespace tarvik

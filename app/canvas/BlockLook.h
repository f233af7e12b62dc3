#pragma once

#include "canvas/BlockLayout.h"
#include "canvas/PageLayout.h"
#include "canvas/SheetRenderer.h"
#include "simulator/PinState.h"

#include <QColor>
#include <QSizeF>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace tarvik {

/// Everything besides its place on the page that decides how an ordinary block is painted: its
/// size and columns, its texts and colours, its pins with their inversions, constants and live
/// values, and the appearance it is drawn in. The block painter paints from it, so two blocks
/// of equal looks at the same fraction of a device pixel give the same pixels.
struct BlockLook {
    struct Pin {
        QString text;
        PinDataType type = PinDataType::any;
        bool inverted = false;
        /// The constant of an unwired input or parameter, as shown.
        std::optional<QString> constant;
        /// The live value; none without live values or when the source has none.
        std::optional<PinState> live;

        bool operator==(const Pin&) const = default;
    };

    QSizeF size;
    qreal leftWidth = 0;
    qreal rightWidth = 0;
    QString type;
    QString title;
    QString name;
    QColor category;
    bool highlighted = false;
    bool dark = false;
    /// The selection colour; only a highlighted block shows it.
    QColor accent;
    bool live = false;
    std::vector<Pin> inputs;
    std::vector<Pin> params;
    std::vector<Pin> outputs;
    std::int64_t thread = 0;
    std::int64_t order = 0;

    bool operator==(const BlockLook&) const = default;

    /// The look of the block as the page and its state show it.
    static BlockLook of(const BlockLayout& block, const SheetState& state, const PageLayout& page);
    /// The constant shown beside an input or parameter pin element: its VALUE in its display
    /// format, none when it has no value or a wire feeds it.
    static std::optional<QString> constant(const XmlNode& pin, bool wired);
};

} // namespace tarvik

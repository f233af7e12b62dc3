#pragma once

#include "canvas/BlockFont.h"
#include "canvas/BlockLayout.h"
#include "canvas/PageLayout.h"
#include "catalog/BlockCatalog.h"
#include "project/QvnProject.h"

#include <QRectF>
#include <QString>

#include <optional>
#include <string_view>

namespace tarvik {

/// Builds the geometry of pages and blocks from the project, the block catalog and the widths
/// of texts in the block fonts. Cheap to make; the catalog must outlive it.
class PageGeometry {
public:
    /// The area of a page without content.
    static constexpr QRectF emptyPageBounds{0, 0, 1200, 800};

    PageGeometry(const BlockCatalog& catalog, TextWidthFunction textWidth);
    /// The geometry the editor draws: the shared catalog and the editor's block fonts.
    static PageGeometry forEditor();

    /// The blocks of the page in document order, its wires and the area its content occupies.
    PageLayout page(QvnProject& project, const QString& caption) const;
    /// One block, its pins mapped on the named board profile; with a project the pin texts
    /// follow the block's own pin map.
    BlockLayout block(const QvnModule& module, std::string_view profile,
                      const std::optional<QvnProject>& project) const;

private:
    qreal labelWidth(const BlockLayout& layout, const std::vector<ResolvedPin>& first,
                     const std::vector<ResolvedPin>& second) const;

    const BlockCatalog& m_catalog;
    TextWidthFunction m_textWidth;
};

} // namespace tarvik

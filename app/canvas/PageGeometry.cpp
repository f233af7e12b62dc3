/*
 * Computes where blocks, wires and drawing objects lie on a page and how large they are. page()
 * first lays out its blocks through block(), then adds the wires, which need those blocks for
 * their ends, and finally unites everything into the page bounds. block() resolves the pins before
 * measuring, because label widths and row count depend on them. Text widths come from the function
 * given at construction, so other fonts lead to other frames.
 */
#include "canvas/PageGeometry.h"

#include "canvas/BlockFont.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace tarvik {

namespace {

// Room a block's surroundings take in the page bounds: its pin labels and wires leave sideways.
constexpr qreal boundsMarginX = 60;
constexpr qreal boundsMarginY = 20;
// Room a drawing object is given in the page bounds from each of its points.
constexpr QSizeF graphicExtent{200, 60};

// Added to the widest pin label of a side; a side whose labels have no width gets noLabelWidth
// instead.
constexpr qreal labelPadding = 8;
constexpr qreal noLabelWidth = 4;
constexpr qreal contentPadding = 10;
constexpr qreal titlePadding = 12;
constexpr int leastPinRows = 2;

// Block types that draw a screen into the block's middle need room for it.
struct ContentNeed {
    // With 0 the thread and order texts alone decide the width of the middle.
    qreal width = 0;
    int pinRows = leastPinRows;
};

ContentNeed contentNeed(const BlockLayout& layout) {
    const std::string_view type = layout.blockType();
    if (type == "Segment") {
        return {46, 2};
    }
    if (type == "LcdConfig") {
        // The screen shows cols characters 7.2 wide and rows text lines 13 high, framed by 8.
        const std::int64_t cols = std::clamp<std::int64_t>(layout.intParameter("Cols", 16), 8, 40);
        const std::int64_t rows = std::clamp<std::int64_t>(layout.intParameter("Rows", 2), 1, 4);
        // Two text lines need 13 * 2 + 16 = 42 in height. That is rounded up to whole pin rows,
        // and one more row is added.
        const int pinRows = static_cast<int>(std::ceil((13.0 * static_cast<double>(rows) + 16) /
                                                       BlockLayout::pinPitch)) +
                            1;
        return {static_cast<qreal>(cols) * 7.2 + 16, pinRows};
    }
    if (type == "OledConfig") {
        return {140, 7};
    }
    if (type == "TM1637") {
        return {76, 3};
    }
    if (type == "MicrobitMatrix" || type == "MicrobitDisplay") {
        return {58, 4};
    }
    // Other types need no extra width and keep the least number of rows.
    return {};
}

// The height of a value display by its style: one text line, a row of bits, or a font size.
qreal displayHeight(const XmlNode& node) {
    // A missing STYLE counts as 0 and so takes the height from the font size.
    const std::int64_t style = node.intAttribute("STYLE").value_or(0);
    if (style == 1) {
        return 28;
    }
    if (style == 2) {
        // Ten for each bit and 4 in all: the default of 8 bits gives 84.
        return static_cast<qreal>(node.intAttribute("BIT_COUNT").value_or(8)) * 10 + 4;
    }
    const auto fontSize = static_cast<qreal>(node.intAttribute("FONT_SIZE").value_or(14));
    // The default size 14 gives 22.4 + 6 = 28.4, rounded down to 28, the same as style 1.
    return std::floor(fontSize * 8 / 5 + 6);
}

// Unites rectangles the way the page bounds need it: an empty rectangle still adds its point.
class BoundsBuilder {
public:
    void add(const QRectF& added) {
        // Normalizing turns a negative size round, so that left and top are the smaller edges that
        // the comparisons below rely on.
        const QRectF rect = added.normalized();
        m_bounds = m_bounds ? QRectF(QPointF(std::min(m_bounds->left(), rect.left()),
                                             std::min(m_bounds->top(), rect.top())),
                                     QPointF(std::max(m_bounds->right(), rect.right()),
                                             std::max(m_bounds->bottom(), rect.bottom())))
                            : rect;
    }
    QRectF result() const { return m_bounds.value_or(PageGeometry::emptyPageBounds); }

private:
    // Empty until something is added; starting from a zero rectangle would pull the origin into
    // the bounds of each page.
    std::optional<QRectF> m_bounds;
};

} // namespace

PageGeometry::PageGeometry(const BlockCatalog& catalog, TextWidthFunction textWidth)
    : m_catalog(catalog), m_textWidth(std::move(textWidth)) {}

PageGeometry PageGeometry::forEditor() {
    return PageGeometry(BlockCatalog::shared(), measuredTextWidth);
}

PageLayout PageGeometry::page(QvnProject& project, const QString& caption) const {
    PageLayout layout;
    const std::string page = caption.toStdString();
    const std::string profile = project.root()->attribute("PROFILE").value_or("");
    for (const QvnModule& module : project.modules()) {
        if (module.page() != page) {
            continue;
        }
        const std::int64_t id = module.id();
        // A later module with the same id replaces the earlier layout.
        layout.blocks.insert_or_assign(id, block(module, profile, project));
        layout.order.push_back(id);
    }
    // Only after the loop above: addWires() leaves out a wire whose blocks are not both in the
    // layout, which also drops wires to other pages.
    layout.addWires(project.inputConnections(), false);
    layout.addWires(project.paramConnections(), true);

    BoundsBuilder bounds;
    for (const auto& [id, block] : layout.blocks) {
        // A frame from (100, 100) to (180, 160) claims the area from (40, 80) to (240, 180).
        bounds.add(
            block.frame.adjusted(-boundsMarginX, -boundsMarginY, boundsMarginX, boundsMarginY));
    }
    for (const WireLayout& wire : layout.wires) {
        for (const QPointF& point : wire.path) {
            // A default QSizeF is -1 by -1, so after normalizing, the point (300, 50) adds the
            // area from (299, 49) to (300, 50).
            bounds.add(QRectF(point, QSizeF()));
        }
    }
    for (const QvnGraphic& graphic : project.graphics()) {
        if (graphic.node->attribute("PAGE").value_or("") != page) {
            continue;
        }
        // A point at (10, 20) claims the area up to (210, 80), whatever the object's real size.
        for (const PagePoint& point : graphic.nodes()) {
            bounds.add(QRectF(QPointF(static_cast<qreal>(point.x), static_cast<qreal>(point.y)),
                              graphicExtent));
        }
    }
    layout.bounds = bounds.result();
    return layout;
}

qreal PageGeometry::labelWidth(const BlockLayout& layout, const std::vector<ResolvedPin>& first,
                               const std::vector<ResolvedPin>& second) const {
    qreal widest = 0;
    // Both groups share one column, so the widest label of either sets the width: 30 gives 38.
    for (const std::vector<ResolvedPin>* pins : {&first, &second}) {
        for (const ResolvedPin& pin : *pins) {
            widest = std::max(widest, m_textWidth(layout.pinText(pin), BlockFont::medium));
        }
    }
    return widest > 0 ? widest + labelPadding : noLabelWidth;
}

BlockLayout PageGeometry::block(const QvnModule& module, std::string_view profile,
                                const std::optional<QvnProject>& project) const {
    BlockLayout layout;
    layout.module = module;
    // Null for a block the catalog does not know; its title then becomes "?".
    layout.def = m_catalog.block(module.guid());
    ResolvedPins pins = m_catalog.resolvedPins(module, profile);
    layout.inputs = std::move(pins.inputs);
    layout.params = std::move(pins.params);
    layout.outputs = std::move(pins.outputs);
    layout.boardPinout = &BoardPinout::forProfile(profile);
    // Project and pinout are set before the widths are measured, as pinText() is asked of this
    // layout.
    layout.project = project;

    layout.leftWidth = labelWidth(layout, layout.inputs, layout.params);
    layout.rightWidth = labelWidth(layout, layout.outputs, {});

    const XmlNode& node = *module.node;
    const QString thread = QStringLiteral("T:%1").arg(node.intAttribute("THREAD_ID").value_or(0));
    const QString order = QStringLiteral("O:%1").arg(node.intAttribute("ORDER").value_or(0));
    const ContentNeed need = contentNeed(layout);
    const qreal contentWidth =
        std::max({m_textWidth(thread, BlockFont::digits) + contentPadding,
                  m_textWidth(order, BlockFont::digits) + contentPadding, need.width});

    const QString title =
        layout.def != nullptr ? QString::fromStdString(layout.def->type) : QStringLiteral("?");
    const qreal titleWidth = m_textWidth(title, BlockFont::semibold);
    const qreal nameWidth = m_textWidth(QString::fromStdString(module.name()), BlockFont::small);

    // Inputs and parameters share the left side, so their counts add up: 3 inputs and 2 parameters
    // against 4 outputs make 5 rows.
    const std::size_t leftPins = layout.inputs.size() + layout.params.size();
    const std::size_t pinRows =
        std::max({leftPins, layout.outputs.size(), static_cast<std::size_t>(need.pinRows)});

    const QPointF origin(static_cast<qreal>(node.intAttribute("X").value_or(0)),
                         static_cast<qreal>(node.intAttribute("Y").value_or(0)));
    layout.isDisplay = layout.blockType() == "Value";
    // A value display takes its size from its own attributes; pins, title and name have no
    // influence on its frame.
    if (layout.isDisplay) {
        layout.frame =
            QRectF(origin, QSizeF(static_cast<qreal>(node.intAttribute("WIDTH").value_or(80)),
                                  displayHeight(node)));
    } else {
        // The wider of body and heading wins: 40 + 38 + 4 = 82 for the body loses to a title of 90
        // with padding, 102.
        const qreal width = std::max(contentWidth + layout.leftWidth + layout.rightWidth,
                                     std::max(titleWidth, nameWidth) + titlePadding);
        const qreal height = static_cast<qreal>(pinRows) * BlockLayout::pinPitch +
                             BlockLayout::headerHeight + BlockLayout::bottomMargin;
        layout.frame = QRectF(origin, QSizeF(width, height));
    }
    return layout;
}

} // namespace tarvik

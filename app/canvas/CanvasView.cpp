/*
 * Holds the layout of the shown page and turns what the surface reports, in its pixels, into work
 * in page points. Model, page, zoom and grid changes lead to refresh(), which rebuilds the layout,
 * the area and the surface size; selection changes only repaint. A pointer press runs through
 * press(), drag() and release(), with m_gesture carrying it in between. Keys, requests set on the
 * editor state and drops go to m_commands and m_insertion. The value slider is a child of the
 * surface that refresh() creates, moves or removes.
 */
#include "canvas/CanvasView.h"

#include "canvas/AccountSavedBlocks.h"
#include "canvas/CanvasContextMenu.h"
#include "canvas/CanvasHitTest.h"
#include "canvas/CanvasPress.h"
#include "canvas/CanvasSurface.h"
#include "canvas/GraphicEditing.h"
#include "canvas/SheetRenderer.h"
#include "canvas/VarSlider.h"
#include "shell/Appearance.h"
#include "shell/EditorOptions.h"
#include "shell/EditorState.h"
#include "shell/QvnDocument.h"
#include "shell/SavedBlocks.h"

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <utility>

namespace tarvik {

namespace {

/// The slider hangs this far below its block.
constexpr qreal sliderGap = 4;

// The viewport and the page fill share this colour, so no edge shows where the surface ends.
QColor background() {
    const float level = Appearance::effectiveIsDark() ? 0.11f : 0.965f;
    return QColor::fromRgbF(level, level, level);
}

} // namespace

// The delegated constructor has run in full, its first refresh() included, before the account's
// saved blocks are added.
CanvasView::CanvasView(QvnDocument& document, EditorState& state, EditorOptions& options,
                       QWidget* parent)
    : CanvasView(document, state, options, BlockCatalog::shared(), PageGeometry::forEditor(),
                 parent) {
    m_accountBlocks = std::make_unique<AccountSavedBlocks>(SavedBlocks::shared(), document);
    m_context.savedBlocks = m_accountBlocks.get();
}

// The focus callback reads m_surface when it is called, not when it is made, so nothing may call
// it before m_surface is initialised.
CanvasView::CanvasView(QvnDocument& document, EditorState& state, EditorOptions& options,
                       const BlockCatalog& catalog, PageGeometry geometry, QWidget* parent)
    : QScrollArea(parent),
      m_state(state), m_context{document,
                                state,
                                options,
                                catalog,
                                std::move(geometry),
                                nullptr,
                                nullptr,
                                nullptr,
                                nullptr,
                                [] { QApplication::beep(); },
                                [this] { m_surface->setFocus(Qt::OtherFocusReason); }},
      m_commands(m_context), m_insertion(m_context), m_surface(new CanvasSurface(*this)) {
    // The scroll area takes ownership of the surface. As it is not resizable, the fixed size set
    // by refresh() decides how far the view scrolls.
    setWidget(m_surface);
    setWidgetResizable(false);
    setAlignment(Qt::AlignCenter);
    setFrameShape(QFrame::NoFrame);
    // The surface takes the keys; the scroll area around it would be a second, invisible stop.
    setFocusPolicy(Qt::NoFocus);
    viewport()->setAutoFillBackground(true);
    applyBackground();
    installEditorParts();
    connectSignals();
    refresh();
}

// Defined here, where the types held by the unique_ptr members are complete.
CanvasView::~CanvasView() = default;

void CanvasView::changeEvent(QEvent* event) {
    QScrollArea::changeEvent(event);
    // applyBackground() changes the viewport's palette, not this widget's, so it does not lead
    // back into this handler.
    if (event->type() == QEvent::PaletteChange) {
        applyBackground();
        m_surface->update();
    }
}

void CanvasView::applyBackground() {
    // Starting from the current palette keeps the other colour roles as they are.
    QPalette palette = viewport()->palette();
    palette.setColor(QPalette::Window, background());
    viewport()->setPalette(palette);
}

QWidget* CanvasView::surface() const {
    return m_surface;
}

void CanvasView::installEditorParts() {
    m_graphicEditing = std::make_unique<GraphicEditing>(m_context);
    m_context.graphics = m_graphicEditing.get();
    // The snap step is read each time a menu is built, so a changed option applies from the next
    // menu on.
    m_menus = [this](const CanvasTarget& target, QWidget* parent) {
        const CanvasMenuContext menu{m_context.document, m_state, m_context.catalog,
                                     m_context.snapStep()};
        return CanvasContextMenu::build(menu, target, parent);
    };
    m_sliderFactory = VarSlider::factory();
}

void CanvasView::connectSignals() {
    QvnDocument& document = m_context.document;
    EditorOptions& options = m_context.options;
    connect(&document, &QvnDocument::revisionChanged, this, &CanvasView::refresh);
    // These change the layout, the surface size or the slider, so a repaint alone would leave
    // stale geometry.
    for (const auto changed :
         {&EditorState::pageChanged, &EditorState::zoomChanged, &EditorState::sliderChanged}) {
        connect(&m_state, changed, this, &CanvasView::refresh);
    }
    // The selection only changes how the page is drawn, not its layout.
    for (const auto changed :
         {&EditorState::selectedModuleIDChanged, &EditorState::selectionChanged,
          &EditorState::marqueeChanged, &EditorState::selectedWireChanged,
          &EditorState::selectedGraphicChanged}) {
        connect(&m_state, changed, m_surface, qOverload<>(&QWidget::update));
    }
    connect(&options, &EditorOptions::showGridChanged, this, &CanvasView::refresh);
    connect(&options, &EditorOptions::fineGridChanged, this, &CanvasView::refresh);
    // Requests arrive as state changes: menus and other parts set them on the editor state, and
    // the view carries them out here.
    connect(&m_state, &EditorState::duplicateRequestChanged, this,
            [this] { m_commands.duplicateSelection(); });
    connect(&m_state, &EditorState::selectAllRequestChanged, this,
            [this] { m_commands.selectAll(); });
    connect(&m_state, &EditorState::repeatRequestChanged, this,
            [this] { m_insertion.repeatLastBlock(); });
    connect(&m_state, &EditorState::pendingMacroChanged, this,
            [this] { m_insertion.insertPendingMacro(); });
    connect(&m_state, &EditorState::pendingAddChanged, this,
            [this] { m_insertion.insertPendingBlock(); });
}

// The session is not owned and is read on repaints, so it must stay alive until it is replaced or
// cleared with nullptr. Clearing it also removes an open slider.
void CanvasView::setLiveSession(LiveSession* live) {
    m_context.live = live;
    refresh();
}

void CanvasView::setSliderFactory(SliderFactory factory) {
    m_sliderFactory = std::move(factory);
    refresh();
}

// The order matters: the area comes from the new layout, and the slider's place depends on both
// area and scale. Sizes round up so that the last part of a pixel is not cut off: 1630 points at
// 0.75 are 1222.5 and become 1223 pixels.
void CanvasView::refresh() {
    m_layout = m_context.layout();
    m_area = CanvasHitTest::canvasArea(m_layout);
    const qreal factor = scale();
    m_surface->setFixedSize(static_cast<int>(std::ceil(m_area.width() * factor)),
                            static_cast<int>(std::ceil(m_area.height() * factor)));
    updateSlider();
    m_surface->update();
}

// During a pinch its factor multiplies the stored zoom without changing it: zoom 1.5 and a pinch
// of 1.2 show the page at 1.8.
qreal CanvasView::scale() const {
    return m_state.zoom() * m_magnifyBy;
}

// Exact inverse of surfacePoint(). With scale 2 and an area starting at (-28, 0), the pixel (100,
// 50) is the page point (22, 25).
QPointF CanvasView::pagePoint(const QPointF& surfacePoint) const {
    return surfacePoint / scale() + m_area.topLeft();
}

QPointF CanvasView::surfacePoint(const QPointF& pagePoint) const {
    return (pagePoint - m_area.topLeft()) * scale();
}

void CanvasView::paintPage(QPainter& painter, const QRect& visible) {
    // Filled before the painter is transformed, since the rectangle is in surface pixels. The
    // surface is opaque to Qt, so this fill is what covers the old pixels.
    painter.fillRect(visible, background());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(scale(), scale());
    // Translating after scaling makes the offset count in page points, matching surfacePoint().
    painter.translate(-m_area.topLeft());
    SheetState sheet;
    sheet.selected = m_state.selectedModuleID();
    sheet.selection = m_state.selection();
    sheet.marquee = m_state.marquee();
    sheet.selectedWire = m_state.selectedWire();
    sheet.selectedGraphic = m_state.selectedGraphic();
    sheet.pending = m_gesture ? m_gesture->pendingWire() : std::nullopt;
    sheet.live = m_context.live ? m_context.live->liveValues() : nullptr;
    sheet.dark = Appearance::effectiveIsDark();
    if (m_context.options.showGrid()) {
        sheet.gridStep = m_context.options.gridStep();
    }
    // Only what is exposed is drawn: the page of a large project is many screens wide.
    const qreal factor = scale();
    // The exposed pixels in page points: x 300 at factor 1.5 with the area starting at -28 gives
    // 200 - 28 = 172.
    const QRectF exposed(visible.x() / factor + m_area.left(), visible.y() / factor + m_area.top(),
                         visible.width() / factor, visible.height() / factor);
    SheetRenderer(painter, m_layout, m_context.project(), m_state.page(), std::move(sheet))
        .draw(m_area.intersected(exposed));
    painter.restore();
    if (m_dropHighlight) {
        // Drawn inside the edge of what is visible, so it frames the view, not the page.
        constexpr qreal lineWidth = 3;
        QColor accent = palette().color(QPalette::Highlight);
        accent.setAlphaF(0.6f);
        painter.setPen(QPen(accent, lineWidth));
        painter.setBrush(Qt::NoBrush);
        const QRect frame = m_surface->visibleRegion().boundingRect();
        // The pen is centred on its outline, so insetting by half its width, 1.5 pixels, keeps the
        // whole line within the visible frame.
        painter.drawRoundedRect(
            QRectF(frame).adjusted(lineWidth / 2, lineWidth / 2, -lineWidth / 2, -lineWidth / 2), 6,
            6);
    }
}

void CanvasView::press(const QPointF& surfacePoint, bool shift) {
    if (m_pressed) {
        // The release of the last press never came: a sheet it opened (a double press) blocked
        // the window before the button went up. That press ends here, so this one counts.
        release(m_lastPoint);
    }
    // Kept apart from m_gesture, which is nullptr for a press handled at once; such a press still
    // awaits its release.
    m_pressed = true;
    m_lastPoint = surfacePoint;
    m_surface->setFocus(Qt::MouseFocusReason);
    // The press keeps the layout the user saw: the state changes it makes redraw the view.
    const PageLayout layout = m_layout;
    m_gesture = CanvasPress::begin(m_context, layout, pagePoint(surfacePoint), shift);
    m_surface->update();
}

void CanvasView::drag(const QPointF& surfacePoint) {
    // Remembered so that press() can end an unfinished press at the place it last reached.
    if (m_pressed) {
        m_lastPoint = surfacePoint;
    }
    if (m_gesture) {
        m_gesture->update(pagePoint(surfacePoint));
        m_surface->update();
    }
}

void CanvasView::release(const QPointF& surfacePoint) {
    // A release without a press of this view has nothing to commit.
    if (!m_pressed) {
        return;
    }
    // The gesture is taken first: its commit may redraw, which must no longer see it.
    const std::unique_ptr<CanvasGesture> gesture = std::move(m_gesture);
    m_pressed = false;
    if (gesture) {
        gesture->end(pagePoint(surfacePoint));
    }
    m_surface->update();
}

void CanvasView::hover(const QPointF& surfacePoint) {
    m_state.setHoverPoint(pagePoint(surfacePoint));
}

// Must name the same keys as handleKey(). The surface claims these from application shortcuts; a
// key handled there but absent here could be taken by a shortcut first, and one listed only here
// would be claimed for nothing.
bool CanvasView::isCanvasKey(const QKeyEvent& event) {
    return event.key() == Qt::Key_Backspace || event.key() == Qt::Key_Escape ||
           event.matches(QKeySequence::Copy) || event.matches(QKeySequence::Cut) ||
           event.matches(QKeySequence::Paste) || event.matches(QKeySequence::SelectAll);
}

// False passes the key on to the widget's default handling.
bool CanvasView::handleKey(const QKeyEvent& event) {
    if (event.key() == Qt::Key_Backspace) {
        m_commands.deleteSelection();
    } else if (event.key() == Qt::Key_Escape) {
        m_state.setTool(GraphicTool::arrow());
    } else if (event.matches(QKeySequence::Copy)) {
        m_commands.copy();
    } else if (event.matches(QKeySequence::Cut)) {
        m_commands.cut();
    } else if (event.matches(QKeySequence::Paste)) {
        m_commands.paste();
    } else if (event.matches(QKeySequence::SelectAll)) {
        m_commands.selectAll();
    } else {
        return false;
    }
    return true;
}

QMenu* CanvasView::contextMenu() {
    // The pointer's last position wins; the last click serves when there is no hover point. With
    // neither, the target is the sheet and no menu appears.
    const std::optional<QPointF> point =
        m_state.hoverPoint() ? m_state.hoverPoint() : m_state.lastClick();
    const CanvasTarget target =
        CanvasHitTest::target(point, m_layout, m_context.project(), m_state.page());
    QMenu* menu = nullptr;
    if (const CanvasTarget::Graphic* graphic = target.graphic()) {
        const std::int64_t index = graphic->index;
        menu = new QMenu(this);
        m_commands.fillGraphicMenu(*menu, index);
        // Selected only after the menu is built, so the state does not change under it.
        QTimer::singleShot(0, this, [this, index] { m_state.setSelectedGraphic(index); });
    } else if (m_menus && !target.isSheet()) {
        menu = m_menus(target, this);
    }
    // The surface deletes a menu when it closes, but an empty one is never shown, so it is deleted
    // here.
    if (menu && menu->isEmpty()) {
        delete menu;
        return nullptr;
    }
    return menu;
}

void CanvasView::pinchChanged(qreal magnification) {
    // The value is the total since the pinch began, so it replaces the previous factor instead of
    // multiplying it.
    m_magnifyBy = magnification;
    refresh();
}

void CanvasView::pinchEnded() {
    // Limits apply only now, so during the pinch the page may be shown beyond them.
    const double zoom =
        std::clamp(m_state.zoom() * m_magnifyBy, EditorState::minZoom, EditorState::maxZoom);
    // Reset before the zoom is stored: setZoom() can trigger refresh(), which would otherwise
    // count the pinch twice, turning 1.5 and 1.2 into 2.16 instead of 1.8. The refresh() below
    // does not rely on that signal.
    m_magnifyBy = 1.0;
    m_state.setZoom(zoom);
    refresh();
}

void CanvasView::setDropHighlight(bool on) {
    if (m_dropHighlight != on) {
        m_dropHighlight = on;
        m_surface->update();
    }
}

bool CanvasView::drop(const QString& text, const QPointF& surfacePoint) {
    // Cleared whatever the outcome, because Qt sends no drag-leave event after a drop.
    setDropHighlight(false);
    if (text.isEmpty()) {
        return false;
    }
    return m_insertion.handleDrop(text, pagePoint(surfacePoint));
}

// Brings the slider in line with the requested block. It is shown only while there is a factory,
// the block is on the page and the running simulator knows it. A slider already open for that
// block is moved, not rebuilt, so its starting value and range stay.
void CanvasView::updateSlider() {
    const std::optional<std::int64_t> id = m_state.slider();
    const auto block = id ? m_layout.blocks.find(*id) : m_layout.blocks.end();
    // A block found implies that id is set, so the order of these conditions guards the
    // dereference.
    const bool shown = m_sliderFactory && block != m_layout.blocks.end() && m_context.live &&
                       m_context.live->hasSimulatorModule(*id);
    if (!shown || m_sliderModule != id) {
        if (m_slider) {
            m_slider->hide();
            // Deletion waits for the event loop because the slider's own close callback can lead
            // here through the state's slider change; deleting at once would destroy it while its
            // code is still running.
            m_slider->deleteLater();
        }
        m_slider = nullptr;
        m_sliderModule.reset();
    }
    if (!shown) {
        return;
    }
    if (!m_slider) {
        LiveSession& live = *m_context.live;
        const auto [low, high] = live.lowHighValues(*id);
        SliderRequest request;
        request.moduleID = *id;
        request.value = live.outputValue(*id);
        request.low = low;
        // Keeps the range at least 1 wide: low 0 and high 0 give 0 to 1, and low 5 with high 3
        // gives 5 to 6.
        request.high = std::max(low + 1, high);
        request.integer = block->second.blockType() != "FloatVar";
        const std::int64_t moduleID = *id;
        // Captures the ID, not the session, which may have been replaced or cleared by the time
        // the slider reports.
        request.onChange = [this, moduleID](double value) { setSliderValue(moduleID, value); };
        request.close = [this] { m_state.setSlider(std::nullopt); };
        m_slider = m_sliderFactory(request, m_surface);
        m_sliderModule = id;
        // A factory may decline; the next refresh() then asks it again.
        if (!m_slider) {
            return;
        }
        m_slider->show();
    }
    const QRectF& frame = block->second.frame;
    // The gap is added after the conversion, so it stays 4 pixels at any zoom, while the corner
    // follows the block.
    const QPointF corner = surfacePoint(frame.bottomLeft()) + QPointF(0, sliderGap);
    m_slider->move(corner.toPoint());
}

// Checks session and module again on each change, since the simulation may have stopped since the
// slider opened; the value is then dropped.
void CanvasView::setSliderValue(std::int64_t moduleID, double value) {
    if (m_context.live && m_context.live->hasSimulatorModule(moduleID)) {
        m_context.live->setVariable(moduleID, value);
    }
}

} // namespace tarvik

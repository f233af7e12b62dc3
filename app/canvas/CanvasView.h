#pragma once

#include "canvas/BlockInsertion.h"
#include "canvas/CanvasCommands.h"
#include "canvas/CanvasContext.h"
#include "canvas/CanvasHooks.h"
#include "canvas/PageLayout.h"

#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QScrollArea>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QKeyEvent;
class QMenu;
class QPainter;

namespace tarvik {

class CanvasSurface;
class EditorOptions;
class EditorState;
class QvnDocument;

/// The page area of a project window: one page of the document, drawn by the sheet renderer
/// in a scroll area at the editor state's zoom, on which the user selects, moves, connects and
/// inserts, and while the program runs presses blocks and buttons. It holds ids only and
/// redraws from the document's and the editor state's change signals; undo acts on the model.
/// The running program reaches it through a live session set by the window.
class CanvasView : public QScrollArea {
    Q_OBJECT

public:
    /// A view on the shared block catalog with the editor's fonts, inserting the account's
    /// saved blocks.
    CanvasView(QvnDocument& document, EditorState& state, EditorOptions& options,
               QWidget* parent = nullptr);
    /// A view on that catalog and page geometry; the catalog must outlive the view.
    CanvasView(QvnDocument& document, EditorState& state, EditorOptions& options,
               const BlockCatalog& catalog, PageGeometry geometry, QWidget* parent = nullptr);
    ~CanvasView() override;

    /// The commands of the Edit menu, callable without the pointer.
    CanvasCommands& commands() { return m_commands; }
    BlockInsertion& insertion() { return m_insertion; }
    /// The widget that is drawn on and receives the pointer, keys and drops.
    QWidget* surface() const;

    void setLiveSession(LiveSession* live);
    void setGraphicEditor(GraphicEditor* editor) { m_context.graphics = editor; }
    void setContextMenuProvider(ContextMenuProvider provider) { m_menus = std::move(provider); }
    void setSliderFactory(SliderFactory factory);
    void setSavedBlockSource(SavedBlockSource* source) { m_context.savedBlocks = source; }
    void setExtensionGate(ExtensionGate* gate) { m_context.extensions = gate; }
    /// Replaces the system alert sound (tests count the refusals).
    void setAlert(std::function<void()> alert) { m_context.alert = std::move(alert); }

    /// Lays the page out again and redraws it; the owner of a live session calls it for every
    /// new frame.
    void refresh();

    /// The page area shown: the content's bounds on the 14-point grid, with room around.
    QRectF canvasArea() const { return m_area; }
    /// Pixels per page point: the zoom times a pinch in progress.
    qreal scale() const;
    /// A point of the surface as a page point, and back.
    QPointF pagePoint(const QPointF& surfacePoint) const;
    QPointF surfacePoint(const QPointF& pagePoint) const;

    /// The context menu for what lies under the hover point (else the last click): the
    /// drawing object's own menu, selecting the object once the menu is built, or the
    /// provider's menu; nullptr when there is nothing to offer. The caller owns the menu.
    QMenu* contextMenu();
    /// The magnification of a pinch in progress, and its end, which commits it to the zoom.
    void pinchChanged(qreal magnification);
    void pinchEnded();
    /// Whether dragged items hover over the canvas that it would take.
    bool dropHighlight() const { return m_dropHighlight; }

protected:
    /// Follows a switch between the light and the dark appearance.
    void changeEvent(QEvent* event) override;

private:
    friend class CanvasSurface;

    void applyBackground();

    /// The editor's own drawing-object editing, context menus and value slider; a setter
    /// replaces each.
    void installEditorParts();
    void connectSignals();
    void paintPage(QPainter& painter, const QRect& visible);
    void press(const QPointF& surfacePoint, bool shift);
    void drag(const QPointF& surfacePoint);
    void release(const QPointF& surfacePoint);
    void hover(const QPointF& surfacePoint);
    /// The canvas's keys; false for a key it does not handle.
    bool handleKey(const QKeyEvent& event);
    /// Keys handled here also when a window shortcut has them.
    static bool isCanvasKey(const QKeyEvent& event);
    /// Dropped library items are taken, except while a simulation runs.
    bool acceptsDrops() const { return !m_context.isSimulating(); }
    void setDropHighlight(bool on);
    bool drop(const QString& text, const QPointF& surfacePoint);
    void updateSlider();
    void setSliderValue(std::int64_t moduleID, double value);

    EditorState& m_state;
    CanvasContext m_context;
    CanvasCommands m_commands;
    BlockInsertion m_insertion;
    CanvasSurface* m_surface;
    ContextMenuProvider m_menus;
    SliderFactory m_sliderFactory;
    std::unique_ptr<SavedBlockSource> m_accountBlocks;
    std::unique_ptr<GraphicEditor> m_graphicEditing;
    QPointer<QWidget> m_slider;
    std::optional<std::int64_t> m_sliderModule;

    PageLayout m_layout;
    QRectF m_area;
    /// The gesture of the press in progress; a press handled at once has none.
    std::unique_ptr<CanvasGesture> m_gesture;
    bool m_pressed = false;
    /// Where the pointer of the press in progress was last seen (surface point).
    QPointF m_lastPoint;
    bool m_dropHighlight = false;
    qreal m_magnifyBy = 1.0;
};

} // namespace tarvik

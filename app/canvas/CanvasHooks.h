#pragma once

#include "canvas/CanvasRecords.h"
#include "project/GraphicKind.h"
#include "project/XmlNode.h"

#include <QPointF>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

class QMenu;
class QWidget;

namespace tarvik {

class LiveValues;

// The seams through which the canvas view reaches the parts of the editor that live elsewhere:
// drawing-object editing, context menus, the value slider, the running program, saved blocks
// and extensions. Every hook is optional; without one the canvas leaves that feature out.

/// One press on the canvas from its first event to its release; the project is changed live
/// by update() and committed (one undo step at most) by end(). Points are page points.
class CanvasGesture {
public:
    virtual ~CanvasGesture() = default;
    virtual void update(const QPointF& point) = 0;
    virtual void end(const QPointF& point) = 0;
    /// The wire being drawn, for the renderer; only a wire gesture has one.
    virtual std::optional<PendingWire> pendingWire() const { return std::nullopt; }
};

/// Creates, moves and reshapes drawing objects on the shown page. Each begin is handed the
/// press point (page units) and returns the gesture that follows the pointer, or nullptr when
/// the press was fully handled at once (a double-click opening the configuration). The canvas
/// calls update() with the press point right after beginMove(), not after the other two.
class GraphicEditor {
public:
    virtual ~GraphicEditor() = default;
    /// A press with a drawing tool: a new object of that kind drawn from the point.
    virtual std::unique_ptr<CanvasGesture> beginCreate(GraphicKind kind, const QPointF& press) = 0;
    /// A press on point `node` of the selected object with that index.
    virtual std::unique_ptr<CanvasGesture> beginHandle(std::int64_t index, int node,
                                                       const QPointF& press) = 0;
    /// A press on the object with that index (counted over every page, in project order).
    virtual std::unique_ptr<CanvasGesture> beginMove(std::int64_t index, const QPointF& press) = 0;
};

/// Builds the context menu of a pin, block or wire target (the pointer's page point is the
/// editor state's hover point); a menu without entries, or nullptr, shows nothing, as for the
/// empty sheet. Drawing objects get the canvas's own menu. The canvas owns the menu returned.
using ContextMenuProvider = std::function<QMenu*(const CanvasTarget& target, QWidget* parent)>;

/// What the in-place value slider of a variable block starts with and reports to.
struct SliderRequest {
    std::int64_t moduleID = 0;
    double value = 0;
    double low = 0;
    double high = 1;
    /// Whole numbers only (every variable type but "FloatVar").
    bool integer = true;
    std::function<void(double)> onChange;
    std::function<void()> close;
};

/// Makes the slider widget; the canvas places it under the block and deletes it when it closes.
using SliderFactory = std::function<QWidget*(const SliderRequest& request, QWidget* parent)>;

/// The running program as the canvas sees it: a simulation that is not stopped, or a board or
/// LOGO! being watched. The owner calls CanvasView::refresh() when a new frame arrives.
class LiveSession {
public:
    virtual ~LiveSession() = default;
    /// The simulation is running or paused.
    virtual bool isSimulating() const = 0;
    /// A board or a LOGO! is watched.
    virtual bool isWatching() const = 0;
    /// The values drawn on the page: the simulator's, else the watched source's, else none.
    virtual const LiveValues* liveValues() const = 0;

    /// A press on a simulated block, with the clicked output pin; true opens its slider.
    virtual bool click(std::int64_t moduleID, std::optional<int> outputPin) = 0;
    /// The end of that press.
    virtual void release(std::int64_t moduleID) = 0;
    /// A press on an element bound to a block input (a button object's INPUT child).
    virtual void pressInput(const XmlNodePtr& element) = 0;
    /// The end of that press.
    virtual void releaseInput(const XmlNodePtr& element) = 0;
    /// A press on a watched block of that catalog type ("?" without a definition).
    virtual void toggleBoolVar(std::int64_t moduleID, const std::string& blockType) = 0;

    /// The running simulator has a module with that ID.
    virtual bool hasSimulatorModule(std::int64_t moduleID) const = 0;
    /// The module's LowValue and HighValue parameters, 0 and 1 when missing.
    virtual std::pair<double, double> lowHighValues(std::int64_t moduleID) const = 0;
    /// Output 0 of the module, 0 when stopped or missing.
    virtual double outputValue(std::int64_t moduleID) const = 0;
    /// Writes a value into a variable block of the running simulation.
    virtual void setVariable(std::int64_t moduleID, double value) = 0;
};

/// Blocks saved to the user's account, inserted as macros of the project.
class SavedBlockSource {
public:
    /// The macro name holding the block, or none with the reason to show (when there is one).
    using Completion =
        std::function<void(std::optional<QString> macroName, std::optional<QString> message)>;

    virtual ~SavedBlockSource() = default;
    /// The signed-in account has a saved block with that id.
    virtual bool contains(const QUuid& id) const = 0;
    /// Adds the saved block's macro pages to the project when missing (an undo step of its own)
    /// and reports, later, on the main thread.
    virtual void insert(const QUuid& id, Completion done) = 0;
};

/// Which extensions are installed, for blocks that belong to one.
class ExtensionGate {
public:
    virtual ~ExtensionGate() = default;
    virtual bool isInstalled(const std::string& addon) const = 0;
    /// The display title of an extension identifier.
    virtual QString title(const std::string& addon) const = 0;
};

} // namespace tarvik

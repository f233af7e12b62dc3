#pragma once

#include "CanvasTestSupport.h"

#include "canvas/CanvasHooks.h"
#include "canvas/CanvasView.h"
#include "settings/SettingsStore.h"
#include "shell/EditorOptions.h"
#include "shell/EditorState.h"
#include "shell/QvnDocument.h"

#include <QPointF>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarvik::test {

/// The X and Y of a block.
using Spot = std::pair<std::int64_t, std::int64_t>;

/// A running program that records what the canvas asks of it.
class FakeLiveSession : public LiveSession {
public:
    bool simulating = false;
    bool watching = false;
    /// What click() answers: whether the slider opens.
    bool opensSlider = false;
    std::vector<std::string> calls;

    bool isSimulating() const override { return simulating; }
    bool isWatching() const override { return watching; }
    const LiveValues* liveValues() const override { return nullptr; }
    bool click(std::int64_t moduleID, std::optional<int> pin) override;
    void release(std::int64_t moduleID) override;
    void pressInput(const XmlNodePtr& element) override;
    void releaseInput(const XmlNodePtr& element) override;
    void toggleBoolVar(std::int64_t moduleID, const std::string& blockType) override;
    bool hasSimulatorModule(std::int64_t) const override { return simulating; }
    std::pair<double, double> lowHighValues(std::int64_t) const override { return range; }
    double outputValue(std::int64_t) const override { return 3; }
    void setVariable(std::int64_t moduleID, double value) override;

    std::pair<double, double> range{0, 10};
};

/// A shown canvas view over a document with the test catalog, fake text widths and a
/// settings file of its own; presses go through QTest at page points.
class CanvasViewFixture : public ::testing::Test {
protected:
    CanvasViewFixture();

    QvnProject& project() { return document.project(); }
    /// Creates and shows the view; call after the project holds what the test needs.
    CanvasView& showView(const BlockCatalog& catalog = canvasCatalog());
    /// The surface pixel of a page point.
    QPoint at(const QPointF& page) const;

    void press(const QPointF& page, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void moveTo(const QPointF& page);
    void release(const QPointF& page);
    /// A press, moves through the points and the release at the last one.
    void dragThrough(const std::vector<QPointF>& points,
                     Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void click(const QPointF& page, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

    /// The page laid out as the view sees it.
    PageLayout layout();
    /// X and Y of a block.
    Spot position(std::int64_t id);
    /// The name of the step undo would take back, empty without one.
    QString undoText() const;
    int undoCount() const;

    QTemporaryDir dir;
    SettingsStore settings;
    EditorOptions options;
    QvnDocument document;
    EditorState state;
    FakeLiveSession live;
    std::unique_ptr<CanvasView> view;
    int alerts = 0;
};

} // namespace tarvik::test

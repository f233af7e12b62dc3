/*
 * Drives a real canvas view with synthetic mouse and key events and records what it asks of a
 * running program. A test fills the project first, then calls showView(), since the input helpers
 * and at() use the view it creates. Page points are turned into surface pixels through the view
 * itself, so gestures stay right at other zooms and origins. Results are read back from the
 * document and its undo stack.
 */
#include "CanvasViewSupport.h"

#include <QTest>
#include <QUndoStack>

namespace tarvik::test {

bool FakeLiveSession::click(std::int64_t moduleID, std::optional<int> pin) {
    // Calls are logged as text for easy comparison: a click on pin 2 of block 7 gives "click 7 2",
    // and one without a pin "click 7 -".
    calls.push_back("click " + std::to_string(moduleID) + " " +
                    (pin ? std::to_string(*pin) : std::string("-")));
    return opensSlider;
}

void FakeLiveSession::release(std::int64_t moduleID) {
    calls.push_back("release " + std::to_string(moduleID));
}

void FakeLiveSession::pressInput(const XmlNodePtr& element) {
    calls.push_back("pressInput " + element->attribute("NAME").value_or(""));
}

void FakeLiveSession::releaseInput(const XmlNodePtr& element) {
    calls.push_back("releaseInput " + element->attribute("NAME").value_or(""));
}

void FakeLiveSession::toggleBoolVar(std::int64_t moduleID, const std::string& blockType) {
    calls.push_back("toggle " + std::to_string(moduleID) + " " + blockType);
}

void FakeLiveSession::setVariable(std::int64_t moduleID, double value) {
    // std::to_string writes six decimals, so 4 on block 1 is logged as "set 1 4.000000".
    calls.push_back("set " + std::to_string(moduleID) + " " + std::to_string(value));
}

CanvasViewFixture::CanvasViewFixture()
    : settings(dir.filePath("settings.json").toStdString()), options(settings) {
    state.setPage(QStringLiteral("List 1"));
}

CanvasView& CanvasViewFixture::showView(const BlockCatalog& catalog) {
    // Uses the same widths as layout(), but layout() keeps to the test catalog even if another one
    // is passed here.
    view = std::make_unique<CanvasView>(document, state, options, catalog,
                                        PageGeometry(catalog, fakeTextWidth));
    view->setAlert([this] { ++alerts; });
    view->setLiveSession(&live);
    // Large enough that the whole page area is visible and every page point can be pressed.
    view->resize(1800, 1300);
    view->show();
    return *view;
}

QPoint CanvasViewFixture::at(const QPointF& page) const {
    return view->surfacePoint(page).toPoint();
}

void CanvasViewFixture::press(const QPointF& page, Qt::KeyboardModifiers modifiers) {
    QTest::mousePress(view->surface(), Qt::LeftButton, modifiers, at(page));
}

void CanvasViewFixture::moveTo(const QPointF& page) {
    QTest::mouseMove(view->surface(), at(page));
}

void CanvasViewFixture::release(const QPointF& page) {
    QTest::mouseRelease(view->surface(), Qt::LeftButton, Qt::NoModifier, at(page));
}

void CanvasViewFixture::dragThrough(const std::vector<QPointF>& points,
                                    Qt::KeyboardModifiers modifiers) {
    // At least one point is needed. With a single point this is a plain click.
    press(points.front(), modifiers);
    for (std::size_t i = 1; i < points.size(); ++i) {
        moveTo(points[i]);
    }
    release(points.back());
}

void CanvasViewFixture::click(const QPointF& page, Qt::KeyboardModifiers modifiers) {
    press(page, modifiers);
    release(page);
}

void CanvasViewFixture::key(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QTest::keyClick(view->surface(), key, modifiers);
}

PageLayout CanvasViewFixture::layout() {
    return testGeometry().page(project(), state.page());
}

Spot CanvasViewFixture::position(std::int64_t id) {
    const auto module = project().module(id);
    if (!module) {
        // A missing block gives (-1, -1), whereas a missing attribute below counts as 0.
        return {-1, -1};
    }
    return {module->node->intAttribute("X").value_or(0),
            module->node->intAttribute("Y").value_or(0)};
}

QString CanvasViewFixture::undoText() const {
    return document.undoStack()->canUndo() ? document.undoStack()->undoText() : QString();
}

int CanvasViewFixture::undoCount() const {
    // Counts undone steps too, as they stay on the stack until a new one is pushed.
    return document.undoStack()->count();
}

} // namespace tarvik::test

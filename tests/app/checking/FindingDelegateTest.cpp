/*
 * Renders three findings, one of each severity, in a real list view and examines the grabbed
 * picture. The row heights show that long details wrap, and the pixels at the top left of a row
 * show the severity's colour.
 */
#include "checking/FindingDelegate.h"

#include "checking/CheckStyle.h"
#include "checking/FindingListModel.h"

#include <QImage>
#include <QListView>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

namespace tarvik {
namespace {

using Severity = ProjectIssue::Severity;

// Any one pixel will do, with each channel less than 40 off, since smoothed edges blend the symbol
// with its background. QRect's bottom and right are inclusive, hence the <=.
bool hasColourNear(const QImage& image, const QRect& area, const QColor& colour) {
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (std::abs(pixel.red() - colour.red()) < 40 &&
                std::abs(pixel.green() - colour.green()) < 40 &&
                std::abs(pixel.blue() - colour.blue()) < 40) {
                return true;
            }
        }
    }
    return false;
}

TEST(FindingDelegateTest, RowsWrapTheirTextsAndShowTheSeverityInItsColour) {
    FindingListModel model;
    std::vector<ProjectIssue> issues;
    for (const Severity severity : {Severity::error, Severity::warning, Severity::info}) {
        ProjectIssue issue;
        issue.severity = severity;
        issue.title = "Titulek";
        // Sixty words of six characters with the space are far too long for one line of 400
        // pixels.
        for (int i = 0; i < 60; ++i) {
            issue.detail += " slovo";
        }
        issues.push_back(issue);
    }
    model.setIssues(issues);
    QListView view;
    view.setModel(&model);
    // A view does not own its delegate, so the parent deletes it.
    view.setItemDelegate(new FindingDelegate(&view));
    view.resize(400, 700);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // Lays the rows out now, before their rectangles are read.
    view.doItemsLayout();

    const QImage image = view.viewport()->grab().toImage();
    const QColor colours[] = {CheckStyle::red, CheckStyle::orange, CheckStyle::blue};
    for (int row = 0; row < 3; ++row) {
        const QRect rect = view.visualRect(model.index(row, 0));
        EXPECT_GT(rect.height(), 3 * view.fontMetrics().height()) << "a long detail wraps";
        EXPECT_LE(rect.width(), view.viewport()->width());
        const QRect symbol(rect.left() + 3, rect.top() + 3, 20, 20);
        EXPECT_TRUE(hasColourNear(image, symbol, colours[row])) << row;
    }
}

} // namespace
} // namespace tarvik

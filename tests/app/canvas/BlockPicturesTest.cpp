#include "canvas/BlockPictures.h"

#include "canvas/SheetRenderer.h"
#include "comm/LiveValues.h"

#include "CanvasTestSupport.h"
#include "PictureDifference.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tarvik::test {
namespace {

/// A value on the block's output and on its first input that the test sets between redraws.
class ChangingValues : public LiveValues {
public:
    PinState output{SimValue(2.5f), 0};
    PinState input{SimValue(true), 0};

    std::optional<PinState> outputValue(std::int64_t, int index) const override {
        return index == 0 ? std::optional(output) : std::nullopt;
    }
    std::optional<PinState> inputValue(std::int64_t, int index, bool) const override {
        return index == 0 ? std::optional(input) : std::nullopt;
    }
    const SimDisplays* displays() const override { return nullptr; }
};

/// A block with two constant inputs, a parameter and an output on a page of its own, painted
/// at twice its size a fraction of a point off the pixels, as a kept picture or directly.
struct Sheet {
    QvnProject project = emptyProject();
    XmlNodePtr block = addBadgedBlock(project);
    ChangingValues live;
    SheetState state;

    Sheet() {
        state.accent = QColor(0, 100, 220);
        state.live = &live;
    }

    QImage render(bool direct) {
        const QString page = QStringLiteral("List 1");
        const PageLayout layout = testGeometry().page(project, page);
        QImage image = picture(QSize(300, 160), 2);
        QPainter painter(&image);
        painter.setOpacity(direct ? directOpacity : 1);
        painter.translate(0.3, 0.6);
        SheetRenderer(painter, layout, project, page, state).draw(QRectF(0, 0, 300, 160));
        painter.end();
        return image;
    }
};

TEST(BlockPicturesTest, EveryChangeOfALookShowsAtOnce) {
    struct Step {
        const char* name;
        std::function<void(Sheet&)> change;
    };
    const auto input = [](Sheet& sheet, int index) {
        return sheet.block->child("IN_PINS")->children.at(static_cast<std::size_t>(index));
    };
    const Step steps[] = {
        {"first drawing", [](Sheet&) {}},
        {"output value",
         [](Sheet& sheet) {
             sheet.live.output = {SimValue(7.25f), 0};
         }},
        {"output error",
         [](Sheet& sheet) {
             sheet.live.output = {SimValue(7.25f), 3};
         }},
        {"input value",
         [](Sheet& sheet) {
             sheet.live.input = {SimValue(false), 0};
         }},
        {"constant", [&](Sheet& sheet) { input(sheet, 0)->setAttribute("9", "VALUE"); }},
        {"inversion", [&](Sheet& sheet) { input(sheet, 1)->setAttribute("True", "INVERTED"); }},
        {"name", [](Sheet& sheet) { sheet.block->setAttribute("Pumpa", "NAME"); }},
        {"order", [](Sheet& sheet) { sheet.block->setAttribute("42", "ORDER"); }},
        {"selection", [](Sheet& sheet) { sheet.state.selected = 5; }},
        {"dark appearance", [](Sheet& sheet) { sheet.state.dark = true; }},
        {"no live values", [](Sheet& sheet) { sheet.state.live = nullptr; }},
    };
    Sheet sheet;
    QImage previous;
    for (const Step& step : steps) {
        step.change(sheet);
        const QImage kept = sheet.render(false);
        EXPECT_LE(largestDifference(kept, sheet.render(true)), 3) << step.name;
        if (!previous.isNull()) {
            EXPECT_GT(largestDifference(kept, previous), 20) << step.name;
        }
        // Drawn again unchanged, the kept picture gives the same pixels.
        EXPECT_EQ(largestDifference(kept, sheet.render(false)), 0) << step.name;
        previous = kept;
    }
}

TEST(BlockPicturesTest, AValueChangingOnEveryRedrawStaysRight) {
    // A running counter changes the block on every redraw; once it stops, the block is kept
    // again in its last look.
    Sheet sheet;
    std::vector<float> values{1, 2, 3, 4, 5, 5, 5};
    for (const float value : values) {
        sheet.live.output = {SimValue(value), 0};
        EXPECT_LE(largestDifference(sheet.render(false), sheet.render(true)), 3) << value;
    }
}

TEST(BlockPicturesTest, BlocksOfOneIdOnTwoPagesKeepTheirOwnLooks) {
    Sheet first;
    Sheet second;
    second.block->setAttribute("Jiny", "NAME");
    for (int round = 0; round < 2; ++round) {
        for (Sheet* sheet : {&first, &second, &first}) {
            EXPECT_LE(largestDifference(sheet->render(false), sheet->render(true)), 3) << round;
        }
    }
}

} // namespace
} // namespace tarvik::test

/*
 * Opens the help sheet for block types of the shared catalog and inspects its widgets, which it
 * finds by object name. One test reads the pin table cell by cell. Another shows the sheet for the
 * blocks with the longest texts and compares the real heights with those the wrapped texts need.
 * The last covers a type the catalog does not know.
 */
#include "shell/BlockHelpSheet.h"

#include "catalog/BlockCatalog.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

#include <gtest/gtest.h>

namespace tarvik {
namespace {

TEST(BlockHelpSheetTest, DescribesTheTypeWithItsPinTable) {
    BlockHelpSheet sheet("Timer", BlockCatalog::shared());
    EXPECT_EQ(sheet.findChild<QLabel*>("type")->text(), "Timer");
    EXPECT_EQ(sheet.findChild<QLabel*>("title")->text(), "Časovač");
    auto* grid = static_cast<QGridLayout*>(sheet.findChild<QWidget*>("pins")->layout());
    const auto cell = [&](int row, int column) {
        // itemAtPosition gives null for an empty cell, so this may be called only for cells that
        // hold a label.
        return qobject_cast<QLabel*>(grid->itemAtPosition(row, column)->widget())->text();
    };
    EXPECT_EQ(cell(0, 0), "Pin");
    EXPECT_EQ(cell(0, 4), "Popis");
    // Header, divider, then the six pins of the timer in block order.
    EXPECT_EQ(grid->rowCount(), 8);
    EXPECT_EQ(cell(2, 0), "En");
    EXPECT_EQ(cell(2, 1), "vstup");
    EXPECT_EQ(cell(2, 2), "Bool");
    EXPECT_EQ(cell(7, 0), "Q");
    EXPECT_EQ(cell(7, 1), "výstup");
}

// The blocks whose texts are longest: the timer's "En", the longest pin text of all and the
// longest description.
QStringList longestTexts() {
    // The two pointers below point into this local vector. The type names are therefore copied
    // into strings before it goes out of scope.
    const std::vector<BlockDef> blocks = BlockCatalog::shared().allBlocks();
    const BlockDef* longestPin = nullptr;
    const BlockDef* longestDescription = nullptr;
    std::size_t pinLength = 0;
    for (const BlockDef& block : blocks) {
        for (const PinDef& pin : block.pins) {
            // Strictly longer, so the first of several equally long texts wins. At least one pin
            // in the catalog must have a help text, or longestPin would still be null at the
            // return.
            if (pin.help.size() > pinLength) {
                pinLength = pin.help.size();
                longestPin = &block;
            }
        }
        if (!longestDescription || block.description.size() > longestDescription->description.size()) {
            longestDescription = &block;
        }
    }
    return {"Timer", QString::fromStdString(longestPin->type),
            QString::fromStdString(longestDescription->type)};
}

TEST(BlockHelpSheetTest, LongTextsWrapAcrossTheWholeWidthAndAreNotCut) {
    for (const QString& type : longestTexts()) {
        SCOPED_TRACE(type.toStdString());
        BlockHelpSheet sheet(type, BlockCatalog::shared());
        sheet.show();
        // Sizes are settled only once the pending show and layout events have run. Before that the
        // widths and heights below would not be those of the shown sheet.
        QApplication::processEvents();
        QWidget* table = sheet.findChild<QWidget*>("pins");
        // The margins and room for a scroll bar aside, the table spans the sheet.
        EXPECT_GE(table->width(), sheet.width() - 40 - 20);
        QList<QLabel*> texts = sheet.findChildren<QLabel*>("pinHelp");
        texts << sheet.findChild<QLabel*>("description");
        for (QLabel* text : texts) {
            // heightForWidth tells how tall the text becomes when wrapped at the label's present
            // width. A label lower than that would cut its last lines.
            EXPECT_GE(text->height(), text->heightForWidth(text->width()))
                << text->text().toStdString();
        }
        // The whole text shows at once, or the rest is reached by scrolling.
        auto* scroll = sheet.findChild<QScrollArea*>("body");
        ASSERT_NE(scroll, nullptr);
        const QWidget* body = scroll->widget();
        EXPECT_GE(body->height(), body->heightForWidth(body->width()));
    }
}

TEST(BlockHelpSheetTest, UnknownTypeShowsOnlyItsNameAndTheCloseButton) {
    BlockHelpSheet sheet("Neexistuje", BlockCatalog::shared());
    EXPECT_EQ(sheet.findChild<QLabel*>("type")->text(), "Neexistuje");
    // Counts the labels of the whole sheet, so a title, description or pin table for the unknown
    // type would raise it above 1.
    EXPECT_EQ(sheet.findChildren<QLabel*>().size(), 1);
    auto* close = sheet.findChild<QPushButton*>();
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->text(), "Zavřít");
    // click() runs the connected slots before it returns, so the result can be read straight away
    // without an event loop.
    close->click();
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
}

} // namespace
} // namespace tarvik

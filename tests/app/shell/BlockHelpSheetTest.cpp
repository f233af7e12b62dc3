#include "shell/BlockHelpSheet.h"

#include "catalog/BlockCatalog.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace tarvik {
namespace {

TEST(BlockHelpSheetTest, DescribesTheTypeWithItsPinTable) {
    BlockHelpSheet sheet("Timer", BlockCatalog::shared());
    EXPECT_EQ(sheet.findChild<QLabel*>("type")->text(), "Timer");
    EXPECT_EQ(sheet.findChild<QLabel*>("title")->text(), "Časovač");
    auto* grid = static_cast<QGridLayout*>(sheet.findChild<QWidget*>("pins")->layout());
    const auto cell = [&](int row, int column) {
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

TEST(BlockHelpSheetTest, UnknownTypeShowsOnlyItsNameAndTheCloseButton) {
    BlockHelpSheet sheet("Neexistuje", BlockCatalog::shared());
    EXPECT_EQ(sheet.findChild<QLabel*>("type")->text(), "Neexistuje");
    EXPECT_EQ(sheet.findChildren<QLabel*>().size(), 1);
    auto* close = sheet.findChild<QPushButton*>();
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->text(), "Zavřít");
    close->click();
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
}

} // namespace
} // namespace tarvik

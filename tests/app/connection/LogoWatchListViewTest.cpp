/*
 * Checks how the watch list view turns typed text into watch items and shows each as a row of
 * name, address and value. Adding or removing in the view changes the controller's list, and the
 * states of the controller come back as the texts in the value column. The tests work the fields
 * and buttons directly and read the result from the controller or from the row labels.
 */
#include "connection/LogoWatchListView.h"

#include "ConnectionTestSupport.h"
#include "comm/LogoTestServer.h"
#include "connection/LogoMonitorController.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using connection_test::eventually;
using Format = LogoWatchItem::Format;

class LogoWatchListViewTest : public ::testing::Test {
protected:
    /// The texts of one row: name, address and value.
    QStringList row(int index) const {
        // The casts are not checked at run time: the rows must sit in a grid layout and the first
        // three columns must hold labels. An empty cell gives an empty text, so a missing row
        // fails the comparison.
        auto* grid = static_cast<QGridLayout*>(view.rows()->layout());
        QStringList texts;
        for (int column = 0; column < 3; ++column) {
            QLayoutItem* cell = grid->itemAtPosition(index, column);
            texts.append(cell ? static_cast<QLabel*>(cell->widget())->text() : QString());
        }
        return texts;
    }
    void choose(Format format) {
        // Finds the entry by its stored format number, so the order of the entries in the picker
        // does not matter.
        view.formatPicker()->setCurrentIndex(
            view.formatPicker()->findData(static_cast<int>(format)));
    }

    connection_test::TemporarySettings settings;
    connection_test::RecordingFactory factory;
    LogoMonitorController controller{settings.store, factory.factory()};
    // Built from the controller and therefore declared after it; it is also destroyed before it.
    LogoWatchListView view{controller};
};

TEST_F(LogoWatchListViewTest, AddsOnlyAddressesWithinTheVm) {
    // The button and the adding apply different rules. Text that reads as a whole number enables
    // the button, while the range is checked on adding: -1 and 1470 enable it but add nothing, and
    // 1469 is still accepted. The number of twenty nines is too large to be read and leaves the
    // button disabled.
    const struct {
        const char* typed;
        bool enabled;
        std::optional<int> added;
    } cases[] = {
        {" 42 ", true, 42},           {"\t+7", true, 7},
        {"-1", true, std::nullopt},   {"1469", true, 1469},
        {"1470", true, std::nullopt}, {"0x10", false, std::nullopt},
        {"7.5", false, std::nullopt}, {"", false, std::nullopt},
        {"  ", false, std::nullopt},  {"99999999999999999999", false, std::nullopt},
    };
    for (const auto& c : cases) {
        const std::size_t before = controller.watch().size();
        view.nameField()->setText(QStringLiteral("n"));
        view.addressField()->setText(QString::fromUtf8(c.typed));
        EXPECT_EQ(view.addButton()->isEnabled(), c.enabled) << c.typed;
        view.addButton()->click();
        // After a click that added an item the address field is empty, so this call adds nothing
        // and the count grows by one, not two. Where the button is disabled its click does
        // nothing, and this call is what tests the refusal.
        view.addWatchItem(); // also when asked directly
        if (c.added) {
            ASSERT_EQ(controller.watch().size(), before + 1) << c.typed;
            EXPECT_EQ(controller.watch().back().address, *c.added);
            EXPECT_TRUE(view.addressField()->text().isEmpty());
            EXPECT_TRUE(view.nameField()->text().isEmpty());
        } else {
            EXPECT_EQ(controller.watch().size(), before) << c.typed;
            EXPECT_EQ(view.addressField()->text(), QString::fromUtf8(c.typed)) << "kept";
        }
    }
}

TEST_F(LogoWatchListViewTest, RowsShowTheItemsAddressInItsFormat) {
    // The view is not shown in these tests, so isVisible() would be false for any widget in it.
    // isHidden() tells whether the widget itself was hidden.
    EXPECT_TRUE(view.rows()->isHidden());
    EXPECT_TRUE(view.bitStepper()->isHidden()) << "the word format needs no bit";
    view.addressField()->setText(QStringLiteral(" 42 "));
    view.addButton()->click();
    EXPECT_EQ(row(0), (QStringList{"–", "VW42", "–"})) << "no name, not connected";

    choose(Format::Bit);
    EXPECT_FALSE(view.bitStepper()->isHidden());
    EXPECT_EQ(view.bitStepper()->prefix(), QStringLiteral("bit "));
    view.bitStepper()->setValue(3);
    view.nameField()->setText(QStringLiteral("  "));
    view.addressField()->setText(QStringLiteral("20"));
    view.addButton()->click();
    EXPECT_EQ(row(1).mid(0, 2), (QStringList{"  ", "V20.3"})) << "a name of blanks stays";

    choose(Format::Byte);
    EXPECT_TRUE(view.bitStepper()->isHidden());
    view.addressField()->setText(QStringLiteral("20"));
    view.addButton()->click();
    // The stepper keeps its 3 while hidden, and the byte item takes it over, although the address
    // VB20 does not show it.
    EXPECT_EQ(controller.watch().back().bit, 3);
    EXPECT_EQ(row(2)[1], QStringLiteral("VB20"));
    EXPECT_EQ(view.formatPicker()->currentData().toInt(), static_cast<int>(Format::Byte));

    // Loops over a copy, because each removal changes the controller's own list during the loop.
    for (const LogoWatchItem& item : std::vector<LogoWatchItem>(controller.watch())) {
        view.removeWatchItem(item.id);
    }
    EXPECT_TRUE(controller.watch().empty());
    EXPECT_TRUE(view.rows()->isHidden());
    EXPECT_FALSE(view.addButton()->isHidden());
}

TEST_F(LogoWatchListViewTest, ValuesFollowTheConnection) {
    LogoTestServer server(0, {0x0102}, 240);
    server.setWord(12, 4321);
    controller.setHost(QStringLiteral("127.0.0.1"));
    controller.setPort(server.port());
    view.addressField()->setText(QStringLiteral("12"));
    view.addButton()->click();
    controller.toggle();
    ASSERT_TRUE(eventually([&] { return row(0)[2] == QStringLiteral("4321"); }));

    // An item added while connected waits for the next poll.
    view.addressField()->setText(QStringLiteral("12"));
    view.addButton()->click();
    // Read straight after the click, before the wait below gives a poll the chance to bring the
    // value.
    EXPECT_EQ(row(1)[2], QStringLiteral("…"));
    EXPECT_TRUE(eventually([&] { return row(1)[2] == QStringLiteral("4321"); }));
    EXPECT_NE(controller.watch()[0].id, controller.watch()[1].id) << "equal items, own ids";

    controller.toggle();
    // Stopping replaces the values with dashes at once, so no wait is needed here.
    EXPECT_EQ(row(0)[2], QStringLiteral("–"));
    EXPECT_EQ(row(1)[2], QStringLiteral("–"));
}

} // namespace
} // namespace tarvik

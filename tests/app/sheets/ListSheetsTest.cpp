/*
 * Checks the two searchable lists, blocks and variables, on two levels. The static rows()
 * functions are called directly to pin down sorting and filtering, and the sheets are then run as
 * widgets to see that the table follows the filter and the project. Showing a block also goes
 * through the shared EditorState, where the sheet sets the page and the selection before it
 * closes.
 */
#include "sheets/ModuleListSheet.h"
#include "sheets/VariableListSheet.h"

#include "SheetTestSupport.h"

#include "shell/EditorState.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

namespace tarvik {
namespace {

struct ListFixture : test::SheetDocument {
    EditorState state;

    // Overwrites the attributes on the block's own node after adding it, so a test decides page,
    // order and name freely. Ids still follow the order of the calls, which the sorting test
    // relies on for its tie.
    QvnModule place(const char* type, const char* page, std::int64_t order, const char* name) {
        QvnModule module = add(type);
        module.node->setAttribute(std::string(page), "PAGE");
        module.node->setAttribute(std::to_string(order), "ORDER");
        module.node->setAttribute(std::string(name), "NAME");
        return module;
    }
    static QStringList names(const std::vector<ModuleListSheet::Row>& rows) {
        QStringList result;
        for (const auto& row : rows) {
            result.append(row.name);
        }
        return result;
    }
};

TEST_F(ListFixture, BlocksSortByPageAsBytesThenOrderThenId) {
    place("Timer", "List 2", 10, "c");
    place("Timer", "List 10", 30, "b");
    place("Timer", "List 10", 20, "z");
    place("Timer", "List 10", 20, "a");
    place("Timer", "list 1", 10, "d");
    // Pages compare byte by byte: "List 10" comes before "List 2" because '1' is less than '2',
    // and "list 1" is last because lower case follows upper case. On "List 10" z and a share order
    // 20, so z, placed first, wins by its lower id and not by name.
    EXPECT_EQ(names(ModuleListSheet::rows(project(), "")), QStringList({"z", "a", "b", "c", "d"}));
}

TEST_F(ListFixture, TheFilterLooksAtNamesAndTypesInAnyCase) {
    const QvnModule motor = place("Timer", "A", 10, "Motor");
    place("IntVar", "A", 20, "pocet");
    const QvnModule unknown = place("Timer", "A", 30, "Cizí");
    // A GUID that the catalog does not know turns the type into "?". That is why "timer" finds
    // Motor alone, while "?" finds this block through its type.
    unknown.node->setAttribute(std::string("{00000000-0000-0000-0000-00000000ABCD}"), "GUID");
    const struct {
        const char* filter;
        QStringList names;
    } cases[] = {{"mot", {"Motor"}}, {"timer", {"Motor"}}, {"INTVAR", {"pocet"}}, {"?", {"Cizí"}}};
    for (const auto& c : cases) {
        EXPECT_EQ(names(ModuleListSheet::rows(project(), c.filter)), c.names) << c.filter;
    }
    const auto all = ModuleListSheet::rows(project(), "");
    const auto foreign =
        std::find_if(all.begin(), all.end(), [](const auto& r) { return r.name == "Cizí"; });
    // Stops before the iterator is dereferenced if the block is missing from the list.
    ASSERT_NE(foreign, all.end());
    EXPECT_EQ(foreign->type, "?");
    (void)motor;
}

TEST_F(ListFixture, ShowingABlockSelectsItOnItsPageAndCloses) {
    const QvnModule motor = place("Timer", "Pohon", 10, "Motor");
    ModuleListSheet sheet(document, state);
    sheet.show();
    QAbstractButton* show = test::button(sheet, "Zobrazit");
    // Nothing is selected yet, so there is no block to show; selecting a row enables the button.
    EXPECT_FALSE(show->isEnabled());
    sheet.findChild<QLineEdit*>("filter")->setText("Motor");
    ASSERT_EQ(sheet.table()->rowCount(), 1);
    sheet.table()->selectRow(0);
    EXPECT_TRUE(show->isEnabled());
    show->click();
    EXPECT_EQ(state.page(), "Pohon");
    EXPECT_EQ(state.selection(), std::set<std::int64_t>{motor.id()});
    EXPECT_EQ(state.selectedModuleID(), motor.id());
    EXPECT_EQ(sheet.result(), QDialog::Accepted);

    ModuleListSheet again(document, state);
    again.show();
    // No block has this id, so the sheet neither accepts nor closes.
    again.showBlock(99999);
    EXPECT_TRUE(again.isVisible()) << "a block that is gone changes nothing";
}

TEST(VariableList, TypesAndAddressesFollowTheMemoryPlace) {
    const struct {
        VarRef ref;
        const char* type;
        const char* address;
    } cases[] = {
        {VarRef::bitOf(3, 7), "Bit", "510[3].7"},
        {VarRef::intWord(0), "Int", "510[0]"},
        {VarRef::longSlot(4), "Long", "511[4]"},
        {VarRef::floatSlot(0), "Float", "512[0]"},
    };
    std::vector<std::pair<std::string, VarRef>> variables;
    for (const auto& c : cases) {
        EXPECT_EQ(VariableListSheet::typeText(c.ref), c.type);
        EXPECT_EQ(VariableListSheet::address(c.ref), c.address);
        variables.emplace_back(std::string("V") + c.type, c.ref);
    }
    const auto rows = VariableListSheet::rows(variables, "vlo");
    ASSERT_EQ(rows.size(), 1u);
    // The id is the variable's position in the full list, not among the filtered rows: VLong is
    // third, so it keeps 2 although it is the only row.
    EXPECT_EQ(rows[0].id, 2);
    EXPECT_EQ(rows[0].name, "VLong");
    EXPECT_EQ(VariableListSheet::rows(variables, "").size(), 4u);
    // "Bit510" would match if name, type and address were searched as one joined text.
    EXPECT_TRUE(VariableListSheet::rows(variables, "Bit510").empty()) << "names only";
}

TEST_F(ListFixture, TheVariableListFollowsTheProject) {
    VariableListSheet sheet(document);
    // The filter is set while the project has no matching variable, so the row below has to appear
    // through the project's change alone, with the filter still applied.
    sheet.findChild<QLineEdit*>("filter")->setText("teplo");
    EXPECT_EQ(sheet.table()->rowCount(), 0);
    const QvnModule variable = add("IntVar");
    variable.node->setAttribute(std::string("Teplota"), "NAME");
    // Comes after the rename, so that the refresh reads "Teplota", which "teplo" matches in any
    // case.
    document.raiseRevision();
    ASSERT_EQ(sheet.table()->rowCount(), 1);
    EXPECT_TRUE(sheet.table()->item(0, 0)->text().startsWith("Teplota"));
    EXPECT_EQ(sheet.table()->item(0, 1)->text(), "Int");
    EXPECT_TRUE(sheet.table()->item(0, 2)->text().startsWith("510["));
}

} // namespace
} // namespace tarvik

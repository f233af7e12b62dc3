/*
 * Exercises the sheet that lists a project's findings, from the summary line down to opening a
 * finding in the editor. CheckSummary turns the counts into text, symbol and colour; the sheet
 * runs the check when shown and again on request. Its filter for tips affects the list but not the
 * summary. Opening a finding writes the page and selection to EditorState and closes the sheet,
 * while a finding without a block leaves both alone. The last test goes through the window's flag
 * and SheetRouter instead of building the sheet itself.
 */
#include "checking/ProjectCheckSheet.h"

#include "CheckSheetSupport.h"
#include "checking/CheckStyle.h"
#include "checking/CheckSummary.h"
#include "window/SheetRouter.h"

#include <QCheckBox>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <set>

namespace tarvik {
namespace {

using Severity = ProjectIssue::Severity;
using testing::CheckFixture;
using testing::CheckSheetTest;

// Sets nothing but the severity, which is all the summary's counts need.
std::vector<ProjectIssue> issuesOf(int errors, int warnings, int tips) {
    std::vector<ProjectIssue> issues;
    const auto add = [&](Severity severity, int count) {
        for (int i = 0; i < count; ++i) {
            ProjectIssue issue;
            issue.severity = severity;
            issues.push_back(issue);
        }
    };
    add(Severity::error, errors);
    add(Severity::warning, warnings);
    add(Severity::info, tips);
    return issues;
}

TEST(CheckSummaryTest, TheVerdictCountsEverySeverity) {
    struct Case {
        int errors, warnings, tips;
        const char* text;
        const char* symbol;
        QColor color;
    };
    // The worst severity picks symbol and colour: one error outweighs three warnings, and tips
    // alone still give the green verdict. The numbers also walk through the Czech plurals: 1
    // chyba, 2 chyby, 0 chyb, and 4 tipy against 0 tipů.
    const Case cases[] = {
        {1, 0, 0, "1 chyba, 0 varování, 0 tipů", "xmark.octagon.fill", CheckStyle::red},
        {2, 3, 4, "2 chyby, 3 varování, 4 tipy", "xmark.octagon.fill", CheckStyle::red},
        {0, 1, 0, "0 chyb, 1 varování, 0 tipů", "exclamationmark.triangle.fill",
         CheckStyle::orange},
        {0, 0, 2,
         "Nenašla jsem žádné chyby – jen 2 tipy na vylepšení. Program by měl jít zkompilovat a "
         "nahrát.",
         "checkmark.seal.fill", CheckStyle::green},
        {0, 0, 0, "Nenašla jsem žádné chyby. Program by měl jít zkompilovat a nahrát.",
         "checkmark.seal.fill", CheckStyle::green},
    };
    for (const Case& c : cases) {
        const CheckSummary summary = CheckSummary::of(issuesOf(c.errors, c.warnings, c.tips));
        EXPECT_EQ(summary.text, QString::fromUtf8(c.text));
        EXPECT_EQ(summary.symbol, QString::fromUtf8(c.symbol)) << c.text;
        EXPECT_EQ(summary.color, c.color) << c.text;
    }
}

/// Two unused variables (tips) and an Or fixed to 1 (a warning), on the pages "P1" and "P2".
CheckFixture tipsAndAWarning() {
    CheckFixture f;
    f.add("BoolVar", 1, "A", "P1");
    f.add("BoolVar", 2, "B", "P2");
    f.add("Or", 3, "O", "P2");
    // A constant 1 on one input holds the Or at 1 whatever A does. A is wired and so counts as
    // used, which leaves B and C for the tips.
    f.value(3, 1, "1");
    f.wire(1, 0, 3, 2);
    f.add("IntVar", 4, "C", "P1");
    return f;
}

TEST_F(CheckSheetTest, ShowingTheSheetChecksAndTipsCanBeHiddenWhileCountsStay) {
    useProject(tipsAndAWarning());
    ProjectCheckSheet sheet(*document, *state, window.get());
    EXPECT_TRUE(sheet.issues().empty()) << "nothing before it is shown";
    sheet.show();
    // The sheet's own list keeps the tips when they are hidden: the row count after the click is
    // compared with this size less the tips.
    const std::vector<ProjectIssue>& issues = sheet.issues();
    ASSERT_FALSE(issues.empty());
    const auto tips = std::count_if(issues.begin(), issues.end(), [](const ProjectIssue& i) {
        return i.severity == Severity::info;
    });
    // Without a tip, hiding them would change nothing and the rest would pass for no reason.
    ASSERT_GT(tips, 0);
    EXPECT_EQ(sheet.size(), QSize(640, 560));
    EXPECT_EQ(sheet.summaryLabel()->text(), CheckSummary::of(issues).text);
    EXPECT_EQ(sheet.summaryLabel()->palette().color(QPalette::WindowText),
              CheckSummary::of(issues).color);
    EXPECT_EQ(sheet.summarySymbol()->property("symbol").toString(),
              CheckSummary::of(issues).symbol);
    EXPECT_EQ(sheet.list()->model()->rowCount(), static_cast<int>(issues.size()));

    const QString summary = sheet.summaryLabel()->text();
    QTest::mouseClick(sheet.showInfoBox(), Qt::LeftButton);
    EXPECT_FALSE(sheet.showInfoBox()->isChecked());
    EXPECT_EQ(sheet.list()->model()->rowCount(), static_cast<int>(issues.size() - tips));
    for (int row = 0; row < sheet.list()->model()->rowCount(); ++row) {
        const QModelIndex index = sheet.list()->model()->index(row, 0);
        // The model gives the severity as an int under this role.
        EXPECT_NE(index.data(Qt::UserRole + 3).toInt(), static_cast<int>(Severity::info));
    }
    EXPECT_EQ(sheet.summaryLabel()->text(), summary) << "hidden tips still count";
}

TEST_F(CheckSheetTest, CheckingAgainReplacesTheWholeList) {
    CheckFixture f = tipsAndAWarning();
    useProject(f);
    ProjectCheckSheet sheet(*document, *state, window.get());
    sheet.show();
    // The ids are copied, because the sheet's list is replaced by the next check.
    std::set<std::string> before;
    for (const ProjectIssue& issue : sheet.issues()) {
        before.insert(issue.id);
    }
    const std::size_t count = sheet.issues().size();
    QTest::mouseClick(sheet.recheckButton(), Qt::LeftButton);
    ASSERT_EQ(sheet.issues().size(), count) << "the same project, the same findings";
    for (const ProjectIssue& issue : sheet.issues()) {
        // Ids last for one check only, so a finding cannot be found again by its id after a
        // recheck.
        EXPECT_FALSE(before.contains(issue.id)) << "each finding is made anew";
    }

    // The fixture is separate from the document, so it has to be copied in again. One more
    // variable that nothing uses adds one finding.
    f.add("IntVar", 9, "Nová", "P3");
    useProject(f);
    QTest::mouseClick(sheet.recheckButton(), Qt::LeftButton);
    EXPECT_EQ(sheet.issues().size(), count + 1);
}

TEST_F(CheckSheetTest, OpeningAFindingShowsItsBlockAndClosesTheSheet) {
    CheckFixture f = tipsAndAWarning();
    f.add("MicrobitSound", 5, "Zvuk", "P1"); // a compiler error without a block
    useProject(f);
    // The block opened later is on P2, so starting on P1 makes the change of page visible.
    state->setPage(QStringLiteral("P1"));
    ProjectCheckSheet sheet(*document, *state, window.get());
    sheet.show();
    QListView* list = sheet.list();
    // The clicks below aim at row rectangles, which need a window that is laid out and on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));

    // Rows and issues() share their indexes only while the tips are shown; with them hidden, a row
    // would point at the wrong finding.
    const auto rowOf = [&](auto&& wanted) {
        for (int row = 0; row < list->model()->rowCount(); ++row) {
            if (wanted(sheet.issues()[static_cast<std::size_t>(row)])) {
                return row;
            }
        }
        return -1;
    };
    const int projectRow = rowOf([](const ProjectIssue& i) { return !i.moduleID; });
    ASSERT_GE(projectRow, 0);
    // A row outside the viewport has its rectangle outside too, and a click there would miss it.
    list->scrollTo(list->model()->index(projectRow, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(list->model()->index(projectRow, 0)).center());
    EXPECT_TRUE(sheet.isVisible()) << "a finding without a block does nothing";
    EXPECT_EQ(state->page(), QStringLiteral("P1"));

    // Block 2 is the unused variable B.
    const int blockRow = rowOf([](const ProjectIssue& i) { return i.moduleID == 2; });
    ASSERT_GE(blockRow, 0);
    list->scrollTo(list->model()->index(blockRow, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(list->model()->index(blockRow, 0)).center());
    EXPECT_FALSE(sheet.isVisible());
    // Opening a finding ends the dialog as accepted, not as cancelled.
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    EXPECT_EQ(state->page(), QStringLiteral("P2"));
    // The selection is exactly this block, and selectedModuleID agrees with it.
    EXPECT_EQ(state->selection(), std::set<std::int64_t>{2});
    EXPECT_EQ(state->selectedModuleID(), 2);
}

TEST_F(CheckSheetTest, AFindingWithoutAPageKeepsThePageShown) {
    // open() is called directly and the sheet is never shown, so neither a check nor a list is
    // needed.
    ProjectCheckSheet sheet(*document, *state, window.get());
    state->setPage(QStringLiteral("List 1"));
    ProjectIssue issue;
    issue.moduleID = 7;
    // The issue names no page. Passing that on would switch the editor to an empty page name, so
    // the page stays and just the selection moves.
    sheet.open(issue);
    EXPECT_EQ(state->page(), QStringLiteral("List 1"));
    EXPECT_EQ(state->selectedModuleID(), 7);
    EXPECT_EQ(state->selection(), std::set<std::int64_t>{7});
}

TEST_F(CheckSheetTest, TheWindowsCheckFlagShowsThisSheet) {
    new SheetRouter(*document, *state, window.get());
    window->show();
    state->setShowCheck(true);
    // The dialog is found by its object name, which is the name of the flag that opened it.
    auto* sheet =
        qobject_cast<ProjectCheckSheet*>(window->findChild<QDialog*>(QStringLiteral("showCheck")));
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    // A focused list gets Return first, so this shows that the key still reaches the close button
    // and that closing resets the flag.
    sheet->list()->setFocus();
    QTest::keyClick(sheet->list(), Qt::Key_Return);
    EXPECT_FALSE(state->showCheck()) << "Return in the list presses Zavřít";
}

} // namespace
} // namespace tarvik

/*
 * Checks the outline tree against the document it is built on. The tree is flattened into lines of
 * text, and the same list is compared after opening, after an edit and after undo. A second test
 * makes sure that building the outline does not alter the project.
 */
#include "shell/ProjectOutline.h"

#include "ShellTestSupport.h"

#include "shell/QvnDocument.h"

#include <QUndoStack>

#include <gtest/gtest.h>

#include <memory>

namespace tarvik {
namespace {

// A page gives its name and a block gives two spaces, its first column and its third, as in "
// Časovač 8".
QStringList rows(const QTreeWidget& tree) {
    QStringList found;
    for (int p = 0; p < tree.topLevelItemCount(); ++p) {
        const QTreeWidgetItem* page = tree.topLevelItem(p);
        found.append(page->text(0));
        for (int b = 0; b < page->childCount(); ++b) {
            found.append("  " + page->child(b)->text(0) + " " + page->child(b)->text(2));
        }
    }
    return found;
}

TEST(ProjectOutlineTest, ListsPagesWithTheirBlocksAndFollowsEditsAndUndo) {
    std::unique_ptr<QvnDocument> document(QvnDocument::open(test::dataFile("shell/semafor.qvn")));
    ProjectOutline outline(*document);
    const QStringList opened = {QString::fromUtf8("Řízení"), QString::fromUtf8("  Časovač 8"),
                                QString::fromUtf8("Skrytý"), QString::fromUtf8("*Blikač"),
                                QString::fromUtf8("  Časovač 7"), QString::fromUtf8("Kód")};
    EXPECT_EQ(rows(outline), opened);

    // The copy must be taken before the removal, since it is the state that undo brings back.
    auto before = document->project().root()->copy();
    document->project().removeModule(8);
    document->registerUndo(before, QStringLiteral("Smazat"));
    EXPECT_FALSE(rows(outline).contains(QString::fromUtf8("  Časovač 8")));

    document->undoStack()->undo();
    EXPECT_EQ(rows(outline), opened);
}

TEST(ProjectOutlineTest, ShowingAProjectChangesNothingInIt) {
    QvnDocument document;
    // With the sections gone, an outline that created missing ones while reading would show up in
    // the tree or in the revision.
    document.project().root()->children.clear();
    const auto revision = document.revision();
    ProjectOutline outline(document);
    EXPECT_EQ(outline.topLevelItemCount(), 0);
    EXPECT_TRUE(document.project().root()->children.empty());
    EXPECT_EQ(document.revision(), revision);
}

} // namespace
} // namespace tarvik

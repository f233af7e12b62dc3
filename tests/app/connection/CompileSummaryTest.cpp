/*
 * Checks how the sizes of a compiled program become rows of used against limit, and how rows
 * become a table of labels and bars. program() supplies sizes that show the rounding, and
 * profiles() supplies limits that are missing, malformed or negative. The row tests combine the
 * two through a profile name, while the table test passes its rows directly.
 */
#include "connection/CompileSummary.h"

#include "catalog/PlcProfiles.h"
#include "compiler/CompiledProgram.h"

#include <QLabel>
#include <QProgressBar>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

namespace tarvik {
namespace CompileSummary {
// GoogleTest finds this by argument-dependent lookup, so it has to stand in the namespace of Row;
// a failed comparison then prints "Menu 3/2" instead of raw bytes.
void PrintTo(const Row& row, std::ostream* out) {
    *out << row.label.toStdString() << ' ' << row.used << '/' << row.limit;
}
} // namespace CompileSummary
namespace {

using CompileSummary::Row;

const PlcProfiles& profiles() {
    // The byte 0xED must come out as í, so the text is not read as UTF-8. "+2" counts as 2 and -1
    // is kept, while "1x" and "+-3" are no numbers and give 0.
    static const PlcProfiles table = PlcProfiles::fromBytes(
        "[Braxo-P]\n"
        "[Words]\nProgramDataSize=400\nThread1Name=Hlavn\xED\nThread2ProgramSize=0\n"
        "Thread3ProgramSize=30\nMenuItemCount=+2\nIntRamDataSize=-1\nLongRamDataSize=1x\n"
        "FloatRamDataSize=+-3\nEepromDataSize=256\n"
        "[Tarvik Uno]\nAlias=UnoAlias\n"
        "[Bare]\n",
        "Test.ini");
    return table;
}

CompiledProgram program() {
    CompiledProgram compiled;
    // Odd sizes show that words round down: 1001 bytes give 500. The ROM sizes 5, 9 and 8 give 5 /
    // 2, 9 / 4 and 8 / 4, which is 2 in each case.
    compiled.image.assign(1001, 0);
    compiled.threadBytes = {100, 0, 60};
    compiled.menuItems = 3;
    compiled.intWords = 5;
    compiled.longCount = 2;
    compiled.floatCount = 1;
    compiled.romInt.assign(5, 0);
    compiled.romLong.assign(9, 0);
    compiled.romFloat.assign(8, 0);
    return compiled;
}

TEST(CompileSummaryTest, RowsCountWordsOrBytesAndTakeTheProfileLimits) {
    const std::vector<Row> words = CompileSummary::rows(program(), "Words", profiles());
    // The second thread has no bytes and gets no row. The first has no size limit of its own in
    // the profile, so it takes the program's 400.
    const std::vector<Row> expected{
        {"Program", 500, 400}, {"  Hlavní", 50, 400}, {"  Thread3", 30, 30}, {"Menu", 3, 2},
        {"RAM Int", 5, -1},    {"RAM Long", 2, 0},    {"RAM Float", 1, 0},   {"ROM Int", 2, 0},
        {"ROM Long", 2, 0},    {"ROM Float", 2, 0},   {"EEPROM", 0, 256},
    };
    EXPECT_EQ(words, expected);
    EXPECT_TRUE(words[0].over());
    EXPECT_FALSE(words[2].over()) << "used equal to the limit";
    EXPECT_FALSE(words[4].over()) << "no known limit";

    // The alias leads to the "Tarvik Uno" section, where sizes stay in bytes: 1001 is not halved
    // and the label says so.
    const std::vector<Row> bytes = CompileSummary::rows(program(), "UnoAlias", profiles());
    EXPECT_EQ(bytes[0], (Row{"Program (B)", 1001, 0}));
    EXPECT_EQ(bytes[1], (Row{"  Thread1", 100, 0}));

    CompiledProgram empty = program();
    empty.threadBytes.clear();
    // Without threads the eleven rows above lose their two thread rows, which leaves nine.
    EXPECT_EQ(CompileSummary::rows(empty, "Bare", profiles()).size(), 9u);
}

TEST(CompileSummaryTest, TableShowsUsedAloneWithoutLimitAndRedOverIt) {
    const std::unique_ptr<QWidget> table(
        CompileSummary::table({{"Program", 500, 400}, {"Menu", 3, 0}, {"RAM Int", 4, 4}}));
    QStringList texts;
    for (QLabel* label : table->findChildren<QLabel*>()) {
        texts << label->text();
    }
    EXPECT_TRUE(texts.contains(QStringLiteral("500 / 400")));
    EXPECT_TRUE(texts.contains(QStringLiteral("3")));
    const QList<QProgressBar*> bars = table->findChildren<QProgressBar*>();
    ASSERT_EQ(bars.size(), 3);
    for (QProgressBar* bar : bars) {
        EXPECT_EQ(bar->value(), bar->maximum()) << "capped, full, full";
    }
    // The bars are expected in the order of the rows: the first is 500 of 400, the last 4 of 4,
    // which is at its limit and not over it.
    EXPECT_EQ(bars[0]->palette().color(QPalette::Highlight), QColor(Qt::red));
    EXPECT_NE(bars[2]->palette().color(QPalette::Highlight), QColor(Qt::red));
}

} // namespace
} // namespace tarvik

/*
 * Drives a graph panel over a small project and checks that panel, recorder and editor state stay
 * in step. Chart numbers and samples live in the recorder, reached through the state; clicks on
 * the panel write to it, and tests also write to it directly and expect the panel to follow. The
 * panel starts hidden, so tests that check visibility show it first. The CSV text is tested apart
 * from the panel, on a bare recorder.
 */
#include "signals/GraphPanel.h"

#include "SignalsTestSupport.h"
#include "app/ControlledEditorState.h"
#include "shell/EditorState.h"
#include "shell/QvnDocument.h"
#include "signals/GraphChart.h"
#include "signals/GraphCsv.h"
#include "signals/GraphRecorder.h"
#include "signals/Stepper.h"

#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <set>

namespace tarvik {
namespace {

using namespace std::chrono_literals;
using test::addBlock;

GraphRecorder::Sample sample(double t, std::map<std::string, double> values) {
    return {t, std::move(values)};
}

// The order of the members matters: recorder refers into state, and panel, declared last, is
// destroyed before the document and state it was built with.
struct PanelFixture : ::testing::Test {
    QvnDocument document;
    test::ControlledEditorState state;
    GraphRecorder& recorder = state.graph();
    std::unique_ptr<GraphPanel> panel;

    // The blocks exist before the panel is built, so its first listing has them. Each gives one
    // signal, keyed by block number, dot and output index: block 12 becomes 12.0.
    void SetUp() override {
        addBlock(document.project(), "And", "T1", "List 1", "12");
        addBlock(document.project(), "And", "T2", "List 1", "13");
        addBlock(document.project(), "And", "T3", "List 1", "14");
        panel = std::make_unique<GraphPanel>(document, state);
        panel->resize(1000, 500);
    }

    // Looks for the row whose user data equals the key, then inside that row's widget. It returns
    // null for an unlisted key and the tests use the result unchecked, so pass only keys of blocks
    // added in SetUp.
    Stepper* stepper(const std::string& key) const {
        QListWidget* list = panel->signalListView();
        for (int i = 0; i < list->count(); ++i) {
            if (list->item(i)->data(Qt::UserRole).toString().toStdString() == key) {
                return list->itemWidget(list->item(i))->findChild<Stepper*>();
            }
        }
        return nullptr;
    }
    // Goes up from the stepper to its parent and down to the label, so both must sit under the
    // same parent widget.
    QLabel* numberLabel(const std::string& key) const {
        return stepper(key)->parentWidget()->findChild<QLabel*>("number");
    }
    QToolButton* button(const char* name) const {
        return panel->findChild<QToolButton*>(QString::fromUtf8(name));
    }
    std::vector<std::string> seriesKeys(const GraphChart* chart) const {
        std::vector<std::string> keys;
        for (const GraphChart::Series& series : chart->series()) {
            keys.push_back(series.key);
        }
        return keys;
    }
};

TEST_F(PanelFixture, ANewPanelShowsTheSignalsAndTheHintWithItsDefaults) {
    panel->show();
    EXPECT_TRUE(panel->signalListView()->isVisible());
    EXPECT_TRUE(panel->showSignals() && panel->autoScroll() && panel->showGrid());
    EXPECT_FALSE(panel->showTable());
    EXPECT_EQ(panel->timeWindow(), 20.0);
    EXPECT_EQ(panel->findChild<QComboBox*>("window")->currentText(), QStringLiteral("20 s"));
    EXPECT_TRUE(panel->hint()->isVisible());
    EXPECT_TRUE(panel->charts().empty());
    EXPECT_EQ(panel->signalListView()->count(), 3);
    // A signal on no chart shows a dash instead of a number and can't be stepped down further.
    EXPECT_EQ(numberLabel("12.0")->text(), QStringLiteral("–"));
    EXPECT_FALSE(stepper("12.0")->downButton()->isEnabled());

    button("sidebar.left")->click();
    EXPECT_FALSE(panel->showSignals());
    EXPECT_FALSE(panel->signalListView()->isVisible());
}

TEST_F(PanelFixture, SteppersGiveOneChartPerNumberAndZeroLeavesTheChart) {
    panel->show();
    // Three steps up take the signal from no chart to chart 3. Charts 1 and 2 have no signal and
    // aren't made, so the one entry in the list is chart 3: position in the list is not the chart
    // number.
    for (int i = 0; i < 3; ++i) {
        stepper("13.0")->upButton()->click();
    }
    EXPECT_EQ(recorder.graphNumber("13.0"), 3);
    EXPECT_EQ(numberLabel("13.0")->text(), QStringLiteral("3"));
    ASSERT_EQ(panel->charts().size(), 1u);
    EXPECT_EQ(panel->charts()[0]->objectName(), QStringLiteral("chart3"));
    EXPECT_FALSE(panel->hint()->isVisible());

    // This form replaces the whole map. Signals 12.0 and 14.0 share chart 1 and 13.0 is alone on
    // chart 2, so the charts come in rising order of number.
    recorder.setGraphNumber({{"12.0", 1}, {"13.0", 2}, {"14.0", 1}});
    ASSERT_EQ(panel->charts().size(), 2u);
    EXPECT_EQ(seriesKeys(panel->charts()[0]), (std::vector<std::string>{"12.0", "14.0"}));
    EXPECT_EQ(seriesKeys(panel->charts()[1]), (std::vector<std::string>{"13.0"}));

    recorder.setGraphNumber("13.0", 8);
    EXPECT_FALSE(stepper("13.0")->upButton()->isEnabled()) << "8 is the last step";
    // From 1 the step down gives 0, which takes 12.0 off chart 1. That chart stays because 14.0 is
    // still on it.
    stepper("12.0")->downButton()->click();
    EXPECT_EQ(recorder.graphNumber().at("12.0"), 0) << "kept with 0";
    EXPECT_EQ(seriesKeys(panel->charts()[0]), (std::vector<std::string>{"14.0"}));
    EXPECT_EQ(numberLabel("12.0")->text(), QStringLiteral("–"));

    // Key 99.0 belongs to no block here. The eraser writes 0 for the three listed signals instead
    // of dropping their entries, so 14.0 goes from 1 to 0 and remains in the map.
    recorder.setGraphNumber("99.0", 5);
    button("eraser")->click();
    EXPECT_EQ(recorder.graphNumber(),
              (std::map<std::string, int>{{"12.0", 0}, {"13.0", 0}, {"14.0", 0}, {"99.0", 5}}))
        << "keys of no listed signal keep their numbers";
}

TEST_F(PanelFixture, TheWindowShowsTheNewestTwentySecondsUnlessScrollingIsOff) {
    // One sample a second from 0 to 100. The newest is at 100 and the window is 20 s, so the view
    // starts at 80, which is also index 80. With scrolling switched off it starts at the first
    // sample.
    std::deque<GraphRecorder::Sample> samples;
    for (int t = 0; t <= 100; ++t) {
        samples.push_back(sample(t, {{"12.0", t}}));
    }
    recorder.setSamples(samples);
    EXPECT_EQ(panel->firstVisibleSample(), 80u) << "80 s included";
    button("arrow.right.to.line")->click();
    EXPECT_EQ(panel->firstVisibleSample(), 0u);
}

TEST_F(PanelFixture, ClicksPlaceCursorsThroughTheChartsScale) {
    recorder.setGraphNumber({{"12.0", 1}});
    recorder.setSamples({sample(0, {{"12.0", 0}}), sample(10, {{"12.0", 1}})});
    panel->show();
    ASSERT_EQ(panel->charts().size(), 1u);
    GraphChart* chart = panel->charts()[0];
    // The plot area is worked out from the chart's size, so the window has to be on screen before
    // it is measured.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    const QRectF plot = chart->plotArea(chart->rect());

    EXPECT_EQ(chart->timeAt(plot.left() - 5), std::nullopt) << "outside the plot";
    QTest::mouseClick(chart, Qt::LeftButton, {}, QPoint(int(plot.center().x()), 30));
    ASSERT_TRUE(panel->cursor1());
    EXPECT_NEAR(*panel->cursor1(), *chart->timeAt(int(plot.center().x())), 1e-9);
    // The samples span 0 to 10 s, which puts 5 s at the centre. The click is cut to a whole pixel,
    // so the tolerance is the time covered by two pixels.
    EXPECT_NEAR(*panel->cursor1(), 5.0, 10.0 / plot.width() * 2);
    EXPECT_FALSE(panel->deltaLabel()->isVisible());

    // Alt makes the click place the second cursor. The point is one pixel inside the left edge,
    // because a point outside the plot has no time.
    QTest::mouseClick(chart, Qt::LeftButton, Qt::AltModifier, QPoint(int(plot.left()) + 1, 30));
    EXPECT_TRUE(panel->cursor2());
    EXPECT_TRUE(panel->deltaLabel()->isVisible());

    // The flag picks which cursor moves. Times 3.75 and 2.5 are 1.250 apart; moving the first to
    // 5.0 while the other stays at 2.5 gives 2.500.
    panel->placeCursor(3.75, false);
    panel->placeCursor(2.5, true);
    EXPECT_EQ(panel->deltaLabel()->text(), QStringLiteral("Δt = 1.250 s"));
    panel->placeCursor(5.0, false);
    EXPECT_EQ(panel->deltaLabel()->text(), QStringLiteral("Δt = 2.500 s")) << "whatever order";

    button("trash")->click();
    EXPECT_FALSE(panel->cursor1() || panel->cursor2());
    EXPECT_TRUE(recorder.samples().empty());
    EXPECT_EQ(recorder.start(), std::nullopt);
    EXPECT_FALSE(panel->deltaLabel()->isVisible());
}

TEST_F(PanelFixture, AChartDrawsItsSeriesAsStepsInThePaletteColour) {
    recorder.setGraphNumber({{"12.0", 1}});
    std::deque<GraphRecorder::Sample> samples;
    for (int t = 0; t < 20; ++t) {
        // Two samples at 0, then two at 1, over and over, which makes a square wave.
        samples.push_back(sample(t, {{"12.0", t % 4 < 2 ? 0.0 : 1.0}}));
    }
    recorder.setSamples(samples);
    GraphChart* chart = panel->charts()[0];
    QImage image(600, 300, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    chart->render(painter, QRectF(0, 0, 600, 300));
    painter.end();
    // Must be asked for the same rectangle that was rendered, or the scanned column would not
    // match the drawing.
    const QRectF plot = chart->plotArea(QRectF(0, 0, 600, 300));
    std::set<int> rows;
    for (int y = int(plot.top()); y < int(plot.bottom()); ++y) {
        if (image.pixelColor(int(plot.left() + plot.width() * 0.3), y) ==
            GraphChart::seriesColour(0)) {
            rows.insert(y);
        }
    }
    ASSERT_FALSE(rows.empty());
    // A level stretch colours only a few neighbouring rows of the column. Rows more than a quarter
    // of the plot's height apart show that the column meets the upright edge between 0 and 1.
    EXPECT_GT(*rows.rbegin() - *rows.begin(), plot.height() / 4) << "a jump between the levels";
}

TEST_F(PanelFixture, TheTableShowsTheNewestTwoThousandSamples) {
    recorder.setGraphNumber({{"12.0", 1}, {"13.0", 1}});
    std::deque<GraphRecorder::Sample> samples;
    // Of 2500 samples the table leaves out the first 500, so row 0 is sample 501 at 5.01 s and row
    // 1999 is sample 2500. Signal 13.0 is charted but never given a value, and its column stays
    // blank instead of showing 0.
    for (int i = 1; i <= 2500; ++i) {
        samples.push_back(sample(i / 100.0, {{"12.0", i}}));
    }
    recorder.setSamples(samples);
    panel->setShowTable(true);
    panel->show();
    EXPECT_TRUE(panel->table()->isVisible());
    QAbstractItemModel* model = panel->table()->model();
    ASSERT_EQ(model->rowCount(), 2000);
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("t [s]"));
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("T1.Q"));
    EXPECT_EQ(model->index(0, 0).data().toString(), QStringLiteral("5.010")) << "sample 501";
    EXPECT_EQ(model->index(0, 1).data().toString(), QStringLiteral("501"));
    EXPECT_EQ(model->index(0, 2).data().toString(), QString()) << "no value";
    EXPECT_EQ(model->index(1999, 1).data().toString(), QStringLiteral("2500"));
}

TEST(GraphCsvTest, WritesTheRecordedSamplesWithLocaleFreeNumbers) {
    GraphRecorder recorder;
    recorder.setSamples({sample(0, {{"1.0", 0}}), sample(0.6, {{"1.0", 1}})});
    EXPECT_EQ(GraphCsv::text(recorder, {"1.0"}, {{"1.0", "T1.Q"}}),
              "t;T1.Q\r\n0.000;0\r\n0.600;1\r\n");

    recorder.setSamples({sample(2.5, {{"1.0", 0.1}, {"2.0", 1000000}}), sample(3, {})});
    // Times have three decimals, values take the short form, so 1000000 becomes 1e+06. A name
    // holding the separator or a quote is quoted, with inner quotes doubled. Key 3.0 has no name
    // and heads its column itself. A missing value leaves an empty field, so the row at 3 s is
    // three bare separators.
    EXPECT_EQ(GraphCsv::text(recorder, {"1.0", "2.0", "3.0"}, {{"1.0", "a;b"}, {"2.0", "x\"y"}}),
              "t;\"a;b\";\"x\"\"y\";3.0\r\n2.500;0.1;1e+06;\r\n3.000;;;\r\n");
    // With no keys the time column is still written, one row for each sample.
    EXPECT_EQ(GraphCsv::text(recorder, {}, {}), "t\r\n2.500\r\n3.000\r\n");
    EXPECT_EQ(GraphCsv::field("Line\r\n2"), "\"Line\r\n2\"");
}

TEST_F(PanelFixture, ExportWritesTheFileAndReportsAFailure) {
    recorder.setGraphNumber({{"12.0", 1}});
    recorder.setSamples({sample(0, {{"12.0", 0}}), sample(0.6, {{"12.0", 1}})});
    QTemporaryDir dir;
    QString path = dir.filePath("graf.csv");
    // Stands in for the file dialog. The lambda holds path by reference, so changing path below
    // changes the next answer; an empty path means the user cancelled.
    panel->setSavePathChooser([&path](QWidget*) { return path; });
    panel->exportCSV();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("t;T1.Q\r\n0.000;0\r\n0.600;1\r\n"));
    EXPECT_FALSE(panel->findChild<QMessageBox*>());

    path.clear();
    panel->exportCSV();
    EXPECT_FALSE(panel->findChild<QMessageBox*>()) << "cancelled";

    // The folder doesn't exist and export doesn't create it, so opening the file fails and the
    // message appears.
    path = dir.filePath("no-folder/graf.csv");
    panel->exportCSV();
    auto* alert = panel->findChild<QMessageBox*>();
    ASSERT_TRUE(alert);
    EXPECT_TRUE(alert->text().startsWith(QStringLiteral("Soubor se nepodařilo uložit: ")));
    // The fixed beginning is 29 characters long, so a length above 30 means that more text follows
    // it.
    EXPECT_GT(alert->text().size(), 30) << "with the system's reason";
    alert->close();
}

TEST_F(PanelFixture, ThePresetMenuAppliesSavesAndDeletes) {
    recorder.setGraphNumber({{"12.0", 2}});
    panel->savePreset("A & B");
    recorder.setGraphNumber({{"13.0", 1}});
    panel->savePreset("Druhá");
    QMenu* menu = panel->presetMenu();
    QList<QAction*> actions = menu->actions();
    // Two presets, a separator, the save entry and the delete submenu make five. The ampersand is
    // doubled because Qt menus take a single one as the mark of a shortcut letter.
    ASSERT_EQ(actions.size(), 5);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("A && B"));
    EXPECT_TRUE(actions[2]->isSeparator());
    EXPECT_EQ(actions[3]->text(), QStringLiteral("Uložit předvolbu…"));
    ASSERT_TRUE(actions[4]->menu());
    EXPECT_EQ(actions[4]->text(), QStringLiteral("Smazat předvolbu"));

    const int steps = document.undoStack()->count();
    actions[0]->trigger();
    EXPECT_EQ(recorder.graphNumber(), (std::map<std::string, int>{{"12.0", 2}}));
    EXPECT_EQ(document.undoStack()->count(), steps) << "applying changes no project data";

    actions[3]->trigger();
    ASSERT_TRUE(panel->presetDialog());
    EXPECT_EQ(panel->presetDialog()->windowTitle(), QStringLiteral("Uložit předvolbu"));
    auto* field = panel->presetDialog()->findChild<QLineEdit*>("presetName");
    EXPECT_EQ(field->placeholderText(), QStringLiteral("Název"));
    // The spaces around the name are trimmed before it is stored, as the new menu entry shows.
    field->setText("  Třetí ");
    panel->presetDialog()->accept();
    // The actions are read anew, as the list taken earlier is a copy from before the third preset.
    ASSERT_EQ(menu->actions().size(), 6);
    EXPECT_EQ(menu->actions()[2]->text(), QStringLiteral("Třetí"));

    // The last entry is the delete submenu, which lists the presets in menu order; its second
    // action deletes one and brings the six entries back to five.
    menu->actions().back()->menu()->actions()[1]->trigger();
    EXPECT_EQ(menu->actions().size(), 5);
    EXPECT_EQ(document.undoStack()->undoText(), QStringLiteral("Smazat předvolbu grafu"));
}

TEST_F(PanelFixture, APendingPresetAppliesWhenShownAndOnEachRequest) {
    recorder.setGraphNumber({{"12.0", 1}});
    panel->savePreset("Motor");
    recorder.setGraphNumber({});
    // Saved as Motor and asked for as motor: the lookup ignores case. The name stays pending while
    // the panel is hidden, and showing the panel applies the preset and clears the name.
    state.setGraphPresetName(QStringLiteral("motor"));
    state.requestGraphPreset();
    EXPECT_TRUE(recorder.graphNumber().empty()) << "hidden panels wait";
    panel->show();
    EXPECT_EQ(recorder.graphNumber(), (std::map<std::string, int>{{"12.0", 1}}));
    EXPECT_EQ(state.graphPresetName(), std::nullopt);

    recorder.setGraphNumber({});
    // No preset has this name, so the request stays pending until the next name replaces it. The
    // panel is visible by now, so MOTOR applies at the request itself.
    state.setGraphPresetName(QStringLiteral("Nic"));
    state.requestGraphPreset();
    EXPECT_EQ(state.graphPresetName(), QStringLiteral("Nic"));
    state.setGraphPresetName(QStringLiteral("MOTOR"));
    state.requestGraphPreset();
    EXPECT_EQ(recorder.graphNumber(), (std::map<std::string, int>{{"12.0", 1}}));
}

TEST_F(PanelFixture, ClosingHidesTheGraph) {
    // Set to true first, so that the false checked below is the work of the close button.
    state.setShowGraph(true);
    button("xmark")->click();
    EXPECT_FALSE(state.showGraph());
}

} // namespace
} // namespace tarvik

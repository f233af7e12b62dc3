/*
 * Shows a row per signal of the project beside a stack of charts or a table, and keeps them in
 * step with the recorder and the document. User actions change the recorder, the document, the
 * editor state or the panel's own view fields, and the widgets follow through the update methods.
 * These form a chain: updateSignals rebuilds the rows and runs updateNumbers and updateCharts, and
 * updateCharts ends in updateSamples. A handler enters the chain where its change requires, so new
 * samples do not rebuild rows or charts.
 */
#include "signals/GraphPanel.h"

#include "AtomicFile.h"
#include "SystemErrorText.h"
#include "catalog/BlockCatalog.h"
#include "shell/EditorState.h"
#include "shell/QvnDocument.h"
#include "shell/SymbolIcon.h"
#include "signals/GraphChart.h"
#include "signals/GraphCsv.h"
#include "signals/GraphPresets.h"
#include "signals/GraphRecorder.h"
#include "signals/GraphTableModel.h"
#include "signals/MenuText.h"
#include "signals/Stepper.h"
#include "simulator/NumberText.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tarvik {

namespace {

/// One line of plain text, shortened in the middle when the room is too small.
class NameLabel : public QWidget {
public:
    explicit NameLabel(QString text, QWidget* parent = nullptr)
        : QWidget(parent), m_text(std::move(text)) {
        // Ignored lets the layout squeeze the label below its text width; paintEvent then shortens
        // the text to the width it was given.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setToolTip(m_text.toHtmlEscaped());
    }
    const QString& text() const { return m_text; }
    QSize sizeHint() const override {
        return {fontMetrics().horizontalAdvance(m_text), fontMetrics().height()};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
                         fontMetrics().elidedText(m_text, Qt::ElideMiddle, width()));
    }

private:
    QString m_text;
};

QFrame* divider(QFrame::Shape shape, int height = 0) {
    auto* line = new QFrame;
    line->setFrameShape(shape);
    line->setFrameShadow(QFrame::Sunken);
    if (height > 0) {
        line->setFixedHeight(height);
    }
    return line;
}

QToolButton* symbolButton(const QString& symbol, const QString& help, bool checkable = false) {
    auto* button = new QToolButton;
    button->setIcon(symbolIcon(symbol));
    button->setToolTip(help);
    button->setCheckable(checkable);
    button->setObjectName(symbol);
    return button;
}

QColor secondaryColour(const QWidget& widget) {
    return widget.palette().color(QPalette::PlaceholderText);
}

// The highest chart number a signal can get; 0 stands for no chart.
constexpr int chartSteps = 8;

struct WindowChoice {
    const char* label;
    double seconds;
};
// The seconds travel as item data, and updateToolbar finds the entry to show by that value. A time
// window that is not in this table leaves the box without a selection.
constexpr WindowChoice windowChoices[] = {
    {"10 s", 10}, {"20 s", 20}, {"1 min", 60}, {"5 min", 300}};

} // namespace

GraphPanel::GraphPanel(QvnDocument& document, EditorState& state, QWidget* parent)
    : QWidget(parent), m_document(document), m_state(state),
      m_choosePath([](QWidget* parentWidget) {
          // An empty path means the user cancelled, which exportCSV takes as nothing to do.
          return QFileDialog::getSaveFileName(parentWidget, QStringLiteral("Uložit data"),
                                              QStringLiteral("graf.csv"),
                                              QStringLiteral("CSV (*.csv)"));
      }) {
    setAutoFillBackground(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildToolbar());
    column->addWidget(divider(QFrame::HLine));

    auto* body = new QHBoxLayout;
    body->setSpacing(0);
    m_listColumn = new QWidget;
    m_listColumn->setFixedWidth(240 + 2);
    auto* listRow = new QHBoxLayout(m_listColumn);
    listRow->setContentsMargins(0, 0, 0, 0);
    listRow->setSpacing(0);
    m_list = new QListWidget;
    m_list->setObjectName(QStringLiteral("signals"));
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    listRow->addWidget(m_list, 1);
    listRow->addWidget(divider(QFrame::VLine));
    body->addWidget(m_listColumn);

    m_main = new QStackedWidget;
    m_chartArea = new QWidget;
    m_chartLayout = new QVBoxLayout(m_chartArea);
    m_chartLayout->setContentsMargins(0, 4, 0, 4);
    m_chartLayout->setSpacing(4);
    m_hint = new QLabel(QStringLiteral("Přiřaď signálům číslo grafu (1–8) v seznamu vlevo a spusť "
                                       "simulaci nebo sledování."));
    m_hint->setAlignment(Qt::AlignCenter);
    m_hint->setWordWrap(true);
    QPalette hintPalette = m_hint->palette();
    hintPalette.setColor(QPalette::WindowText, secondaryColour(*this));
    m_hint->setPalette(hintPalette);
    m_chartLayout->addWidget(m_hint, 1);
    m_main->addWidget(m_chartArea);

    m_model = new GraphTableModel(state.graph(), this);
    m_table = new QTableView;
    m_table->setModel(m_model);
    m_table->verticalHeader()->hide();
    m_table->setShowGrid(false);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_table->setContentsMargins(8, 8, 8, 8);
    m_main->addWidget(m_table);
    body->addWidget(m_main, 1);
    column->addLayout(body, 1);

    GraphRecorder& recorder = state.graph();
    // The rows stay and just their contents change, so the stepper whose click led here keeps its
    // widget.
    connect(&recorder, &GraphRecorder::graphNumberChanged, this, [this] {
        updateNumbers();
        updateCharts();
    });
    connect(&recorder, &GraphRecorder::samplesChanged, this, &GraphPanel::updateSamples);
    // Both the signal list and the presets are read from the project, so a new revision refreshes
    // both.
    connect(&document, &QvnDocument::revisionChanged, this, [this] {
        updateSignals();
        updatePresetMenu();
    });
    connect(&state, &EditorState::graphPresetRequestChanged, this, [this] {
        // While the panel is hidden the request is left waiting in the state; showEvent picks it
        // up.
        if (isVisible()) {
            applyPendingPreset();
        }
    });
    // These come last because they need the widgets above: updateSignals runs down to
    // updateSamples and on the way uses the list, the model, the chart layout and the hint.
    updateSignals();
    updatePresetMenu();
    updateToolbar();
}

// Runs before the list, the charts and the table exist, so it may build and connect but not call
// the setters. The controls get their state from updateToolbar at the end of the constructor.
QWidget* GraphPanel::buildToolbar() {
    auto* bar = new QWidget;
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(10, 5, 10, 5);
    row->setSpacing(10);

    m_signalsToggle =
        symbolButton(QStringLiteral("sidebar.left"), QStringLiteral("Seznam signálů"), true);
    // clicked comes from the user and not from setChecked, so updateToolbar can set the button
    // without calling the setter again. The activated signal of the window box and idClicked of
    // the segments are used for the same reason.
    connect(m_signalsToggle, &QToolButton::clicked, this, &GraphPanel::setShowSignals);
    row->addWidget(m_signalsToggle);

    auto* presets = new QToolButton;
    presets->setText(QStringLiteral("Předvolby"));
    presets->setObjectName(QStringLiteral("presets"));
    presets->setPopupMode(QToolButton::InstantPopup);
    m_presetMenu = new QMenu(presets);
    presets->setMenu(m_presetMenu);
    row->addWidget(presets);

    auto* eraser =
        symbolButton(QStringLiteral("eraser"), QStringLiteral("Zrušit čísla grafů všech signálů"));
    connect(eraser, &QToolButton::clicked, this, &GraphPanel::clearGraphNumbers);
    row->addWidget(eraser);
    row->addWidget(divider(QFrame::VLine, 18));

    m_scrollToggle = symbolButton(QStringLiteral("arrow.right.to.line"),
                                  QStringLiteral("Automatický posun"), true);
    connect(m_scrollToggle, &QToolButton::clicked, this, &GraphPanel::setAutoScroll);
    row->addWidget(m_scrollToggle);
    m_gridToggle = symbolButton(QStringLiteral("grid"), QStringLiteral("Mřížka"), true);
    connect(m_gridToggle, &QToolButton::clicked, this, &GraphPanel::setShowGrid);
    row->addWidget(m_gridToggle);
    m_windowChoice = new QComboBox;
    m_windowChoice->setObjectName(QStringLiteral("window"));
    m_windowChoice->setFixedWidth(80);
    for (const WindowChoice& choice : windowChoices) {
        m_windowChoice->addItem(QString::fromUtf8(choice.label), choice.seconds);
    }
    connect(m_windowChoice, &QComboBox::activated, this,
            [this](int index) { setTimeWindow(m_windowChoice->itemData(index).toDouble()); });
    row->addWidget(m_windowChoice);
    row->addWidget(divider(QFrame::VLine, 18));

    auto* segments = new QWidget;
    segments->setFixedWidth(140);
    auto* segmentRow = new QHBoxLayout(segments);
    segmentRow->setContentsMargins(0, 0, 0, 0);
    segmentRow->setSpacing(0);
    // A button group is exclusive by default, so checking one segment releases the other. The ids
    // are 0 for the charts and 1 for the table, and updateToolbar relies on them.
    m_mainChoice = new QButtonGroup(this);
    for (const auto& [label, table] : {std::pair{"Graf", false}, std::pair{"Tabulka", true}}) {
        auto* segment = new QToolButton;
        segment->setText(QString::fromUtf8(label));
        segment->setCheckable(true);
        segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_mainChoice->addButton(segment, table ? 1 : 0);
        segmentRow->addWidget(segment);
    }
    connect(m_mainChoice, &QButtonGroup::idClicked, this,
            [this](int id) { setShowTable(id == 1); });
    row->addWidget(segments);

    auto* trash = symbolButton(QStringLiteral("trash"), QStringLiteral("Smazat data"));
    connect(trash, &QToolButton::clicked, this, &GraphPanel::clearData);
    row->addWidget(trash);
    auto* save = symbolButton(QStringLiteral("square.and.arrow.down"),
                              QStringLiteral("Uložit data do souboru"));
    connect(save, &QToolButton::clicked, this, &GraphPanel::exportCSV);
    row->addWidget(save);

    m_delta = new QLabel;
    m_delta->setObjectName(QStringLiteral("delta"));
    QFont small = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Two points below the panel's font but at least 7: 13 gives 11, and 8 gives 7. A font sized
    // in pixels reports -1 and also ends at 7.
    small.setPointSizeF(std::max(7.0, font().pointSizeF() - 2));
    m_delta->setFont(small);
    row->addWidget(m_delta);
    row->addStretch(1);

    auto* close = symbolButton(QStringLiteral("xmark"), QStringLiteral("Zavřít graf"));
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, this, &GraphPanel::closeGraph);
    row->addWidget(close);
    return bar;
}

void GraphPanel::setShowSignals(bool shown) {
    m_showSignals = shown;
    updateToolbar();
}

void GraphPanel::setShowTable(bool shown) {
    m_showTable = shown;
    updateToolbar();
    // The table is not refreshed while hidden, so it has to catch up with the samples when it
    // comes forward.
    updateSamples();
}

void GraphPanel::setAutoScroll(bool on) {
    m_autoScroll = on;
    updateToolbar();
    // The first visible sample depends on this switch, so the charts must get it anew.
    updateSamples();
}

void GraphPanel::setShowGrid(bool shown) {
    m_showGrid = shown;
    updateToolbar();
    // Charts made later take the setting from m_showGrid in updateCharts.
    for (GraphChart* chart : m_charts) {
        chart->setShowGrid(shown);
    }
}

void GraphPanel::setTimeWindow(double seconds) {
    m_window = seconds;
    updateToolbar();
    updateSamples();
}

// Shows the view state without writing anything back: the controls write only on the user's
// own click.
void GraphPanel::updateToolbar() {
    m_signalsToggle->setChecked(m_showSignals);
    m_scrollToggle->setChecked(m_autoScroll);
    m_gridToggle->setChecked(m_showGrid);
    m_windowChoice->setCurrentIndex(m_windowChoice->findData(m_window));
    m_mainChoice->button(m_showTable ? 1 : 0)->setChecked(true);
    m_listColumn->setVisible(m_showSignals);
    m_main->setCurrentWidget(m_showTable ? static_cast<QWidget*>(m_table) : m_chartArea);
    m_delta->setVisible(m_cursor1 && m_cursor2);
    // The gap has a meaning once both cursors stand. They may have been placed in either order,
    // hence the absolute value.
    if (m_cursor1 && m_cursor2) {
        m_delta->setText(QStringLiteral("Δt = %1 s")
                             .arg(QString::fromStdString(
                                 NumberText::fixed(std::abs(*m_cursor2 - *m_cursor1), 3))));
    }
}

std::vector<XmlNodePtr> GraphPanel::presets() const {
    return GraphPresets::list(m_document.project());
}

// Index of the first sample to draw. Without automatic scrolling it is 0, which shows the whole
// recording; otherwise it is the first sample no older than the time window before the last one.
// With a last sample at 50 s and a window of 20 s, that is the first sample with t of at least 30.
std::size_t GraphPanel::firstVisibleSample() const {
    const auto& samples = m_state.graph().samples();
    if (!m_autoScroll || samples.empty()) {
        return 0;
    }
    const double from = samples.back().t - m_window;
    // The binary search relies on the samples standing in ascending time. A recording shorter than
    // the window gives 0.
    return static_cast<std::size_t>(
        std::lower_bound(samples.begin(), samples.end(), from,
                         [](const GraphRecorder::Sample& s, double t) { return s.t < t; }) -
        samples.begin());
}

void GraphPanel::clearGraphNumbers() {
    // Starts from a copy of the recorder's map, so numbers held for keys that are not among the
    // project's signals stay as they are. The zeros are then handed over in one call.
    std::map<std::string, int> numbers = m_state.graph().graphNumber();
    for (const GraphSignal& signal : m_signals) {
        numbers[signal.key()] = 0;
    }
    m_state.graph().setGraphNumber(numbers);
}

void GraphPanel::clearData() {
    m_state.graph().setSamples({});
    m_state.graph().setStart(std::nullopt);
    // The cursors mark times in the data just removed. updateCharts takes them off the charts, and
    // updateToolbar hides the time difference.
    m_cursor1.reset();
    m_cursor2.reset();
    updateCharts();
    updateToolbar();
}

void GraphPanel::closeGraph() {
    // Changes just the shared state; the panel does not hide itself.
    m_state.setShowGraph(false);
}

void GraphPanel::placeCursor(double time, bool second) {
    (second ? m_cursor2 : m_cursor1) = time;
    // Every chart gets both cursors, so a click in one marks the same time in all of them.
    for (GraphChart* chart : m_charts) {
        chart->setCursors(m_cursor1, m_cursor2);
    }
    updateToolbar();
}

void GraphPanel::exportCSV() {
    const std::vector<std::string> keys = m_state.graph().activeKeys();
    std::map<std::string, std::string> names;
    for (const std::string& key : keys) {
        names[key] = nameOf(key).toStdString();
    }
    // The text is made before the dialog opens, so the file holds the data as of the click and not
    // samples that arrive while the user picks a path.
    const std::string text = GraphCsv::text(m_state.graph(), keys, names);
    const QString path = m_choosePath(this);
    if (path.isEmpty()) {
        return;
    }
    // An error code is true when it holds an error, so success passes by without a message.
    if (const std::error_code error = AtomicFile::write(path.toStdString(), text)) {
        auto* alert = new QMessageBox(QMessageBox::Warning, QStringLiteral("Tarvik"),
                                      QStringLiteral("Soubor se nepodařilo uložit: ") +
                                          QString::fromStdString(systemErrorText(error)),
                                      QMessageBox::Ok, this);
        alert->setTextFormat(Qt::PlainText);
        alert->setAttribute(Qt::WA_DeleteOnClose);
        alert->open();
    }
}

bool GraphPanel::savePreset(const QString& name) {
    return GraphPresets::save(m_document, m_state.graph(), name);
}

void GraphPanel::deletePreset(const QString& name) {
    GraphPresets::remove(m_document, name);
}

void GraphPanel::applyPreset(const XmlNode& preset) {
    m_state.graph().applyPreset(preset, m_signals);
}

void GraphPanel::applyPendingPreset() {
    GraphPresets::applyPending(m_state, m_document);
}

void GraphPanel::askPresetName() {
    // One dialog at a time: a second request while it is open does nothing.
    if (m_presetDialog) {
        return;
    }
    m_presetDialog = new QDialog(this);
    m_presetDialog->setWindowTitle(QStringLiteral("Uložit předvolbu"));
    m_presetDialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(m_presetDialog);
    auto* title = new QLabel(QStringLiteral("Uložit předvolbu"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);
    auto* field = new QLineEdit;
    field->setObjectName(QStringLiteral("presetName"));
    field->setPlaceholderText(QStringLiteral("Název"));
    layout->addWidget(field);
    auto* buttons = new QDialogButtonBox;
    buttons->addButton(QStringLiteral("Uložit"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Zrušit"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, m_presetDialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, m_presetDialog, &QDialog::reject);
    // Connected to accepted alone, so cancelling saves nothing. The field belongs to the dialog,
    // whose deletion on close is deferred to the event loop, so its text can still be read here.
    connect(m_presetDialog, &QDialog::accepted, this, [this, field] { savePreset(field->text()); });
    m_presetDialog->open();
}

void GraphPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Takes up a request that came while the panel was hidden and its handler let it pass.
    applyPendingPreset();
}

QString GraphPanel::nameOf(const std::string& key) const {
    const auto found = m_names.find(key);
    // A key can have a chart number without being among the project's signals; it is then shown as
    // itself.
    return found != m_names.end() ? found->second : QString::fromStdString(key);
}

// Reads the signals afresh from the project and rebuilds all rows. The chart numbers live in the
// recorder under the signal's key, so they outlast the rebuild and updateNumbers puts them back
// into the new rows.
void GraphPanel::updateSignals() {
    m_signals = graphSignals(m_document.project(), BlockCatalog::shared());
    m_names.clear();
    for (const GraphSignal& signal : m_signals) {
        // For a repeated key emplace keeps the first name.
        m_names.emplace(signal.key(), QString::fromStdString(signal.name));
    }
    m_list->clear();
    QFont small = font();
    small.setPointSize(11);
    for (const GraphSignal& signal : m_signals) {
        auto* row = new QWidget;
        row->setFont(small);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(6, 1, 6, 1);
        layout->addWidget(new NameLabel(QString::fromStdString(signal.name)), 1);
        auto* stepper = new Stepper;
        layout->addWidget(stepper);
        auto* number = new QLabel;
        number->setObjectName(QStringLiteral("number"));
        number->setTextFormat(Qt::PlainText);
        number->setFixedWidth(16);
        number->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        number->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        layout->addWidget(number);
        // The key is captured by value, because the signal it comes from is replaced when
        // m_signals is read again.
        connect(stepper, &Stepper::stepped, this, [this, key = signal.key()](int direction) {
            GraphRecorder& recorder = m_state.graph();
            // The clamp makes a step past either end do nothing: 8 + 1 stays 8 and 0 - 1 stays 0.
            const int next = std::clamp(recorder.graphNumber(key) + direction, 0, chartSteps);
            // The row's number is not touched here; it follows through the recorder's
            // graphNumberChanged.
            recorder.setGraphNumber(key, next);
        });
        auto* item = new QListWidgetItem(m_list);
        // updateNumbers uses this key to match the row with its signal.
        item->setData(Qt::UserRole, QString::fromStdString(signal.key()));
        // A list item does not take its height from the widget placed on it, so the hint is set by
        // hand once the row's layout is filled.
        item->setSizeHint(row->sizeHint());
        m_list->setItemWidget(item, row);
    }
    updateNumbers();
    updateCharts();
}

void GraphPanel::updateNumbers() {
    const GraphRecorder& recorder = m_state.graph();
    for (int i = 0; i < m_list->count(); ++i) {
        QListWidgetItem* item = m_list->item(i);
        QWidget* row = m_list->itemWidget(item);
        const int value = recorder.graphNumber(item->data(Qt::UserRole).toString().toStdString());
        // Tells the stepper which directions have room left: at 0 it is upwards only, at 8
        // downwards only.
        row->findChild<Stepper*>()->setSteps(value > 0, value < chartSteps);
        auto* number = row->findChild<QLabel*>(QStringLiteral("number"));
        QPalette colours = number->palette();
        // The colour is set on each pass, since the same label turns from grey to normal and back
        // as its number changes.
        colours.setColor(QPalette::WindowText, value == 0 ? secondaryColour(*this)
                                                          : palette().color(QPalette::WindowText));
        number->setPalette(colours);
        number->setText(value == 0 ? QStringLiteral("–") : QString::number(value));
    }
}

// Matches the chart widgets to the chart numbers in use. Widgets are reused by position: when
// activeGraphs gives 2 and 5, the first two widgets serve them as chart2 and chart5. Surplus
// widgets are deleted from the end and missing ones appended, then each gets its full state again.
void GraphPanel::updateCharts() {
    const GraphRecorder& recorder = m_state.graph();
    const std::vector<int> graphs = recorder.activeGraphs();
    const std::vector<std::string> keys = recorder.activeKeys();
    std::vector<QString> titles;
    for (const std::string& key : keys) {
        titles.push_back(nameOf(key));
    }
    // The table has a column for each active key, whichever chart that key is on.
    m_model->setColumns(keys, titles);

    while (m_charts.size() > graphs.size()) {
        // Deleting a widget also takes it out of its layout. placeCursor does not lead here, so a
        // chart is not deleted in the middle of its own click.
        delete m_charts.back();
        m_charts.pop_back();
    }
    while (m_charts.size() < graphs.size()) {
        auto* chart = new GraphChart(recorder);
        chart->setContentsMargins(8, 0, 8, 0);
        connect(chart, &GraphChart::clicked, this, &GraphPanel::placeCursor);
        m_chartLayout->addWidget(chart, 1);
        m_charts.push_back(chart);
    }
    for (std::size_t i = 0; i < graphs.size(); ++i) {
        std::vector<GraphChart::Series> series;
        for (const std::string& key : keys) {
            if (recorder.graphNumber(key) == graphs[i]) {
                series.push_back({key, nameOf(key)});
            }
        }
        // Set on each pass, because a reused widget may now stand for another chart number.
        m_charts[i]->setObjectName(QStringLiteral("chart%1").arg(graphs[i]));
        m_charts[i]->setSeries(std::move(series));
        // A new chart starts with its grid on and no cursors, so the panel's state has to be
        // passed on.
        m_charts[i]->setShowGrid(m_showGrid);
        m_charts[i]->setCursors(m_cursor1, m_cursor2);
    }
    m_hint->setVisible(graphs.empty());
    // A new chart also starts at sample 0, and this moves it to the visible window.
    updateSamples();
}

// The part that runs for new samples. setFirstSample asks for a repaint even when the index is
// unchanged, and that is how fresh samples reach the screen while the window start stays put.
void GraphPanel::updateSamples() {
    const std::size_t first = firstVisibleSample();
    for (GraphChart* chart : m_charts) {
        chart->setFirstSample(first);
    }
    // A hidden table is skipped; setShowTable brings it up to date later.
    if (m_showTable) {
        m_model->refresh();
    }
}

void GraphPanel::updatePresetMenu() {
    m_presetMenu->clear();
    // Fetched once, so the entries for applying and for deleting come from the same list.
    const std::vector<XmlNodePtr> list = presets();
    for (const XmlNodePtr& preset : list) {
        const QString name = QString::fromStdString(GraphPresets::name(*preset));
        // The entry applies the node it was made from, which is why the menu is rebuilt when the
        // document's revision changes.
        m_presetMenu->addAction(menuText(name), this, [this, preset] { applyPreset(*preset); });
    }
    m_presetMenu->addSeparator();
    m_presetMenu->addAction(QStringLiteral("Uložit předvolbu…"), this, &GraphPanel::askPresetName);
    QMenu* remove = m_presetMenu->addMenu(QStringLiteral("Smazat předvolbu"));
    for (const XmlNodePtr& preset : list) {
        const QString name = QString::fromStdString(GraphPresets::name(*preset));
        // menuText shapes the visible label, while the action keeps the unchanged name for
        // deletePreset.
        remove->addAction(menuText(name), this, [this, name] { deletePreset(name); });
    }
}

} // namespace tarvik

/*
 * Builds the nested splitters, stacks and panels of a project window once, in the constructor, and
 * afterwards shows, hides and resizes them as the editor state changes. Signals of the document,
 * the options and the state lead to three update methods: one for the page tabs, one for the
 * columns and the visualisation, one for the panels under the program. Each reads the current
 * state afresh, so they can run in any order and repeatedly. The web view is the exception among
 * the children: it is created and deleted with the visualisation, while the others are kept and
 * merely hidden.
 */
#include "window/ProjectColumns.h"

#include "addons/AddonBoardSlot.h"
#include "ai/AIChatView.h"
#include "catalog/BlockCatalog.h"
#include "catalog/PlcProfiles.h"
#include "shell/EditorOptions.h"
#include "shell/EditorState.h"
#include "shell/LibraryPalette.h"
#include "shell/PageList.h"
#include "shell/PageTabs.h"
#include "shell/QvnDocument.h"
#include "signals/GraphPanel.h"
#include "signals/ScopePanel.h"
#include "visualisation/OrvaneWebView.h"
#include "window/BoardPanel.h"
#include "window/Inspector.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace tarvik {

namespace {

// A splitter counts the minimum height of its hidden children too, so a panel holds its
// minimum only while it is shown.
void showPanel(QWidget* panel, bool shown, int minimumHeight) {
    panel->setMinimumHeight(shown ? minimumHeight : 0);
    panel->setVisible(shown);
}

// The line has no parent yet; the layout it is added to gives it one.
QFrame* divider(QFrame::Shape shape) {
    auto* line = new QFrame;
    line->setFrameShape(shape);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

} // namespace

// Members are initialised in the order the header declares them, so m_board has to stay declared
// before m_boardSlot, which receives it.
ProjectColumns::ProjectColumns(QvnDocument& document, EditorState& state, EditorOptions& options,
                               BreadboardAttachment& breadboard, BoardConnections& connections,
                               Addons& addons, QWidget* program, QWidget* parent)
    : QSplitter(Qt::Horizontal, parent), m_document(document), m_state(state),
      m_connections(connections), m_options(options),
      m_library(new LibraryPalette(document, state, BlockCatalog::shared(), PlcProfiles::shared())),
      m_tabs(new PageTabs(state)), m_middle(new QStackedWidget),
      m_panels(new QSplitter(Qt::Vertical)), m_graph(new GraphPanel(document, state)),
      m_scope(ScopePanel::simulation(state, document)),
      m_board(new BoardPanel(document, breadboard)),
      m_boardSlot(new AddonBoardSlot(document, state, connections, m_board, addons)),
      m_aiDivider(divider(QFrame::VLine)),
      m_ai(new AIChatView(document, state)),
      m_inspector(new Inspector(document, state, BlockCatalog::shared(), PlcProfiles::shared())),
      m_orvaneArea(new QWidget) {
    setChildrenCollapsible(false);
    m_library->setMinimumWidth(200);
    m_library->setMaximumWidth(360);
    m_inspector->setMinimumWidth(240);
    m_inspector->setMaximumWidth(420);
    m_ai->setFixedWidth(340);

    program->setMinimumHeight(200);
    m_panels->setChildrenCollapsible(false);
    // The program goes in first: program(), setProgram(), the stretch factor below and
    // openBoardAtItsHeight() all count on finding it at index 0.
    m_panels->addWidget(program);
    m_panels->addWidget(m_graph);
    m_panels->addWidget(m_scope);
    m_panels->addWidget(m_boardSlot);
    m_panels->setStretchFactor(0, 1);

    auto* programArea = new QWidget;
    auto* stack = new QVBoxLayout(programArea);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(m_tabs);
    stack->addWidget(divider(QFrame::HLine));
    stack->addWidget(m_panels, 1);
    m_middle->addWidget(programArea);
    (new QVBoxLayout(m_orvaneArea))->setContentsMargins(0, 0, 0, 0);
    m_middle->addWidget(m_orvaneArea);

    auto* middleArea = new QWidget;
    auto* row = new QHBoxLayout(middleArea);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_middle, 1);
    row->addWidget(m_aiDivider);
    row->addWidget(m_ai);

    addWidget(m_library);
    addWidget(middleArea);
    addWidget(m_inspector);
    setStretchFactor(1, 1);
    // The middle gets 1400 - 240 - 280 = 880. The splitter treats the three numbers as proportions
    // when its real width is another one, within the minimum and maximum widths set above.
    setSizes({240, 1400 - 240 - 280, 280});

    connect(&m_document, &QvnDocument::revisionChanged, this, &ProjectColumns::updatePages);
    connect(&m_options, &EditorOptions::showHiddenPagesChanged, this, &ProjectColumns::updatePages);
    connect(&m_state, &EditorState::showOrvaneChanged, this, &ProjectColumns::updateColumns);
    connect(&m_state, &EditorState::showInspectorChanged, this, &ProjectColumns::updateColumns);
    for (auto changed : {&EditorState::showGraphChanged, &EditorState::showScopeChanged,
                         &EditorState::showBoardChanged, &EditorState::showAIChanged}) {
        connect(&m_state, changed, this, &ProjectColumns::updatePanels);
    }
    // The signals report changes only, so the first state has to be applied by hand.
    updatePages();
    updateColumns();
    updatePanels();
}

QWidget* ProjectColumns::program() const {
    return m_panels->widget(0);
}

QWidget* ProjectColumns::visualisation() const {
    return m_orvaneArea;
}

void ProjectColumns::setProgram(QWidget* program) {
    program->setMinimumHeight(200);
    // replaceWidget() hands back the old program without a parent, so it must be deleted here or
    // it would leak.
    delete m_panels->replaceWidget(0, program);
}

void ProjectColumns::updatePages() {
    QvnProject& project = m_document.project();
    m_tabs->setPages(
        listedPages(project, m_options.showHiddenPages()),
        [this](const QString& c) { return m_document.project().isPageReadOnly(c.toStdString()); },
        [this](const QString& c) { return m_document.project().isPageHidden(c.toStdString()); });
}

void ProjectColumns::updateColumns() {
    const bool orvane = m_state.showOrvane();
    m_library->setVisible(!orvane);
    m_inspector->setVisible(m_state.showInspector() && !orvane);
    // The indexes follow the order of the addWidget() calls in the constructor: 0 is the program
    // area, 1 the visualisation.
    m_middle->setCurrentIndex(orvane ? 1 : 0);
    // The page lives only while it is shown: leaving the visualisation takes it down.
    if (orvane && m_orvaneView == nullptr) {
        m_orvaneView = new OrvaneWebView(m_document, m_state, m_connections, false);
        m_orvaneArea->layout()->addWidget(m_orvaneView);
    } else if (!orvane && m_orvaneView != nullptr) {
        // Deleting the view also takes it out of the layout. The pointer must be cleared with it,
        // since orvaneView() hands it out and the next call tests it.
        delete m_orvaneView;
        m_orvaneView = nullptr;
    }
}

// Raises the board slot to the height its board needs, at most half of the panels, and takes the
// difference from the program. With a needed height of 400, panels 900 high and a slot at 160, the
// slot grows by 240 and a program of 700 shrinks to 460. A slot that is high enough already stays
// as it is.
void ProjectColumns::openBoardAtItsHeight() {
    // The splitter would give the board its minimum and cut off the knobs below it.
    const int wanted = std::min(m_board->neededHeight(), m_panels->height() / 2);
    QList<int> sizes = m_panels->sizes();
    const int at = m_panels->indexOf(m_boardSlot);
    const int grow = wanted - sizes[at];
    if (grow <= 0) {
        return;
    }
    sizes[at] = wanted;
    sizes[0] = std::max(0, sizes[0] - grow);
    m_panels->setSizes(sizes);
}

void ProjectColumns::updatePanels() {
    showPanel(m_graph, m_state.showGraph(), 180);
    showPanel(m_scope, m_state.showScope(), 220);
    // This has to be read before showPanel() changes the hidden flag. The method also runs when
    // another panel is switched, and the test then keeps a board height the user has dragged.
    const bool boardOpens = m_state.showBoard() && m_boardSlot->isHidden();
    showPanel(m_boardSlot, m_state.showBoard(), 160);
    if (boardOpens) {
        openBoardAtItsHeight();
    }
    m_aiDivider->setVisible(m_state.showAI());
    m_ai->setVisible(m_state.showAI());
}

} // namespace tarvik

/*
 * Lays out a project window as a splitter of library, middle area and inspector, and keeps it in
 * step with the document, the editor state and the options. Two refresh methods do the work after
 * construction: updatePages refills the page tabs when the document's revision or the hidden-page
 * option changes, and updateColumns chooses what is visible when the state's view switches change.
 * Both read the current values afresh, so they may run at any time and in either order.
 */
#include "shell/ProjectColumns.h"

#include "catalog/BlockCatalog.h"
#include "catalog/PlcProfiles.h"
#include "shell/EditorOptions.h"
#include "shell/EditorState.h"
#include "shell/Inspector.h"
#include "shell/LibraryPalette.h"
#include "shell/PageList.h"
#include "shell/PageTabs.h"
#include "shell/QvnDocument.h"

#include <QFrame>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace tarvik {

ProjectColumns::ProjectColumns(QvnDocument& document, EditorState& state, EditorOptions& options,
                               QWidget* program, QWidget* parent)
    : QSplitter(Qt::Horizontal, parent), m_document(document), m_state(state), m_options(options),
      m_library(new LibraryPalette(document, state, BlockCatalog::shared(), PlcProfiles::shared())),
      m_tabs(new PageTabs(state)), m_middle(new QStackedWidget),
      m_inspector(new Inspector(document, state, BlockCatalog::shared(), PlcProfiles::shared())) {
    // Without this a user could drag a column down to zero width, past its minimum, and lose sight
    // of it.
    setChildrenCollapsible(false);
    m_library->setMinimumWidth(200);
    m_library->setMaximumWidth(360);
    m_inspector->setMinimumWidth(240);
    m_inspector->setMaximumWidth(420);

    auto* programArea = new QWidget;
    auto* stack = new QVBoxLayout(programArea);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(m_tabs);
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    stack->addWidget(divider);
    stack->addWidget(program, 1);
    // The order of insertion matters: the program area becomes index 0 and the visualisation index
    // 1, which updateColumns relies on.
    m_middle->addWidget(programArea);
    auto* visualisation = new QLabel(QStringLiteral("Vizualizace Tarvik Orvane se připravuje."));
    visualisation->setAlignment(Qt::AlignCenter);
    m_middle->addWidget(visualisation);

    addWidget(m_library);
    addWidget(m_middle);
    addWidget(m_inspector);
    // Index 1 is the middle, so extra window width goes there. Both this call and setSizes address
    // columns by position and must follow the three addWidget calls.
    setStretchFactor(1, 1);
    // The middle starts with 1400 - 240 - 280 = 880 pixels.
    setSizes({240, 1400 - 240 - 280, 280});

    connect(&m_document, &QvnDocument::revisionChanged, this, &ProjectColumns::updatePages);
    connect(&m_options, &EditorOptions::showHiddenPagesChanged, this, &ProjectColumns::updatePages);
    connect(&m_state, &EditorState::showOrvaneChanged, this, &ProjectColumns::updateColumns);
    connect(&m_state, &EditorState::showInspectorChanged, this, &ProjectColumns::updateColumns);
    // The signals report only later changes, so the first state is read here.
    updatePages();
    updateColumns();
}

void ProjectColumns::updatePages() {
    QvnProject& project = m_document.project();
    // The callbacks ask the document for its project at each call instead of keeping the reference
    // taken above.
    m_tabs->setPages(
        listedPages(project, m_options.showHiddenPages()),
        [this](const QString& c) { return m_document.project().isPageReadOnly(c.toStdString()); },
        [this](const QString& c) { return m_document.project().isPageHidden(c.toStdString()); });
}

void ProjectColumns::updateColumns() {
    const bool orvane = m_state.showOrvane();
    m_library->setVisible(!orvane);
    // The state's inspector switch is only read here, so an inspector hidden by the visualisation
    // returns when the program does.
    m_inspector->setVisible(m_state.showInspector() && !orvane);
    m_middle->setCurrentIndex(orvane ? 1 : 0);
}

} // namespace tarvik

/*
 * Runs the project check each time the sheet is shown or the user asks, and presents the findings
 * in a list under a one-line verdict. runCheck() hands the result to the model, from which both
 * the list and showSummary() read. A click on a finding goes through open(), which moves the
 * editor's page and selection to the block and closes the sheet.
 */
#include "checking/ProjectCheckSheet.h"

#include "checking/CheckStyle.h"
#include "checking/CheckSummary.h"
#include "checking/FindingDelegate.h"
#include "checking/FindingListModel.h"
#include "checking/ProjectChecker.h"
#include "shell/EditorState.h"
#include "shell/QvnDocument.h"
#include "shell/SymbolIcon.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <exception>

namespace tarvik {

using CheckStyle::TextStyle;

// Document and editor state are kept by reference and must outlive the sheet; the model is its
// child and is deleted with it.
ProjectCheckSheet::ProjectCheckSheet(QvnDocument& document, EditorState& state, QWidget* parent)
    : QDialog(parent), m_document(document), m_state(state), m_model(new FindingListModel(this)) {
    setWindowTitle(QStringLiteral("Kontrola projektu"));
    setFixedSize(640, 560);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);

    auto* header = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("Kontrola projektu"));
    title->setFont(CheckStyle::font(title->font(), TextStyle::title2));
    header->addWidget(title);
    header->addStretch(1);
    m_showInfo = new QCheckBox(QStringLiteral("Zobrazit tipy"));
    // Matches the model's initial setting. It is set before the signal is connected, so the two
    // have to start out equal.
    m_showInfo->setChecked(true);
    header->addWidget(m_showInfo);
    m_recheck = new QPushButton(QStringLiteral("Zkontrolovat znovu"));
    // In a dialog push buttons are auto-default; without this, Enter could repeat the check while
    // the button has focus instead of closing the sheet.
    m_recheck->setAutoDefault(false);
    header->addWidget(m_recheck);
    layout->addLayout(header);

    auto* summary = new QHBoxLayout;
    summary->setSpacing(6);
    m_symbol = new QLabel;
    m_symbol->setObjectName(QStringLiteral("summarySymbol"));
    summary->addWidget(m_symbol, 0, Qt::AlignTop);
    m_summary = new QLabel;
    m_summary->setObjectName(QStringLiteral("summary"));
    m_summary->setTextFormat(Qt::PlainText);
    m_summary->setWordWrap(true);
    m_summary->setFont(CheckStyle::font(m_summary->font(), TextStyle::headline));
    summary->addWidget(m_summary, 1);
    layout->addLayout(summary);

    m_list = new QListView;
    m_list->setObjectName(QStringLiteral("findings"));
    m_list->setModel(m_model);
    // A view does not take ownership of its delegate; passing the list as parent is what gets it
    // deleted.
    m_list->setItemDelegate(new FindingDelegate(m_list));
    // Lays the rows out again when the list's width changes, since their heights depend on
    // wrapping.
    m_list->setResizeMode(QListView::Adjust);
    // Lays out long lists in portions, so the window keeps responding meanwhile.
    m_list->setLayoutMode(QListView::Batched);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Clicks are still reported without a selection, and the clicked() handler needs nothing more.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    // Mouse moves then arrive without a pressed button, which lets the row under the pointer be
    // highlighted.
    m_list->setMouseTracking(true);
    layout->addWidget(m_list, 1);

    auto* footer = new QHBoxLayout;
    auto* caption = new QLabel(QStringLiteral("F3 · klikni na nález a ukážu ti blok"));
    caption->setFont(CheckStyle::font(caption->font(), TextStyle::caption));
    caption->setForegroundRole(QPalette::PlaceholderText);
    footer->addWidget(caption);
    footer->addStretch(1);
    auto* close = new QPushButton(QStringLiteral("Zavřít"));
    close->setObjectName(QStringLiteral("close"));
    close->setDefault(true);
    footer->addWidget(close);
    layout->addLayout(footer);

    // Only the listed rows change. The verdict needs no update, as it counts hidden tips as well.
    connect(m_showInfo, &QCheckBox::toggled, m_model, &FindingListModel::setShowInfo);
    connect(m_recheck, &QPushButton::clicked, this, &ProjectCheckSheet::runCheck);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex& index) {
        if (const ProjectIssue* issue = m_model->issue(index)) {
            // The list is replaced when the sheet closes; act on a copy.
            open(ProjectIssue(*issue));
        }
    });
    showSummary();
}

const std::vector<ProjectIssue>& ProjectCheckSheet::issues() const {
    return m_model->issues();
}

void ProjectCheckSheet::runCheck() {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // Stays empty when the check throws, so findings of the previous run are cleared from the
    // list.
    std::vector<ProjectIssue> found;
    QString failure;
    try {
        found = ProjectChecker::check(m_document.project());
    } catch (const std::exception& error) {
        // Only a damaged catalog or profile resource gets here; the message names it.
        failure = QString::fromUtf8(error.what());
    }
    // Placed after the handler so it runs on success and on a caught error alike. Qt stacks
    // override cursors, and each one set needs its own restore.
    QGuiApplication::restoreOverrideCursor();
    // The model must have the new findings before showSummary(), which reads them from there.
    m_model->setIssues(std::move(found));
    showSummary();
    if (!failure.isEmpty()) {
        // Comes after showSummary(), which writes to the same label and would replace the message.
        m_summary->setText(failure);
    }
}

void ProjectCheckSheet::showSummary() {
    const CheckSummary summary = CheckSummary::of(m_model->issues());
    m_summary->setText(summary.text);
    // Changes a copy of the label's palette, so its other colour roles are kept.
    QPalette palette = m_summary->palette();
    palette.setColor(QPalette::WindowText, summary.color);
    m_summary->setPalette(palette);
    m_symbol->setPixmap(symbolIcon(summary.symbol).pixmap(18, 18));
    // Keeps the symbol's name readable on the label, as a pixmap does not reveal it.
    m_symbol->setProperty("symbol", summary.symbol);
}

void ProjectCheckSheet::open(const ProjectIssue& issue) {
    // A finding not tied to a block has nothing to select, so the click does nothing and the sheet
    // stays open.
    if (!issue.moduleID) {
        return;
    }
    // Without a page in the finding, the editor stays on its current one.
    if (issue.page) {
        m_state.setPage(QString::fromStdString(*issue.page));
    }
    m_state.setSelection({*issue.moduleID});
    m_state.setSelectedModuleID(*issue.moduleID);
    // Closes the sheet so the selected block can be seen.
    accept();
}

void ProjectCheckSheet::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A window shown again by the window system (restored) is no new showing of the sheet.
    if (!event->spontaneous()) {
        // Repeats the check on each new showing, so the findings match the project as it is then.
        runCheck();
    }
}

} // namespace tarvik
